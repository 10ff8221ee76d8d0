// UTC time stamps in the service's one text form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qf {

// Milliseconds since the Unix epoch, from the system clock.
int64_t now_ms();
int64_t now_seconds();

// "2024-05-01T10:00:00.123Z": sortable as text, read as UTC by every client.
std::string iso_utc_ms(int64_t epoch_ms);

// Parses the stored form (and the forms without fraction or zone) back to milliseconds.
std::optional<int64_t> parse_iso_utc_ms(const std::string& text);

// Days since the epoch of a UTC time, for day buckets.
int64_t utc_day(int64_t epoch_ms);

}  // namespace qf
