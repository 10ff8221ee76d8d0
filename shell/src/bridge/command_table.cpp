/*
 * Holds the named commands and routes bridge calls to them. dispatch_message decodes a page's JSON
 * message into a command name and an arguments object and hands both to dispatch. dispatch looks
 * the command up and, when it needs a permission, checks the calling window's capability. It then
 * ties any channels in the arguments to the reply and calls the invoker with parsed Args and a
 * context.
 */
#include "bridge/command_table.h"

#include "app/config.h"

namespace qf {

void CommandTable::add(std::string name, Mode mode, Invoker invoke) {
  // A second add with the same name replaces the first, and the permission starts empty, so
  // dispatch runs the command for any window.
  entries_[std::move(name)] = Entry{mode, std::move(invoke), {}};
}

const std::string* CommandTable::required_permission(const std::string& name) const {
  auto it = entries_.find(name);
  if (it == entries_.end() || it->second.permission.empty()) return nullptr;
  return &it->second.permission;
}

CommandTable::Mode CommandTable::mode(const std::string& name) const {
  // at throws std::out_of_range for a name that was never added, so callers must ask only about
  // registered commands.
  return entries_.at(name).mode;
}

void CommandTable::dispatch(const std::string& name, const Json& args,
                            const std::string& window_label, const Capability& capability,
                            ShellServices& services, Reply reply) const {
  auto it = entries_.find(name);
  if (it == entries_.end()) return reply(Error{"command " + name + " not found"});
  const Entry& entry = it->second;
  if (!entry.permission.empty()) {
    // The window test precedes the permission test, so a window no capability applies to gets that
    // message even when the permission is also missing.
    if (!capability.applies_to(window_label)) {
      return reply(Error{name + " not allowed on window `" + window_label +
                         "`: no capability applies to this window"});
    }
    if (!capability.grants(entry.permission)) {
      return reply(Error{name + " not allowed on window `" + window_label + "`: permission " +
                         entry.permission + " is not granted"});
    }
  }
  // A channel lives as long as the call that carried it: the page closes its end when the call
  // settles, and the shell's end goes with the answer.
  if (auto carried = channels_in(args, window_label); !carried.empty() && services.events) {
    // The wrapper passes the answer on first and releases the channels afterwards, whether the
    // result is a value or an error.
    reply = [inner = std::move(reply), carried = std::move(carried),
             events = services.events](Result<Json> result) {
      inner(std::move(result));
      for (const auto& channel : carried) events->release(channel);
    };
  }
  CommandContext ctx{window_label, services};
  Args parsed(name, args, window_label);
  entry.invoke(parsed, ctx, std::move(reply));
}

void CommandTable::dispatch_message(const std::string& message, const std::string& window_label,
                                    const Capability& capability, ShellServices& services,
                                    Reply reply) const {
  // With exceptions off, text that is not JSON parses to a discarded value instead of throwing.
  Json decoded = Json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (decoded.is_discarded() || !decoded.is_object()) {
    return reply(Error{"malformed bridge message: not a JSON object"});
  }
  auto cmd = decoded.find("cmd");
  if (cmd == decoded.end() || !cmd->is_string()) {
    return reply(Error{"malformed bridge message: `cmd` must be a string"});
  }
  static const Json kNoArgs = Json::object();
  auto args = decoded.find("args");
  // A missing or null args field becomes an empty object, so keyed accessors report a missing key
  // rather than a non-object.
  const Json& arg_object = (args == decoded.end() || args->is_null()) ? kNoArgs : *args;
  dispatch(cmd->get<std::string>(), arg_object, window_label, capability, services,
           std::move(reply));
}

}  // namespace qf
