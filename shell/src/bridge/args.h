// Typed access to a command's JSON arguments. Every accessor fails with the bridge's one argument
// error text, naming the command, the argument and what is wrong with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "bridge/channel.h"
#include "bridge/json.h"

namespace qf {

class Args {
 public:
  // `object` is the arguments object of a call to `command` from the window `window_label`.
  Args(std::string command, const Json& object, std::string window_label);

  Result<std::string> string(const char* key) const;
  // A text that may be JSON null; a missing key is an error like any other.
  Result<std::optional<std::string>> nullable_string(const char* key) const;
  Result<bool> boolean(const char* key) const;
  Result<std::int32_t> int32(const char* key) const;
  Result<double> number(const char* key) const;
  Result<std::vector<std::string>> string_array(const char* key) const;
  // A channel the page created (see ui/core/host), bound to the calling window.
  Result<ChannelRef> channel(const char* key) const;

  // Any JSON value; a missing key reads as null.
  Json value_or_null(const char* key) const;

  const std::string& command() const { return command_; }

 private:
  Result<const Json*> lookup(const char* key) const;
  Error invalid(const char* key, const std::string& why) const;

  std::string command_;
  const Json& object_;
  std::string window_label_;
};

// The channels among the arguments of a call from the window `window_label`.
std::vector<ChannelRef> channels_in(const Json& args, const std::string& window_label);

// The argument error text for `key` of `command`.
std::string argument_error(const std::string& command, const std::string& key,
                           const std::string& why);

}  // namespace qf
