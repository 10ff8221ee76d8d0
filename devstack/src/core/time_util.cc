/*
 * Reads the system clock and converts epoch milliseconds to and from the fixed
 * "YYYY-MM-DDTHH:MM:SS.mmmZ" text, and numbers UTC days. gmtime_r and timegm keep both directions
 * in UTC whatever the process's local zone is.
 */
#include "core/time_util.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace qf {

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t now_seconds() {
  return now_ms() / 1000;
}

std::string iso_utc_ms(int64_t epoch_ms) {
  time_t seconds = static_cast<time_t>(epoch_ms / 1000);
  int millis = static_cast<int>(epoch_ms % 1000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buffer;
}

std::optional<int64_t> parse_iso_utc_ms(const std::string& text) {
  int year, month, day, hour, minute, second;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &day, &hour, &minute,
                  &second) != 6) {
    return std::nullopt;
  }
  int millis = 0;
  // The fraction is read only when index 19, just after the seconds, holds a '.'. Otherwise the
  // milliseconds stay 0.
  if (text.size() > 20 && text[19] == '.') {
    std::sscanf(text.c_str() + 20, "%3d", &millis);
  }
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<int64_t>(timegm(&tm)) * 1000 + millis;
}

int64_t utc_day(int64_t epoch_ms) {
  int64_t day_ms = 86'400'000;
  // This is floor division for negative times, so -1 ms falls on day -1 rather than day 0.
  return epoch_ms >= 0 ? epoch_ms / day_ms : -((-epoch_ms + day_ms - 1) / day_ms);
}

}  // namespace qf
