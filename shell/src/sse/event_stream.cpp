#include "sse/event_stream.h"

#include "sse/data_line.h"

namespace qf::sse {

std::size_t EventStreamReader::feed(std::span<const std::uint8_t> chunk,
                                    const ValueHandler& on_value) {
  decoded_.clear();
  decoder_.decode(chunk, decoded_);
  lines_.append(decoded_);
  return handle_complete_lines(on_value);
}

std::size_t EventStreamReader::finish(const ValueHandler& on_value) {
  decoded_.clear();
  decoder_.finish(decoded_);
  lines_.append(decoded_);
  // Lines are cut as they complete, so only the last line, without a line feed, can be left.
  std::size_t sent = handle_complete_lines(on_value);
  std::string rest = lines_.take_rest();
  if (auto value = parse_data_line(rest)) {
    on_value(std::move(*value));
    ++sent;
  }
  return sent;
}

std::size_t EventStreamReader::handle_complete_lines(const ValueHandler& on_value) {
  std::size_t sent = 0;
  std::string_view line;
  while (lines_.next_line(line)) {
    if (auto value = parse_data_line(line)) {
      on_value(std::move(*value));
      ++sent;
    }
  }
  return sent;
}

}  // namespace qf::sse
