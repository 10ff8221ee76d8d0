// Fuzzes the event-stream reader: UTF-8 decoding held across pieces, line splitting and the data
// line rule. The first bytes of the input choose where the body is cut; the reader must produce
// the same values however the body is cut, and every value must be valid JSON text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sse/event_stream.h"

namespace {

std::vector<std::string> read_all(std::span<const std::uint8_t> body,
                                  std::span<const std::uint8_t> cuts) {
  qf::sse::EventStreamReader reader;
  std::vector<std::string> values;
  auto collect = [&](qf::Json&& value) {
    // dump() throws on invalid UTF-8, which would mean the decoder let a bad byte through.
    values.push_back(value.dump());
  };
  std::size_t at = 0;
  std::size_t cut_index = 0;
  while (at < body.size()) {
    std::size_t size = cuts.empty() ? body.size() : 1 + cuts[cut_index++ % cuts.size()] % 64;
    if (size > body.size() - at) size = body.size() - at;
    reader.feed(body.subspan(at, size), collect);
    at += size;
  }
  reader.finish(collect);
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t cut_bytes = data[0] % 8;
  if (cut_bytes + 1 > size) cut_bytes = size - 1;
  std::span<const std::uint8_t> cuts(data + 1, cut_bytes);
  std::span<const std::uint8_t> body(data + 1 + cut_bytes, size - 1 - cut_bytes);
  // Where the cuts fall may change which piece sends a value, never the values or their order.
  if (read_all(body, {}) != read_all(body, cuts)) std::abort();
  return 0;
}
