// .docx: the body's paragraphs from word/document.xml, read with libzip and libxml2.
#include <zip.h>

#include <cstring>
#include <memory>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "extract/sample_text.h"

namespace qf {

namespace {

constexpr const char* kWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kMarkupCompatibilityNs =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";
// word/document.xml of a long report is a few hundred KiB; far more is not a sample report
// (or is an archive built to expand without end).
constexpr zip_uint64_t kMaxDocumentXml = 32u << 20;

bool is(const xmlNode* node, const char* ns, const char* name) {
  return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
         std::strcmp(reinterpret_cast<const char*>(node->ns->href), ns) == 0 &&
         std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

void collect(const xmlNode* node, std::string& out) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    // Alternate content offers the same text twice (a new form and a fallback for old readers).
    if (is(node, kMarkupCompatibilityNs, "Fallback")) continue;
    if (is(node, kWordNs, "t")) {
      std::unique_ptr<xmlChar, decltype(xmlFree)> text(xmlNodeGetContent(node), xmlFree);
      if (text) out += reinterpret_cast<const char*>(text.get());
      continue;
    }
    if (is(node, kWordNs, "tab")) {
      out.push_back('\t');
    } else if (is(node, kWordNs, "br") || is(node, kWordNs, "cr")) {
      out.push_back('\n');
    } else if (is(node, kWordNs, "noBreakHyphen")) {
      out.push_back('-');
    }
    collect(node->children, out);
    if (is(node, kWordNs, "p")) out.push_back('\n');
  }
}

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct XmlDocFree {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

Result<std::string> wordml_text(std::string_view xml) {
  // No network and no entity substitution: the document is outside input.
  std::unique_ptr<xmlDoc, XmlDocFree> doc(
      xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "document.xml", nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc) return Error{422, "could not be read as a Word document: its text is not valid XML"};
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (!root || !is(root, kWordNs, "document")) {
    return Error{422, "could not be read as a Word document: it holds no Word text"};
  }
  std::string out;
  collect(root->children, out);
  return out;
}

Result<std::string> docx_text(std::string_view data) {
  const Error not_docx{422, "could not be read as a Word document (.docx)"};
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &error);
  if (!source) return not_docx;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY, &error));
  zip_error_fini(&error);
  if (!archive) {
    zip_source_free(source);
    return not_docx;
  }
  const char* entry = "word/document.xml";
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(archive.get(), entry, 0, &stat) != 0) {
    return Error{422, "could not be read as a Word document (.docx): it has no document body"};
  }
  const Error too_large{422, "is too large: its document body expands beyond 32 MiB"};
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > kMaxDocumentXml) return too_large;
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen(archive.get(), entry, 0));
  if (!file) return not_docx;
  // The declared size is not trusted: reading stops at the limit whatever the header says.
  std::string xml;
  char buffer[64 * 1024];
  while (true) {
    zip_int64_t n = zip_fread(file.get(), buffer, sizeof buffer);
    if (n < 0) return not_docx;
    if (n == 0) break;
    xml.append(buffer, static_cast<size_t>(n));
    if (xml.size() > kMaxDocumentXml) return too_large;
  }
  return wordml_text(xml);
}

}  // namespace qf
