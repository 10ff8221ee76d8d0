// PDF: the text of every page in reading order, read with poppler-cpp.
#include <cstdint>
#include <memory>

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include "extract/sample_text.h"

namespace qf {

namespace {

// A sample report has a page or a few; a document far longer is not one.
constexpr int kMaxPages = 200;

void ignore_poppler_message(const std::string&, void*) {}

}  // namespace

Result<std::string> pdf_text(std::string_view data) {
  // Poppler reports damaged files on stderr; the answer to the upload says it instead.
  poppler::set_debug_error_function(ignore_poppler_message, nullptr);
  const Error not_pdf{422, "could not be read as a PDF document"};
  if (data.size() > static_cast<size_t>(INT32_MAX)) return not_pdf;
  // The document reads from `data` in place; it does not outlive this call.
  std::unique_ptr<poppler::document> doc(
      poppler::document::load_from_raw_data(data.data(), static_cast<int>(data.size())));
  if (!doc) return not_pdf;
  if (doc->is_locked()) return Error{422, "is a password-protected PDF document"};
  if (doc->pages() > kMaxPages) {
    return Error{422, "has more than " + std::to_string(kMaxPages) +
                          " pages; a sample report is much shorter"};
  }
  std::string out;
  for (int i = 0; i < doc->pages(); ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    if (!page) continue;
    poppler::byte_array utf8 =
        page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout).to_utf8();
    for (char c : utf8) out.push_back(c == '\f' ? '\n' : c);
    if (!out.empty() && out.back() != '\n') out.push_back('\n');
  }
  if (out.find_first_not_of(" \t\r\n") == std::string::npos) {
    return Error{422,
                 "holds no text (a scanned PDF holds only images; paste the report's text "
                 "instead)"};
  }
  return out;
}

}  // namespace qf
