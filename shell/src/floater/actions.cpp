#include "floater/actions.h"

#include "floater/commands.h"
#include "floater/placement.h"
#include "platform/panel_service.h"
#include "platform/window_system.h"

namespace qf {
namespace {

using floater::COLLAPSED_SIZE_POINTS;
using floater::EXPANDED_SIZE_POINTS;

// A hot key has no caller to tell about failures, so every read falls back to a value and every
// step's outcome is dropped.
void ignore(const Outcome&) {}

std::optional<Monitor> readable_primary_monitor(WindowSystem& windows) {
  auto monitor = windows.primary_monitor();
  return monitor ? monitor.value() : std::nullopt;
}

// Brings a registered panel above every application and gives it the keyboard.
void raise_panel(ShellServices& services) {
  PanelService* panels = services.panels;
  if (!panels || !panels->is_registered(FLOATER_LABEL)) return;
  panels->set_level(FLOATER_LABEL, floater::PANEL_LEVEL);
  panels->order_front_regardless(FLOATER_LABEL);
  panels->make_key(FLOATER_LABEL);
}

void emit(ShellServices& services, const char* event) {
  ignore(services.events->emit_all(event, Json(nullptr)));
}

// Expands the panel in place at the panel's own scale and raises it; `show` says whether it must
// be shown as well.
void expand(ShellServices& services, Window& window, Size current, double scale, bool show) {
  Position position = window.outer_position().value_or(Position{0, 0});
  Size expanded = floater::size_in_pixels(EXPANDED_SIZE_POINTS, scale);
  ignore(window.set_resizable(true));
  ignore(window.set_size(expanded));
  if (auto monitor = readable_primary_monitor(*services.windows)) {
    ignore(window.set_position(floater::placement_in_place(position, current, expanded, *monitor)));
  }
  ignore(window.set_skip_taskbar(false));
  raise_panel(services);
  if (show) ignore(window.show());
  ignore(window.set_focus());
  emit(services, "floater-set-expanded");
}

void collapse(ShellServices& services, Window& window, Size current) {
  if (auto monitor = readable_primary_monitor(*services.windows)) {
    Position position = window.outer_position().value_or(Position{0, 0});
    Size collapsed = floater::size_in_pixels(COLLAPSED_SIZE_POINTS, monitor->scale_factor);
    ignore(window.set_decorations(false));
    ignore(window.set_resizable(false));
    ignore(window.set_size(collapsed));
    ignore(
        window.set_position(floater::placement_in_place(position, current, collapsed, *monitor)));
    ignore(window.set_skip_taskbar(true));
    ignore(window.set_always_on_top(true));
  }
  emit(services, "floater-set-collapsed");
}

}  // namespace

void toggle_floater_action(ShellServices& services) {
  Window* window = services.windows->find_window(FLOATER_LABEL);
  if (!window) return;
  bool visible = window->is_visible().value_or(false);
  Size size = window->outer_size().value_or(Size{0, 0});
  double scale = window->scale_factor().value_or(floater::FALLBACK_SCALE);

  if (visible && floater::is_report_width(size.width, scale)) {
    // The page leaves report mode itself; the shell changes no geometry here.
    emit(services, "floater-minimize-report-mode");
  } else if (visible && floater::is_wider_than_collapsed(size.width, scale,
                                                         floater::TOGGLE_COLLAPSED_TOLERANCE_PX)) {
    collapse(services, *window, size);
  } else {
    expand(services, *window, size, scale, /*show=*/!visible);
  }
}

void open_and_expand_floater(ShellServices& services) {
  Window* window = services.windows->find_window(FLOATER_LABEL);
  if (!window) return;
  Size size = window->outer_size().value_or(Size{0, 0});
  double scale = window->scale_factor().value_or(floater::FALLBACK_SCALE);
  expand(services, *window, size, scale, /*show=*/true);
}

}  // namespace qf
