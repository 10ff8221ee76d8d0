// Checks and measures on 16 kHz mono signed 16-bit little-endian audio frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qf::speech {

inline constexpr int SAMPLE_RATE = 16000;
inline constexpr size_t BYTES_PER_SAMPLE = 2;

// Empty when the frame can be read as audio; otherwise why it cannot.
std::optional<std::string> frame_problem(size_t bytes, size_t max_bytes);

// How much audio a frame of this many bytes holds, in milliseconds (fractions kept).
double frame_ms(size_t bytes);

// The frame's RMS level in dB relative to full scale; -inf (a very low number) for digital
// silence. Reads little-endian samples whatever the host's byte order.
double level_dbfs(const uint8_t* data, size_t bytes);

}  // namespace qf::speech
