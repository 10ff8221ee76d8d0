/*
 * Registers the floating panel's bridge commands and carries them out against the window system
 * and the optional panel service. open_floater_window is the only async command: its work is
 * posted to the main thread and answered through a shared OneShotReply, which still answers if the
 * posted task is dropped before it runs. The other commands are sync and act on the calling
 * window, except hide_floater, which acts on the floater. Each geometry command first reads
 * position, size and monitor, then computes the new geometry with the placement helpers, then
 * applies window steps through QF_TRY. Panel-only steps run only when a panel service exists and
 * has the floater registered.
 */
#include "floater/commands.h"

#include <memory>
#include <ostream>
#include <utility>

#include "floater/placement.h"
#include "platform/main_thread.h"
#include "platform/panel_service.h"
#include "platform/window_system.h"

namespace qf {
namespace {

using floater::COLLAPSED_SIZE_POINTS;
using floater::EXPANDED_SIZE_POINTS;
using floater::PANEL_LEVEL;

// Returned when the window system reads the primary monitor without error but reports that there
// is none.
constexpr const char* NO_PRIMARY_MONITOR = "Could not get primary monitor";

// Runs each step in order and stops at the first failure, which becomes the command's error; the
// steps already done stay in effect.
#define QF_TRY(expr)                      \
  do {                                    \
    if (Outcome step_ = (expr); !step_) { \
      return step_.error();               \
    }                                     \
  } while (false)

// Guards every panel-only step, so an absent service or a failed conversion leaves the window a
// plain one and those steps are skipped.
bool panel_registered(const ShellServices& services) {
  return services.panels && services.panels->is_registered(FLOATER_LABEL);
}

// A command that acts on its caller fails with "window `<label>` not found" when that label no
// longer names a window.
Result<Window*> calling_window(CommandContext& ctx) {
  Window* window = ctx.services.windows->find_window(ctx.window_label);
  if (!window) return Error{"window `" + ctx.window_label + "` not found"};
  return window;
}

// The primary monitor, or the fixed error when there is none.
Result<Monitor> require_primary_monitor(WindowSystem& windows) {
  // primary_monitor yields a result holding an optional: its own error passes through unchanged,
  // and an empty optional becomes NO_PRIMARY_MONITOR.
  auto monitor = windows.primary_monitor();
  if (!monitor) return monitor.error();
  if (!monitor.value()) return Error{NO_PRIMARY_MONITOR};
  return *monitor.value();
}

// Turns the new window into a non-activating panel. A failure is only reported: the window then
// stays a plain always-on-top window and every panel-only step is skipped.
void convert_to_panel(Window& window, ShellServices& services) {
  PanelService* panels = services.panels;
  // With no panel service the conversion is skipped without any message.
  if (!panels) return;
  if (auto converted = panels->convert(window); !converted) {
    *services.err << "Failed to convert floater to NSPanel: " << debug_form(converted.error())
                  << '\n'
                  << std::flush;
    return;
  }
  // These calls run only after a successful conversion. The pointer actions capture the service
  // pointer, so the service must outlive the panel's handlers.
  panels->set_level(FLOATER_LABEL, PANEL_LEVEL);
  panels->set_pointer_actions(FLOATER_LABEL,
                              PanelPointerActions{[panels] { panels->make_key(FLOATER_LABEL); },
                                                  [panels] { panels->resign_key(FLOATER_LABEL); }});
  panels->apply_panel_behaviour_to_all();
}

Result<Json> create_floater(ShellServices& services, bool expand) {
  WindowSystem& windows = *services.windows;
  // The size stays in points until the primary monitor's scale is known. For example, the
  // collapsed 330×128 points becomes 660×256 pixels at scale 2.
  Size points = expand ? EXPANDED_SIZE_POINTS : COLLAPSED_SIZE_POINTS;
  // Created hidden: the panel flags are set before the window system first sees it, and it
  // appears only once it sits at its place.
  WindowSpec window_spec{FLOATER_LABEL, FLOATER_ROUTE, "Floater", points, std::nullopt, false};
  auto created = windows.create_window(window_spec);
  if (!created) return prefixed_error("Failed to create floater window:", created.error().message);
  Window& window = *created.value();

  // Runs before any geometry step or show. Its failure does not stop creation.
  convert_to_panel(window, services);

  auto monitor = require_primary_monitor(windows);
  // A monitor failure here returns with the window already created but still hidden.
  if (!monitor) return monitor.error();
  Size size = floater::size_in_pixels(points, monitor.value().scale_factor);
  QF_TRY(window.set_position(floater::fresh_placement(monitor.value(), size)));
  QF_TRY(window.set_decorations(false));
  QF_TRY(window.set_size(size));
  // A collapsed panel is fixed-size and kept off the taskbar; an expanded one is resizable and
  // listed.
  QF_TRY(window.set_resizable(expand));
  QF_TRY(window.set_skip_taskbar(!expand));
  QF_TRY(window.set_always_on_top(true));
  QF_TRY(window.show());
  QF_TRY(window.set_focus());

  // Raising and taking the keyboard need the panel service, so a plain window relies on set_focus
  // alone.
  if (panel_registered(services)) {
    services.panels->order_front_regardless(FLOATER_LABEL);
    services.panels->make_key(FLOATER_LABEL);
  }
  return Json(nullptr);
}

// A visible panel is focused. When asked to expand, it grows in place only if it is no wider than
// the collapsed width plus OPEN_COLLAPSED_TOLERANCE_PX. At scale 2 that limit is 660 + 2 = 662
// pixels, so a 663-pixel panel counts as expanded and is left unchanged.
Result<Json> focus_visible_floater(ShellServices& services, Window& window, bool expand) {
  QF_TRY(window.set_focus());
  if (!expand) return Json(nullptr);

  // The window's own scale decides the width test, but the target size below uses the primary
  // monitor's scale.
  double scale = window.scale_factor().value_or(floater::FALLBACK_SCALE);
  auto size = window.outer_size();
  if (!size) return size.error();
  if (floater::is_wider_than_collapsed(size.value().width, scale,
                                       floater::OPEN_COLLAPSED_TOLERANCE_PX)) {
    return Json(nullptr);
  }
  auto position = window.outer_position();
  if (!position) return position.error();
  auto monitor = require_primary_monitor(*services.windows);
  if (!monitor) return monitor.error();
  Size expanded = floater::size_in_pixels(EXPANDED_SIZE_POINTS, monitor.value().scale_factor);
  QF_TRY(window.set_resizable(true));
  QF_TRY(window.set_size(expanded));
  QF_TRY(window.set_position(
      floater::placement_in_place(position.value(), size.value(), expanded, monitor.value())));
  QF_TRY(window.set_skip_taskbar(false));
  return Json(nullptr);
}

// A hidden panel comes back with whatever size it had.
Result<Json> show_hidden_floater(ShellServices& services, Window& window) {
  // Always-on-top is set again before showing, whatever the panel's size.
  QF_TRY(window.set_always_on_top(true));
  QF_TRY(window.show());
  QF_TRY(window.set_focus());
  if (panel_registered(services)) {
    services.panels->set_level(FLOATER_LABEL, PANEL_LEVEL);
    services.panels->order_front_regardless(FLOATER_LABEL);
    services.panels->make_key(FLOATER_LABEL);
  }
  return Json(nullptr);
}

// Sets the requested state rather than flipping the current one. Every read happens before the
// first change, so a read failure leaves the window untouched.
Result<Json> toggle_floater(Window& window, WindowSystem& windows, bool expanded) {
  auto position = window.outer_position();
  if (!position) return position.error();
  auto monitor = require_primary_monitor(windows);
  if (!monitor) return monitor.error();
  auto size = window.outer_size();
  if (!size) return size.error();

  Size next = floater::size_in_pixels(expanded ? EXPANDED_SIZE_POINTS : COLLAPSED_SIZE_POINTS,
                                      monitor.value().scale_factor);
  // Worked example, collapsing a 1120×960 window at (100, 200) on a scale-2 monitor: next is
  // 660×256, x = 100 + round(460 / 2) = 330, and y = 200 + 960 − 256 = 904. Both are then held on
  // the monitor.
  Position place =
      floater::placement_in_place(position.value(), size.value(), next, monitor.value());
  if (expanded) {
    QF_TRY(window.set_resizable(true));
    QF_TRY(window.set_size(next));
    QF_TRY(window.set_position(place));
    QF_TRY(window.set_skip_taskbar(false));
  } else {
    // Only the collapse path removes decorations; expanding does not add them back.
    QF_TRY(window.set_decorations(false));
    QF_TRY(window.set_resizable(false));
    QF_TRY(window.set_size(next));
    QF_TRY(window.set_position(place));
    QF_TRY(window.set_skip_taskbar(true));
  }
  QF_TRY(window.set_always_on_top(true));
  return Json(nullptr);
}

// Uses the monitor the window is on and falls back to the primary one. An error reading the
// primary monitor counts as no monitor and ends in "Could not get monitor".
Result<Json> set_report_mode(Window& window, WindowSystem& windows, bool enabled) {
  auto current = window.current_monitor();
  if (!current) return current.error();
  std::optional<Monitor> monitor = current.value();
  if (!monitor) {
    auto primary = windows.primary_monitor();
    if (primary) monitor = primary.value();
  }
  if (!monitor) return Error{"Could not get monitor"};

  QF_TRY(window.set_resizable(true));
  if (enabled) {
    // Report mode covers the whole monitor: the monitor's size at the monitor's origin.
    QF_TRY(window.set_size(monitor->size));
    QF_TRY(window.set_position(monitor->position));
  } else {
    // Leaving report mode puts the panel at the expanded size in the fresh centred-bottom
    // placement, not where it was before.
    Size expanded = floater::size_in_pixels(EXPANDED_SIZE_POINTS, monitor->scale_factor);
    QF_TRY(window.set_size(expanded));
    QF_TRY(window.set_position(floater::fresh_placement(*monitor, expanded)));
  }
  QF_TRY(window.set_skip_taskbar(false));
  QF_TRY(window.set_always_on_top(true));
  return Json(nullptr);
}

// Keeps the width and the bottom edge. Worked example on a primary monitor 1000 pixels tall: a
// request of 50 becomes 120 and a request of 2000 becomes 880. A window at y = 500 that is 300
// tall and becomes 400 tall moves to y = 400.
Result<Json> resize_to_content(Window& window, WindowSystem& windows, double height) {
  auto monitor = require_primary_monitor(windows);
  if (!monitor) return monitor.error();
  auto position = window.outer_position();
  if (!position) return position.error();
  auto size = window.outer_size();
  if (!size) return size.error();

  int new_height = floater::content_height(height, monitor.value().size.height);
  QF_TRY(window.set_size(Size{size.value().width, new_height}));
  QF_TRY(window.set_position(Position{
      position.value().x, floater::keep_bottom_edge(position.value().y, size.value().height,
                                                    new_height, monitor.value())}));
  return Json(nullptr);
}

// Parses a command's single boolean argument.
template <typename Params>
std::function<Result<Params>(const Args&)> parse_flag(const char* key) {
  // The key is captured as a pointer, so it must outlive the parser; each call site passes a
  // string literal. An argument error passes through unchanged.
  return [key](const Args& args) -> Result<Params> {
    auto flag = args.boolean(key);
    if (!flag) return flag.error();
    return Params{flag.value()};
  };
}

// A sync command that acts on the calling window with one parsed argument.
template <typename Params, typename Body>
std::function<Result<Json>(Params&, CommandContext&)> on_calling_window(Body body) {
  // The calling window is looked up on every call, so a window closed after registration gives the
  // not-found error.
  return [body](Params& params, CommandContext& ctx) -> Result<Json> {
    auto window = calling_window(ctx);
    if (!window) return window.error();
    return body(*window.value(), ctx.services, params);
  };
}

// Completes an open_floater_window call exactly once. A task that is dropped before it runs
// closes the channel, and the caller learns so instead of waiting for ever.
class OneShotReply {
 public:
  explicit OneShotReply(Reply reply) : reply_(std::move(reply)) {}
  OneShotReply(const OneShotReply&) = delete;
  OneShotReply& operator=(const OneShotReply&) = delete;
  // Answers with the channel error only when send never ran.
  ~OneShotReply() {
    if (reply_) reply_(prefixed_error("Main thread channel error:", "the channel was closed"));
  }
  // Clears reply_ before invoking it, so the destructor then finds it empty and does not answer a
  // second time.
  void send(Result<Json> result) { std::exchange(reply_, nullptr)(std::move(result)); }

