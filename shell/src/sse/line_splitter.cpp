#include "sse/line_splitter.h"

namespace qf::sse {

void LineSplitter::append(std::string_view text) {
  if (start_ > 0) {
    // Drop the lines already handed out. What moves is only the incomplete last line, and once
    // moved it sits at the front, so a later append moves nothing until another line completes.
    buffer_.erase(0, start_);
    scan_ -= start_;
    start_ = 0;
  }
  buffer_.append(text);
}

bool LineSplitter::next_line(std::string_view& line) {
  std::size_t feed = buffer_.find('\n', scan_);
  if (feed == std::string::npos) {
    scan_ = buffer_.size();
    return false;
  }
  line = std::string_view(buffer_).substr(start_, feed - start_);
  start_ = feed + 1;
  scan_ = start_;
  return true;
}

std::string LineSplitter::take_rest() {
  std::string rest = buffer_.substr(start_);
  buffer_.clear();
  start_ = 0;
  scan_ = 0;
  return rest;
}

}  // namespace qf::sse
