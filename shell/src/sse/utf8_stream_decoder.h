// Incremental UTF-8 decoding of a byte stream that arrives in arbitrary pieces.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qf::sse {

// Decodes UTF-8 piece by piece. A character whose bytes are split between two pieces is held back
// until its remaining bytes arrive, so the text never depends on where the pieces were cut. Each
// maximal invalid subsequence becomes one U+FFFD, the rule the WHATWG Encoding Standard (and so
// the browser's TextDecoder) uses; the page-side implementation therefore produces the same text.
class Utf8StreamDecoder {
 public:
  // Appends the text of `bytes` to `out`, holding back an incomplete trailing sequence.
  void decode(std::span<const std::uint8_t> bytes, std::string& out);
  // Ends the stream: a sequence still held back becomes one U+FFFD appended to `out`.
  void finish(std::string& out);
  // Whether bytes of an incomplete character are being held back.
  bool pending() const { return needed_ != 0; }

 private:
  void reset_sequence();

  // Bytes of the character being assembled, written out only once it is complete.
  std::uint8_t held_[4] = {};
  int held_count_ = 0;
  int needed_ = 0;
  std::uint8_t lower_ = 0x80;
  std::uint8_t upper_ = 0xBF;
};

// Decodes a complete byte string in one go (invalid sequences become U+FFFD).
std::string decode_utf8_lossy(std::span<const std::uint8_t> bytes);

}  // namespace qf::sse
