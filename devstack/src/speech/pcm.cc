/*
 * Checks and measures raw 16-bit PCM frames. frame_problem rejects frames that cannot be read as
 * samples, frame_ms turns a byte count into audio time at 16 kHz, and level_dbfs gives the RMS
 * level that the speech threshold is compared against.
 */
#include "speech/pcm.h"

#include <cmath>
#include <limits>

namespace qf::speech {

std::optional<std::string> frame_problem(size_t bytes, size_t max_bytes) {
  if (bytes == 0) return "empty audio frame";
  // Checked before the size limit, so an oversized frame of odd length is reported as odd.
  if (bytes % BYTES_PER_SAMPLE != 0) return "audio frame of odd length (16-bit samples expected)";
  if (bytes > max_bytes) {
    return "audio frame of " + std::to_string(bytes) + " bytes is larger than " +
           std::to_string(max_bytes);
  }
  return std::nullopt;
}

double frame_ms(size_t bytes) {
  // For example, 3200 bytes are 1600 samples, which is 100 ms.
  return static_cast<double>(bytes / BYTES_PER_SAMPLE) * 1000.0 / SAMPLE_RATE;
}

double level_dbfs(const uint8_t* data, size_t bytes) {
  size_t samples = bytes / BYTES_PER_SAMPLE;
  if (samples == 0) return -std::numeric_limits<double>::infinity();
  double sum = 0;
  for (size_t i = 0; i < samples; ++i) {
    auto value = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i]) |
                                      static_cast<uint16_t>(data[2 * i + 1]) << 8);
    sum += static_cast<double>(value) * value;
  }
  double rms = std::sqrt(sum / static_cast<double>(samples));
  if (rms <= 0) return -std::numeric_limits<double>::infinity();
  // An RMS of 328 gives about -40 dBFS; a constant full-scale signal gives about 0 dBFS.
  return 20.0 * std::log10(rms / 32768.0);
}

}  // namespace qf::speech
