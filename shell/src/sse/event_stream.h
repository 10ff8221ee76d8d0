// Turns the bytes of an event-stream body into the values of its data lines, in line order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "bridge/json.h"
#include "sse/line_splitter.h"
#include "sse/utf8_stream_decoder.h"

namespace qf::sse {

// Receives the value of each data line as soon as its line feed has arrived.
using ValueHandler = std::function<void(Json&&)>;

class EventStreamReader {
 public:
  // Decodes `chunk`, appends it to the incomplete last line and handles every line it completes.
  // Returns the number of values handed to `on_value`.
  std::size_t feed(std::span<const std::uint8_t> chunk, const ValueHandler& on_value);
  // Ends the body: bytes still held back by the decoder become U+FFFD, and what is left (a last
  // line without a line feed) is handled. Returns the number of values handed to `on_value`.
  std::size_t finish(const ValueHandler& on_value);

 private:
  std::size_t handle_complete_lines(const ValueHandler& on_value);

  Utf8StreamDecoder decoder_;
  LineSplitter lines_;
  std::string decoded_;
};

}  // namespace qf::sse
