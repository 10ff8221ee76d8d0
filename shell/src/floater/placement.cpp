#include "floater/placement.h"

#include <algorithm>
#include <cmath>

namespace qf::floater {
namespace {

// Rounds to the nearest integer, halves away from zero (std::lround's rule).
int round_half_away(double value) {
  return static_cast<int>(std::lround(value));
}

// Keeps [start, start + length) inside [lower, lower + extent). The lower bound is applied first
// so that a window larger than the monitor ends up aligned with the monitor's far edge.
int clamp_lower_first(int start, int length, int lower, int extent) {
  return std::min(std::max(start, lower), lower + extent - length);
}

}  // namespace

int points_to_pixels(double points, double scale) {
  return round_half_away(points * scale);
}

Size size_in_pixels(Size points, double scale) {
  return Size{points_to_pixels(points.width, scale), points_to_pixels(points.height, scale)};
}

Position fresh_placement(const Monitor& monitor, Size size) {
  int margin = points_to_pixels(BOTTOM_MARGIN_POINTS, monitor.scale_factor);
  // Odd differences round like every other placement step, not towards zero.
  return Position{monitor.position.x + round_half_away((monitor.size.width - size.width) / 2.0),
                  monitor.position.y + monitor.size.height - size.height - margin};
}

Position placement_in_place(Position position, Size current, Size next, const Monitor& monitor) {
  // The centre is kept to the nearest pixel; odd width differences put the half pixel left.
  int x = position.x + round_half_away((current.width - next.width) / 2.0);
  int y = position.y + current.height - next.height;
  return Position{clamp_lower_first(x, next.width, monitor.position.x, monitor.size.width),
                  clamp_lower_first(y, next.height, monitor.position.y, monitor.size.height)};
}

bool is_report_width(int width_px, double scale) {
  return static_cast<double>(width_px) > REPORT_WIDTH_POINTS * scale;
}

bool is_wider_than_collapsed(int width_px, double scale, int tolerance_px) {
  return width_px > points_to_pixels(COLLAPSED_SIZE_POINTS.width, scale) + tolerance_px;
}

int content_height(double requested_px, int monitor_height_px) {
  double height = std::min(std::max(requested_px, static_cast<double>(MIN_CONTENT_HEIGHT_PX)),
                           MAX_CONTENT_HEIGHT_SHARE * monitor_height_px);
  return round_half_away(height);
}

int keep_bottom_edge(int y, int height, int new_height, const Monitor& monitor) {
  return clamp_lower_first(y + height - new_height, new_height, monitor.position.y,
                           monitor.size.height);
}

}  // namespace qf::floater
