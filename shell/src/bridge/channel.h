// Ordered message channels from the shell to one page.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "bridge/json.h"

namespace qf {

// Names a channel that a page created and passed as a command argument. Channel ids are only
// unique within one page load, so the page's load id is part of the reference.
struct ChannelRef {
  std::string window_label;
  std::string page_id;
  std::int64_t id = 0;
  bool operator==(const ChannelRef&) const = default;
};

// Delivers channel messages and events to the pages.
class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends `payload` to every listener of `event` in every window, in emission order.
  virtual Outcome emit_all(const std::string& event, const Json& payload) = 0;
  // Sends `payload` to listeners of `event` in the window labelled `label` only.
  virtual Outcome emit_to(const std::string& label, const std::string& event,
                          const Json& payload) = 0;
  // Sends the next message of a channel. Messages of one channel arrive in the order sent;
  // messages for a page that has gone away are dropped.
  virtual void send(const ChannelRef& channel, const Json& message) = 0;
  // Forgets what is kept about `channel` once the call that carried it has been answered; a
  // message sent afterwards starts it afresh.
  virtual void release(const ChannelRef&) {}
};

}  // namespace qf
