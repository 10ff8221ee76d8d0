// The text of a sample report handed in as a file: plain text, Word (.docx and the older
// .doc) or PDF. Every failure is an Error whose detail says, for the user, why the file
// could not be read; the caller adds the file name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"

namespace qf {

struct ExtractSettings {
  std::string doc_converter = "catdoc";  // program that prints a .doc file's text
  int convert_timeout_ms = 10'000;       // the converter is killed after this long
  size_t max_text = 200'000;             // longest text a sample may yield, in bytes
};

enum class SampleFormat { Text, Docx, Pdf, Doc, Unsupported };

// The format of an uploaded file: the file name's extension says which formats are
// accepted; for those, the content's signature decides (a .doc that is really a .docx is
// read as one).
SampleFormat sample_format(std::string_view file_name, std::string_view data);

// The text of a file in one of the accepted formats, as UTF-8 with "\n" line ends.
Result<std::string> sample_text(std::string_view file_name, std::string_view data,
                                const ExtractSettings& settings);

// Plain text as UTF-8: a UTF-8 or UTF-16 byte-order mark is honoured; text that is not UTF-8
// is read as Windows-1252; bytes that text never holds (NUL) make it unreadable.
Result<std::string> decode_plain_text(std::string_view data);

// The paragraphs of a WordprocessingML body (word/document.xml), one line each; tabs and
// breaks inside a paragraph are kept.
Result<std::string> wordml_text(std::string_view xml);
// The text of a .docx file (a ZIP archive holding word/document.xml).
Result<std::string> docx_text(std::string_view data);
// The text of a PDF file, page by page.
Result<std::string> pdf_text(std::string_view data);
// The text of a Word 97-2003 .doc file, through the converter program.
Result<std::string> doc_text(std::string_view data, const ExtractSettings& settings);

// A child process run without a shell, with a time limit and a cap on what it prints.
struct ProcessOutput {
  int exit_code = -1;  // -1 when it ended through a signal
  std::string out;     // what it wrote to its standard output
};
// Errors: 503 when the program cannot be started, 504 when it runs past `timeout_ms` (it is
// killed, with any process it started), 413 when it prints more than `max_output` bytes.
Result<ProcessOutput> run_bounded(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env, int timeout_ms,
                                  size_t max_output);

}  // namespace qf
