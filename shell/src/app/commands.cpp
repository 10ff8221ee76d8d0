/*
 * Builds the shell's command table. register_app_commands adds the app's own commands, and
 * register_core_operations adds core operations, each named with a permission string.
 * build_command_table runs both and then register_feature_commands, in that order. Each
 * registration pairs a parser, which turns Args into a parameter struct or an error, with a
 * handler that acts through the CommandContext's services and answers with Json or an Error.
 * Queries of the calling window go through add_window_query, so they share its window lookup and
 * its handling of failed Results.
 */
#include "app/commands.h"

#include <algorithm>
#include <ostream>

#include "platform/window_system.h"

namespace qf {
namespace {

// Position and size become nested objects. For example, a monitor at (1920, 0) sized 2560×1440
// gives "position":{"x":1920,"y":0} and "size":{"width":2560,"height":1440}, next to "name" and
// "scaleFactor".
Json monitor_json(const Monitor& monitor) {
  return Json{{"name", monitor.name},
              {"position", {{"x", monitor.position.x}, {"y", monitor.position.y}}},
              {"size", {{"width", monitor.size.width}, {"height", monitor.size.height}}},
              {"scaleFactor", monitor.scale_factor}};
}

Json optional_monitor_json(const std::optional<Monitor>& monitor) {
  // An absent monitor answers JSON null rather than an error, so a query that finds no monitor
  // still succeeds.
  return monitor ? monitor_json(*monitor) : Json(nullptr);
}

// Event names: letters, digits, '-', '/', ':' and '_', as the page's listeners expect.
bool valid_event_name(const std::string& name) {
  // The empty name is rejected here because the loop below would accept it.
  if (name.empty()) return false;
  for (char c : name) {
    // Byte ranges are compared directly, so any non-ASCII byte fails. For example, "report/open:1"
    // passes, while "open report" fails on the space.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

// These are the parsed arguments of the two emit operations; target stays empty unless parse_emit
// was asked to read it.
struct EmitParams {
  std::string event;
  Json payload;
  std::string target;
};

// Checks run in this order: a missing or non-string event, then a badly named one, then a missing
// target, but only when with_target is set. The payload never fails, because value_or_null turns a
// missing payload into null.
Result<EmitParams> parse_emit(const Args& args, bool with_target) {
  auto event = args.string("event");
  if (!event) return event.error();
  if (!valid_event_name(event.value())) {
    return Error{argument_error(args.command(), "event",
                                "event names may only contain letters, digits, '-', '/', ':' and "
                                "'_', got \"" +
                                    event.value() + "\"")};
  }
  EmitParams params{event.value(), args.value_or_null("payload"), {}};
  if (with_target) {
    auto target = args.string("target");
    if (!target) return target.error();
    params.target = target.value();
  }
  return params;
}

// Finds the window named by the request's window_label. A label that matches no window yields an
// error naming that label rather than a null pointer, so callers never dereference null.
Result<Window*> calling_window(CommandContext& ctx) {
  Window* window = ctx.services.windows->find_window(ctx.window_label);
  if (!window) return Error{"window `" + ctx.window_label + "` not found"};
  return window;
}

// Registers a query of the calling window that answers with `to_json(value)`.
template <typename T, typename Query, typename ToJson>
void add_window_query(CommandTable& table, const std::string& name, const std::string& permission,
                      Query query, ToJson to_json) {
  // The query runs on every call, not at registration, so each answer reflects the window's state
  // at that moment; to_json is only reached with a successful value.
  table.add_core<NoParams>(name, permission, no_params,
                           [query, to_json](NoParams&, CommandContext& ctx) -> Result<Json> {
                             auto window = calling_window(ctx);
                             if (!window) return window.error();
                             Result<T> value = query(*window.value());
                             if (!value) return value.error();
                             return to_json(value.value());
                           });
}

Json position_json(const Position& p) {
  return Json{{"x", p.x}, {"y", p.y}};
}
Json size_json(const Size& s) {
  return Json{{"width", s.width}, {"height", s.height}};
}

}  // namespace

// The keys are snake_case, unlike the camelCase arguments (reportId, openValidation) that
// open_main_window_with_report is called with.
Json OpenReportPayload::to_json() const {
  Json payload = Json::object();
  payload["report_id"] = report_id;
  payload["open_validation"] = open_validation;
  return payload;
}

std::string greeting_for(const std::string& name) {
  return "Hello, " + name + "! Quorix Flow's shell is listening.";
}

void register_app_commands(CommandTable& table) {
  struct NameParams {
    std::string name;
  };
  // A missing or non-string name fails in the parser, so the handler only ever sees a filled
  // NameParams.
  table.add_sync<NameParams>(
      "greet",
      [](const Args& args) -> Result<NameParams> {
        auto name = args.string("name");
        if (!name) return name.error();
        return NameParams{name.value()};
      },
      [](NameParams& p, CommandContext&) -> Result<Json> { return Json(greeting_for(p.name)); });

  struct MessageParams {
    std::string message;
  };
  table.add_sync<MessageParams>(
      "log_to_terminal",
      [](const Args& args) -> Result<MessageParams> {
        auto message = args.string("message");
        if (!message) return message.error();
        return MessageParams{message.value()};
      },
      [](MessageParams& p, CommandContext& ctx) -> Result<Json> {
        *ctx.services.out << p.message << '\n' << std::flush;
        // The message was written with a trailing newline and flushed at once, so it appears
        // without waiting for a buffer; the caller only gets null back.
        return Json(nullptr);
      });

  // The reply is deliberately never sent: the process is replaced before it could matter.
  table.add_async<NoParams>("restart_app", no_params, [](NoParams&&, CommandContext& ctx, Reply) {
    ctx.services.windows->restart();
  });

  struct OpenReportParams {
    std::int32_t report_id;
    bool open_validation;
  };
  table.add_sync<OpenReportParams>(
      "open_main_window_with_report",
      [](const Args& args) -> Result<OpenReportParams> {
        // reportId must parse as a 32-bit integer and openValidation as a boolean; either failure
        // ends the command before any window is touched.
        auto id = args.int32("reportId");
        if (!id) return id.error();
        auto validation = args.boolean("openValidation");
        if (!validation) return validation.error();
        return OpenReportParams{id.value(), validation.value()};
      },
      [](OpenReportParams& p, CommandContext& ctx) -> Result<Json> {
        WindowSystem& windows = *ctx.services.windows;
        // The window labelled "main" is preferred; without it, the first entry of windows() is
        // used, and the command fails only when no window exists at all.
        Window* window = windows.find_window("main");
        if (!window) {
          auto all = windows.windows();
          if (all.empty()) return Error{"Main window not found"};
          window = all.front();
        }
        // Focus is set before unminimizing, and each failure returns at once, so the event below
        // is sent only after both succeed.
        if (auto focused = window->set_focus(); !focused) return focused.error();
        if (auto restored = window->unminimize(); !restored) return restored.error();
        OpenReportPayload payload{p.report_id, p.open_validation};
        // The payload is broadcast with emit_all, not sent only to the chosen window. For example,
        // reportId 42 with openValidation true sends {"report_id":42,"open_validation":true}.
        if (auto sent =
                ctx.services.events->emit_all("open-report-with-validation", payload.to_json());
            !sent) {
          return sent.error();
        }
        return Json(nullptr);
      });
}

void register_core_operations(CommandTable& table, const ShellConfig& config) {
  // Core operations are named "core:<area>|<operation>" and paired with a permission string. Both
  // emit permissions appear in the granted list built in config.cpp.
  table.add_core<EmitParams>(
      "core:event|emit", "core:event:allow-emit",
      [](const Args& args) { return parse_emit(args, false); },
      [](EmitParams& p, CommandContext& ctx) -> Result<Json> {
        if (auto sent = ctx.services.events->emit_all(p.event, p.payload); !sent) {
          return sent.error();
        }
        return Json(nullptr);
      });
  // Parsing is the same as for emit, plus a required target; delivery goes through emit_to with
  // that target instead of to every listener.
  table.add_core<EmitParams>(
      "core:event|emit_to", "core:event:allow-emit-to",
      [](const Args& args) { return parse_emit(args, true); },
      [](EmitParams& p, CommandContext& ctx) -> Result<Json> {
        if (auto sent = ctx.services.events->emit_to(p.target, p.event, p.payload); !sent) {
          return sent.error();
        }
        return Json(nullptr);
      });

  table.add_core<NoParams>("core:window|start_dragging", "core:window:allow-start-dragging",
                           no_params, [](NoParams&, CommandContext& ctx) -> Result<Json> {
                             auto window = calling_window(ctx);
                             if (!window) return window.error();
                             // Dragging acts on the window that sent the request, never on a
                             // window named in the arguments.
                             if (auto moved = window.value()->start_dragging(); !moved) {
                               return moved.error();
                             }
                             return Json(nullptr);
                           });

  add_window_query<Position>(
      table, "core:window|inner_position", "core:window:allow-inner-position",
      [](Window& w) { return w.inner_position(); }, position_json);
  add_window_query<Position>(
      table, "core:window|outer_position", "core:window:allow-outer-position",
      [](Window& w) { return w.outer_position(); }, position_json);
  add_window_query<Size>(
      table, "core:window|inner_size", "core:window:allow-inner-size",
      [](Window& w) { return w.inner_size(); }, size_json);
  add_window_query<Size>(
      table, "core:window|outer_size", "core:window:allow-outer-size",
      [](Window& w) { return w.outer_size(); }, size_json);
  // There is no struct to convert for a double, so a lambda wraps the value in Json directly.
  add_window_query<double>(
      table, "core:window|scale_factor", "core:window:allow-scale-factor",
      [](Window& w) { return w.scale_factor(); }, [](double v) { return Json(v); });
  using BoolQuery = Result<bool> (Window::*)() const;
  // This pointer-to-member table lets one loop register a command for each of the six boolean
  // getters.
  const std::pair<const char*, BoolQuery> flags[] = {
      {"is_visible", &Window::is_visible},     {"is_minimized", &Window::is_minimized},
      {"is_maximized", &Window::is_maximized}, {"is_focused", &Window::is_focused},
      {"is_decorated", &Window::is_decorated}, {"is_resizable", &Window::is_resizable}};
  for (const auto& [name, query] : flags) {
    // The permission comes from the name. "is_visible" first gives "core:window:allow-is_visible",
    // and the replace turns it into "core:window:allow-is-visible", while the command name keeps
    // "core:window|is_visible".
    std::string permission = std::string("core:window:allow-") + name;
    std::replace(permission.begin(), permission.end(), '_', '-');
    add_window_query<bool>(
        table, std::string("core:window|") + name, permission,
        [query](Window& w) { return (w.*query)(); }, [](bool v) { return Json(v); });
  }
  add_window_query<std::string>(
      table, "core:window|title", "core:window:allow-title", [](Window& w) { return w.title(); },
      [](const std::string& v) { return Json(v); });
  // current_monitor may find no monitor; optional_monitor_json then answers null.
  add_window_query<std::optional<Monitor>>(
      table, "core:window|current_monitor", "core:window:allow-current-monitor",
      [](Window& w) { return w.current_monitor(); }, optional_monitor_json);
  // The primary monitor does not depend on the caller, so no window lookup is made, and the query
  // succeeds even when window_label matches no window.
  table.add_core<NoParams>("core:window|primary_monitor", "core:window:allow-primary-monitor",
                           no_params, [](NoParams&, CommandContext& ctx) -> Result<Json> {
                             auto monitor = ctx.services.windows->primary_monitor();
                             if (!monitor) return monitor.error();
                             return optional_monitor_json(monitor.value());
                           });
  table.add_core<NoParams>("core:window|available_monitors", "core:window:allow-available-monitors",
                           no_params, [](NoParams&, CommandContext& ctx) -> Result<Json> {
                             auto monitors = ctx.services.windows->available_monitors();
                             if (!monitors) return monitors.error();
                             Json list = Json::array();
                             // When no monitors are reported, the answer is an empty array, not
                             // null.
                             for (const auto& m : monitors.value()) list.push_back(monitor_json(m));
                             return list;
                           });

  // Changing a window from the page is not part of the capability; these stay refused.
  table.add_core<Size>(
      "core:window|set_size", "core:window:allow-set-size",
      [](const Args& args) -> Result<Size> {
        // Width is read before height, so when both are missing the error names width.
        auto width = args.int32("width");
        if (!width) return width.error();
        auto height = args.int32("height");
        if (!height) return height.error();
        return Size{width.value(), height.value()};
      },
      [](Size& size, CommandContext& ctx) -> Result<Json> {
        auto window = calling_window(ctx);
        if (!window) return window.error();
        if (auto set = window.value()->set_size(size); !set) return set.error();
        return Json(nullptr);
      });
  table.add_core<NoParams>("core:window|close", "core:window:allow-close", no_params,
                           [](NoParams&, CommandContext& ctx) -> Result<Json> {
                             auto window = calling_window(ctx);
                             if (!window) return window.error();
                             if (auto closed = window.value()->close(); !closed) {
                               return closed.error();
                             }
                             return Json(nullptr);
                           });

  // Each value is copied out of config when registered, so later changes to that ShellConfig do
  // not reach these answers; bundle_type is always the constant "deb".
  const std::pair<const char*, std::string> app_info[] = {{"name", config.product_name},
                                                          {"version", config.version},
                                                          {"identifier", config.identifier},
                                                          {"bundle_type", "deb"}};
  for (const auto& [name, value] : app_info) {
    std::string permission = std::string("core:app:allow-") + name;
    // The same underscore-to-hyphen rule applies: "bundle_type" yields
    // "core:app:allow-bundle-type", while the command stays "core:app|bundle_type".
    std::replace(permission.begin(), permission.end(), '_', '-');
    table.add_core<NoParams>(
        std::string("core:app|") + name, permission, no_params,
        [value](NoParams&, CommandContext&) -> Result<Json> { return Json(value); });
  }
}

// Commands are registered in this order: app commands, core operations, then feature commands; the
// filled table is returned by value.
CommandTable build_command_table(const ShellConfig& config) {
  CommandTable table;
  register_app_commands(table);
  register_core_operations(table, config);
  register_feature_commands(table);
  return table;
}

}  // namespace qf
