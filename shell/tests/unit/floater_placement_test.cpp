// The floating panel's geometry: sizes in pixels, fresh placement, placement in place and the
// size tests that decide what a hot key does.
#include <gtest/gtest.h>

#include "floater/placement.h"

namespace qf::floater {
namespace {

// Builds a monitor with a fixed name, its origin at (x, y) and its size in pixels; scale defaults
// to 1, so point sizes equal pixel sizes unless a case passes another scale.
Monitor monitor_at(int x, int y, int width, int height, double scale = 1.0) {
  return Monitor{"test", {x, y}, {width, height}, scale};
}

// Pixels are points times scale, rounded half away from zero in both directions: 330 × 1.25 =
// 412.5 gives 413, and -2.5 gives -3 rather than -2.
TEST(FloaterPlacement, PointsBecomeWholePixelsWithHalvesAwayFromZero) {
  struct Case {
    double points, scale;
    int pixels;
  } cases[] = {{330, 1.0, 330},  {330, 2.0, 660}, {330, 1.25, 413},  // 412.5
               {128, 1.75, 224}, {24, 1.5, 36},   {0.5, 1.0, 1},
               {-0.5, 1.0, -1},  {2.5, 1.0, 3},   {-2.5, 1.0, -3}};
  for (const auto& c : cases) {
    EXPECT_EQ(points_to_pixels(c.points, c.scale), c.pixels) << c.points << " × " << c.scale;
  }
  EXPECT_EQ(size_in_pixels(EXPANDED_SIZE_POINTS, 1.25), (Size{700, 600}));
}

// x centres the panel on the monitor and y leaves a bottom margin of 24 pixels at scale 1: (1920 −
// 330) / 2 = 795 and 1080 − 128 − 24 = 928.
TEST(FloaterPlacement, FreshPlacementCentresAboveTheBottomMarginOfThatMonitor) {
  EXPECT_EQ(fresh_placement(monitor_at(0, 0, 1920, 1080), {330, 128}), (Position{795, 928}));
  // A second monitor to the right at scale 2: the margin is 48 pixels there.
  EXPECT_EQ(fresh_placement(monitor_at(1920, 0, 3840, 2160, 2.0), {660, 256}),
            (Position{1920 + 1590, 2160 - 256 - 48}));
  // Wider than the monitor: centred, so it overhangs both sides equally.
  EXPECT_EQ(fresh_placement(monitor_at(0, 0, 300, 200), {500, 100}).x, -100);
}

// Only x is checked; the halved width difference is rounded half away from zero, so 300 − 503 =
// −203 halves to −101.5 and lands on −102.
TEST(FloaterPlacement, FreshPlacementRoundsOddDifferencesHalfAwayFromZero) {
  const struct {
    int monitor_width;
    int panel_width;
    int x;
  } cases[] = {
      {1920, 331, 795},  // 794.5 rounds up, like the in-place centre
      {1920, 329, 796},  // 795.5
      {300, 503, -102},  // -101.5 rounds away from zero, not towards it
      {300, 501, -101},  // -100.5
      {300, 500, -100},  // even differences are exact
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fresh_placement(monitor_at(0, 0, c.monitor_width, 600), {c.panel_width, 100}).x, c.x)
        << c.monitor_width << " - " << c.panel_width;
  }
}

// The position shifts by half the width difference and by the whole height difference, then is
// clamped to the monitor: expanding 330×128 at (795, 928) to 560×480 gives 795 − 115 = 680 and 928
// + 128 − 480 = 576, while a start at (−200, 500) gives x = −315, which is clamped to 0.
TEST(FloaterPlacement, InPlaceKeepsCentreAndBottomEdgeAndStaysOnTheMonitor) {
  const Monitor screen = monitor_at(0, 0, 1920, 1080);
  const Size collapsed{330, 128};
  const Size expanded{560, 480};
  struct Case {
    const char* what;
    Position from;
    Size current, next;
    Monitor monitor;
    Position expected;
  } cases[] = {
      {"expand mid-screen", {795, 928}, collapsed, expanded, screen, {680, 576}},
      {"collapse mid-screen", {680, 576}, expanded, collapsed, screen, {795, 928}},
      {"dragged off the left edge", {-200, 500}, collapsed, expanded, screen, {0, 148}},
      {"dragged off the right edge", {1800, 500}, collapsed, expanded, screen, {1360, 148}},
      {"dragged below the bottom", {700, 1000}, collapsed, expanded, screen, {585, 600}},
      {"grows past the top", {700, 100}, collapsed, expanded, screen, {585, 0}},
      {"odd difference rounds the half pixel away from zero",
       {500, 500},
       {331, 128},
       {560, 128},
       screen,
       {385, 500}},
      {"monitor offset to the right",
       {2000, 900},
       collapsed,
       expanded,
       monitor_at(1920, 0, 1280, 1024),
       {1920, 544}},
      // Smaller than the panel: the lower bound is applied first, so the far edges win.
      {"monitor smaller than the panel",
       {150, 100},
       collapsed,
       expanded,
       monitor_at(100, 50, 400, 300),
       {100 + 400 - 560, 50 + 300 - 480}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placement_in_place(c.from, c.current, c.next, c.monitor), c.expected) << c.what;
  }
}

// Widths are compared with sizes scaled by the panel's scale, but the tolerances are whole pixels
// that do not scale. Collapsed 330 points is 660 pixels at scale 2; 671 is the first width beyond
// it by more than the toggle tolerance of 10, while the open tolerance of 2 already accepts 670. A
// report width is anything above 660 pixels times the scale.
TEST(FloaterPlacement, SizeTestsUseThePanelScaleAndTheirTolerances) {
  struct Case {
    int width;
    double scale;
    bool report, wider_for_toggle, wider_for_open;
  } cases[] = {
      {330, 1.0, false, false, false}, {332, 1.0, false, false, false},
      {333, 1.0, false, false, true},  {340, 1.0, false, false, true},
      {341, 1.0, false, true, true},   {560, 1.0, false, true, true},
      {660, 1.0, false, true, true},   {661, 1.0, true, true, true},
      {670, 2.0, false, false, true},  {671, 2.0, false, true, true},
      {1320, 2.0, false, true, true},  {1321, 2.0, true, true, true},
      {423, 1.25, false, false, true},  // collapsed is 413 at 1.25
      {424, 1.25, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " px at " + std::to_string(c.scale));
    EXPECT_EQ(is_report_width(c.width, c.scale), c.report);
    EXPECT_EQ(is_wider_than_collapsed(c.width, c.scale, TOGGLE_COLLAPSED_TOLERANCE_PX),
              c.wider_for_toggle);
    EXPECT_EQ(is_wider_than_collapsed(c.width, c.scale, OPEN_COLLAPSED_TOLERANCE_PX),
              c.wider_for_open);
  }
}

TEST(FloaterPlacement, ContentHeightIsBoundedAndKeepsTheBottomEdge) {
  struct Case {
    double requested;
    int monitor_height, expected;
  } cases[] = {{50, 1080, 120},   {119.4, 1080, 120}, {120.5, 1080, 121}, {600, 1080, 600},
               {950, 1080, 950},  {951, 1080, 950},   {5000, 1080, 950},  // 0.88 × 1080 = 950.4
               {5000, 2160, 1901}};                                       // 1900.8
  for (const auto& c : cases) {
    EXPECT_EQ(content_height(c.requested, c.monitor_height), c.expected) << c.requested;
  }
  const Monitor screen = monitor_at(0, 0, 1920, 1080);
  // keep_bottom_edge moves the top by the height change so the bottom stays put, then clamps to
  // the monitor: 572 + 480 − 600 = 452; 100 + 128 − 600 is negative and becomes 0; 1000 + 480 −
  // 120 = 1360 is pulled back to 1080 − 120 = 960.
  EXPECT_EQ(keep_bottom_edge(572, 480, 600, screen), 452);
  EXPECT_EQ(keep_bottom_edge(100, 128, 600, screen), 0);
  EXPECT_EQ(keep_bottom_edge(1000, 480, 120, screen), 960);
}

}  // namespace
}  // namespace qf::floater
