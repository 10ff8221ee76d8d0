/*
 * Reads typed values out of a command's JSON arguments and words the errors when they do not fit.
 * Each accessor goes through lookup, which requires an object that holds the key, and then checks
 * the JSON type and converts. Every failure is built by invalid into one text naming the command,
 * the key and the reason, with describe naming the value found. as_channel recognises channel
 * arguments, both for Args::channel and for channels_in, which collects the channels among the
 * top-level arguments.
 */
#include "bridge/args.h"

#include <cmath>
#include <limits>

namespace qf {
namespace {

// Only numbers are shown by value, e.g. 1.5 becomes "the number 1.5"; strings, arrays and objects
// are named by kind only.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::number_float:
      return "the number " + value.dump();
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "the integer " + value.dump();
    default:
      return "an unsupported value";
  }
}

}  // namespace

std::string argument_error(const std::string& command, const std::string& key,
                           const std::string& why) {
  // For example, key "id", command "open" and reason "expected a string, got null" give "invalid
  // args `id` for command `open`: expected a string, got null".
  return "invalid args `" + key + "` for command `" + command + "`: " + why;
}

// object_ is held by reference, so the Json passed in must outlive this Args.
Args::Args(std::string command, const Json& object, std::string window_label)
    : command_(std::move(command)), object_(object), window_label_(std::move(window_label)) {}

Error Args::invalid(const char* key, const std::string& why) const {
  return Error{argument_error(command_, key, why)};
}

Result<const Json*> Args::lookup(const char* key) const {
  // Null, an array or any other non-object fails every keyed accessor with the same reason.
  if (!object_.is_object()) return invalid(key, "the arguments are not a JSON object");
  auto it = object_.find(key);
  if (it == object_.end()) return invalid(key, "missing required key `" + std::string(key) + "`");
  return &*it;
}

Result<std::string> Args::string(const char* key) const {
  auto found = lookup(key);
  if (!found) return found.error();
  const Json& value = *found.value();
  if (!value.is_string()) return invalid(key, "expected a string, got " + describe(value));
  return value.get<std::string>();
}

Result<std::optional<std::string>> Args::nullable_string(const char* key) const {
  auto found = lookup(key);
  if (!found) return found.error();
  const Json& value = *found.value();
  // Null is tested before the string check, so null yields an empty optional, while a missing key
  // has already failed in lookup.
  if (value.is_null()) return std::optional<std::string>();
  if (!value.is_string()) return invalid(key, "expected a string or null, got " + describe(value));
  return std::optional<std::string>(value.get<std::string>());
}

Result<bool> Args::boolean(const char* key) const {
  auto found = lookup(key);
  if (!found) return found.error();
  const Json& value = *found.value();
  if (!value.is_boolean()) return invalid(key, "expected a boolean, got " + describe(value));
  return value.get<bool>();
}

Result<std::int32_t> Args::int32(const char* key) const {
  auto found = lookup(key);
  if (!found) return found.error();
  const Json& value = *found.value();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // An integer that arrives unsigned can only break the upper bound, e.g. 2147483648 is rejected.
  if (value.is_number_unsigned()) {
    auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(kMax)) {
      return invalid(key, "expected a 32-bit signed integer, got " + value.dump());
    }
    return static_cast<std::int32_t>(n);
  }
  // A signed integer is checked against both bounds before it is narrowed.
  if (value.is_number_integer()) {
    auto n = value.get<std::int64_t>();
    if (n < kMin || n > kMax) {
      return invalid(key, "expected a 32-bit signed integer, got " + value.dump());
    }
    return static_cast<std::int32_t>(n);
  }
  // A page sends every number as a double; a whole number in range is accepted as an integer.
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 3.0 is accepted as 3, while 3.5, NaN, infinities and 3e10 are rejected. The range test runs
    // before the cast, so the cast never sees an out-of-range double.
    if (std::isfinite(d) && std::trunc(d) == d && d >= kMin && d <= kMax) {
      return static_cast<std::int32_t>(d);
    }
    return invalid(key, "expected a 32-bit signed integer, got " + describe(value));
  }
  return invalid(key, "expected a 32-bit signed integer, got " + describe(value));
}

Result<double> Args::number(const char* key) const {
  auto found = lookup(key);
  if (!found) return found.error();
  const Json& value = *found.value();
  // Integers and floats alike are converted to double, so integers beyond 2^53 lose precision.
  if (!value.is_number()) return invalid(key, "expected a number, got " + describe(value));
  return value.get<double>();
}

Result<std::vector<std::string>> Args::string_array(const char* key) const {
  auto found = lookup(key);
  if (!found) return found.error();
  const Json& value = *found.value();
  if (!value.is_array())
    return invalid(key, "expected an array of strings, got " + describe(value));
  std::vector<std::string> items;
  items.reserve(value.size());
  // Fails at the first element that is not a string and names its index, e.g. ["a", 2] reports
  // element 1 as the integer 2.
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (!value[i].is_string()) {
      return invalid(key, "expected an array of strings, element " + std::to_string(i) + " is " +
                              describe(value[i]));
    }
    items.push_back(value[i].get<std::string>());
  }
  return items;
}

// Returns a copy; when the arguments are not an object, every key reads as null instead of
// failing.
Json Args::value_or_null(const char* key) const {
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(key);
  return it == object_.end() ? Json(nullptr) : *it;
}

namespace {

// A channel travels as {"__channel": <id>, "page": "<load id>"}.
std::optional<ChannelRef> as_channel(const Json& value, const std::string& window_label) {
  if (!value.is_object()) return std::nullopt;
  auto id = value.find("__channel");
  auto page = value.find("page");
  // Both fields must be present, with an integer id and a string page; a float id such as 3.0 does
  // not make a channel.
  if (id == value.end() || !id->is_number_integer() || page == value.end() || !page->is_string()) {
    return std::nullopt;
  }
  // The window label is the calling window's and is never read from the value itself.
  return ChannelRef{window_label, page->get<std::string>(), id->get<std::int64_t>()};
}

}  // namespace

Result<ChannelRef> Args::channel(const char* key) const {
  auto found = lookup(key);
  if (!found) return found.error();
  auto channel = as_channel(*found.value(), window_label_);
  // describe reports the value as found, e.g. "expected a channel, got an object" when a field is
  // missing.
  if (!channel) return invalid(key, "expected a channel, got " + describe(*found.value()));
  return std::move(*channel);
}

std::vector<ChannelRef> channels_in(const Json& args, const std::string& window_label) {
  std::vector<ChannelRef> channels;
  // Only top-level argument values are examined; a channel nested inside an array or a deeper
  // object is not collected.
  if (!args.is_object()) return channels;
  for (const auto& [key, value] : args.items()) {
    if (auto channel = as_channel(value, window_label)) channels.push_back(std::move(*channel));
  }
  return channels;
}

}  // namespace qf