 private:
  Reply reply_;
};

}  // namespace

std::string debug_form(const Error& error) {
  // The message is written as a JSON string, quoted and escaped. For example, the message bad "x"
  // becomes PanelError("bad \"x\"").
  return "PanelError(" + Json(error.message).dump() + ")";
}

// Creates the panel if it is missing, focuses it if it is visible, and otherwise shows it. A
// visibility read that fails is treated as hidden.
Result<Json> open_floater_window_impl(ShellServices& services, bool expand) {
  Window* window = services.windows->find_window(FLOATER_LABEL);
  if (!window) return create_floater(services, expand);
  auto visible = window->is_visible();
  if (visible.ok() && visible.value()) return focus_visible_floater(services, *window, expand);
  return show_hidden_floater(services, *window);
}

void register_floater_commands(CommandTable& table) {
  struct ExpandParams {
    bool expand;
  };
  table.add_async<ExpandParams>("open_floater_window", parse_flag<ExpandParams>("expand"),
                                [](ExpandParams&& params, CommandContext& ctx, Reply reply) {
                                  // The services are captured by address, so they must outlive the
                                  // posted task.
                                  ShellServices* services = &ctx.services;
                                  // Shared so that every copy of the task holds the same reply.
                                  // When the last copy goes unrun, the destructor answers.
                                  auto pending = std::make_shared<OneShotReply>(std::move(reply));
                                  bool expand = params.expand;
                                  services->tasks->post_main([services, pending, expand] {
                                    pending->send(open_floater_window_impl(*services, expand));
                                  });
                                });

  table.add_sync<NoParams>(
      "hide_floater", no_params, [](NoParams&, CommandContext& ctx) -> Result<Json> {
        // A missing floater is not an error, and the command still succeeds.
        if (Window* window = ctx.services.windows->find_window(FLOATER_LABEL)) {
          QF_TRY(window->hide());
        }
        return Json(nullptr);
      });

  struct ExpandedParams {
    bool expanded;
  };
  table.add_sync<ExpandedParams>(
      "toggle_floater", parse_flag<ExpandedParams>("expanded"),
      on_calling_window<ExpandedParams>(
          [](Window& window, ShellServices& services, ExpandedParams& p) {
            return toggle_floater(window, *services.windows, p.expanded);
          }));

  struct EnabledParams {
    bool enabled;
  };
  table.add_sync<EnabledParams>("set_floater_report_mode", parse_flag<EnabledParams>("enabled"),
                                on_calling_window<EnabledParams>(
                                    [](Window& window, ShellServices& services, EnabledParams& p) {
                                      return set_report_mode(window, *services.windows, p.enabled);
                                    }));

  struct HeightParams {
    double height;
  };
  table.add_sync<HeightParams>(
      "resize_floater_to_content",
      [](const Args& args) -> Result<HeightParams> {
        auto height = args.number("height");
        if (!height) return height.error();
        return HeightParams{height.value()};
      },
      on_calling_window<HeightParams>([](Window& window, ShellServices& services, HeightParams& p) {
        return resize_to_content(window, *services.windows, p.height);
      }));

  struct OnTopParams {
    bool always_on_top;
  };
  // The page spells the argument key in camel case; the parsed value is stored in always_on_top.
  table.add_sync<OnTopParams>("set_window_always_on_top", parse_flag<OnTopParams>("alwaysOnTop"),
                              on_calling_window<OnTopParams>([](Window& window, ShellServices&,
                                                                OnTopParams& p) -> Result<Json> {
                                QF_TRY(window.set_always_on_top(p.always_on_top));
                                return Json(nullptr);
                              }));
}

}  // namespace qf
