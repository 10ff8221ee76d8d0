#include "sse/utf8_stream_decoder.h"

namespace qf::sse {
namespace {

constexpr char REPLACEMENT[] = "\xEF\xBF\xBD";

}  // namespace

void Utf8StreamDecoder::reset_sequence() {
  held_count_ = 0;
  needed_ = 0;
  lower_ = 0x80;
  upper_ = 0xBF;
}

void Utf8StreamDecoder::decode(std::span<const std::uint8_t> bytes, std::string& out) {
  out.reserve(out.size() + bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    std::uint8_t byte = bytes[i];
    if (needed_ == 0) {
      if (byte < 0x80) {
        // Runs of ASCII are by far the common case in event streams; copy them in one step.
        std::size_t end = i + 1;
        while (end < n && bytes[end] < 0x80) ++end;
        out.append(reinterpret_cast<const char*>(bytes.data() + i), end - i);
        i = end;
        continue;
      }
      if (byte >= 0xC2 && byte <= 0xDF) {
        needed_ = 1;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // E0 and ED narrow the next byte's range to rule out overlong forms and surrogates.
        if (byte == 0xE0) lower_ = 0xA0;
        if (byte == 0xED) upper_ = 0x9F;
        needed_ = 2;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        // F0 and F4 rule out overlong forms and code points above U+10FFFF.
        if (byte == 0xF0) lower_ = 0x90;
        if (byte == 0xF4) upper_ = 0x8F;
        needed_ = 3;
      } else {
        out += REPLACEMENT;
        ++i;
        continue;
      }
      held_[0] = byte;
      held_count_ = 1;
      ++i;
      continue;
    }
    if (byte < lower_ || byte > upper_) {
      // The sequence so far is one invalid unit; the byte that broke it starts afresh.
      reset_sequence();
      out += REPLACEMENT;
      continue;
    }
    lower_ = 0x80;
    upper_ = 0xBF;
    held_[held_count_++] = byte;
    ++i;
    if (held_count_ == needed_ + 1) {
      out.append(reinterpret_cast<const char*>(held_), static_cast<std::size_t>(held_count_));
      reset_sequence();
    }
  }
}

void Utf8StreamDecoder::finish(std::string& out) {
  if (needed_ != 0) {
    reset_sequence();
    out += REPLACEMENT;
  }
}

std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes) {
  Utf8StreamDecoder decoder;
  std::string text;
  decoder.decode(bytes, text);
  decoder.finish(text);
  return text;
}

}  // namespace qf::sse
