// Cuts decoded stream text into lines at line feeds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qf::sse {

// Holds only the incomplete last line. Appending and cutting are linear in the text received:
// the search for the next line feed resumes where the previous one stopped, and consumed lines
// are dropped from the front in one move per append, so a long line that arrives in many tiny
// pieces is never scanned or copied again from its start.
class LineSplitter {
 public:
  // Adds received text.
  void append(std::string_view text);
  // Cuts the next complete line (without its line feed) into `line`. The view stays valid until
  // the next call to append(), next_line() or take_rest(). Returns false when no complete line
  // is left.
  bool next_line(std::string_view& line);
  // Removes and returns the incomplete last line (text after the last line feed).
  std::string take_rest();
  // Bytes held for lines not yet complete.
  std::size_t buffered() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  // Start of the first line not yet handed out.
  std::size_t start_ = 0;
  // Where the search for the next line feed resumes; everything before it has been scanned.
  std::size_t scan_ = 0;
};

}  // namespace qf::sse
