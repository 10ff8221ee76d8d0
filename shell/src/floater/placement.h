// Geometry of the floating panel: its sizes in points, their conversion to pixels, and where the
// panel goes when it is created, resized in place or resized to its content. Pure arithmetic; no
// window system is involved.
#pragma once

#include "platform/window_system.h"

namespace qf::floater {

// The panel's sizes in points.
inline constexpr Size COLLAPSED_SIZE_POINTS{330, 128};
inline constexpr Size EXPANDED_SIZE_POINTS{560, 480};
// Distance between a freshly placed panel and the monitor's bottom edge, in points.
inline constexpr double BOTTOM_MARGIN_POINTS = 24;
// A panel wider than this (in points) is in report mode.
inline constexpr double REPORT_WIDTH_POINTS = 660;
// Pixels added to the collapsed width before a panel counts as wider than collapsed: the hot-key
// toggle is generous, open_floater_window strict.
inline constexpr int TOGGLE_COLLAPSED_TOLERANCE_PX = 10;
inline constexpr int OPEN_COLLAPSED_TOLERANCE_PX = 2;
// Bounds of the height that resize_floater_to_content sets.
inline constexpr int MIN_CONTENT_HEIGHT_PX = 120;
inline constexpr double MAX_CONTENT_HEIGHT_SHARE = 0.88;
// The panel's window level: the status-window level, above ordinary floating windows.
inline constexpr int PANEL_LEVEL = 25;
// The scale factor assumed when a window's own cannot be read.
inline constexpr double FALLBACK_SCALE = 2.0;

// `points` × `scale` to whole pixels, the nearest integer with halves away from zero.
int points_to_pixels(double points, double scale);
Size size_in_pixels(Size points, double scale);

// Centred horizontally on `monitor`, the bottom edge BOTTOM_MARGIN_POINTS (at the monitor's
// scale) above the monitor's bottom edge.
Position fresh_placement(const Monitor& monitor, Size size);

// The position that keeps the horizontal centre and the bottom edge of a window at `position`
// with size `current` when it takes `next`, held on `monitor`. The lower bound is applied first,
// so on a monitor smaller than the window its far edge wins.
Position placement_in_place(Position position, Size current, Size next, const Monitor& monitor);

// Whether a panel `width_px` wide is in report mode at `scale`.
bool is_report_width(int width_px, double scale);

// Whether a panel `width_px` wide is wider than the collapsed width at `scale` plus `tolerance_px`.
bool is_wider_than_collapsed(int width_px, double scale, int tolerance_px);

// The height resize_floater_to_content sets for a requested content height on a monitor
// `monitor_height_px` tall.
int content_height(double requested_px, int monitor_height_px);

// The top edge that keeps the bottom edge of a window at `y` that is `height` tall when it becomes
// `new_height` tall, held on `monitor`.
int keep_bottom_edge(int y, int height, int new_height, const Monitor& monitor);

}  // namespace qf::floater
