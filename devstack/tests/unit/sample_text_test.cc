/*
 * Tests the steps that turn an uploaded sample report into text. decode_plain_text handles saved
 * encodings, and sample_format picks a reader from the extension plus leading bytes. wordml_text
 * flattens Word XML, docx_text reads it out of a zip, and pdf_text refuses non-PDFs. run_bounded
 * runs external programs under limits, and doc_text is tried with an absent converter. Bad input
 * is expected back as a 422 error, while run_bounded's limits map to their own statuses.
 */
#include "extract/sample_text.h"

#include <zip.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(DecodePlainText, EncodingsAUserMayHaveSaved) {
  // Raw bytes as a user might have saved them, and the UTF-8 text expected back.
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  // The std::string constructors with an explicit length keep embedded NUL bytes, which a plain C
  // string would cut short.
  const Case cases[] = {
      {"UTF-8 as it is", "FINDINGS\nLiver 14 cm \xC2\xB1 1", "FINDINGS\nLiver 14 cm \xC2\xB1 1"},
      {"UTF-8 mark dropped", "\xEF\xBB\xBFHISTORY", "HISTORY"},
      {"UTF-16 LE with a pair", std::string("\xFF\xFEI\0\n\0=\xD8\x00\xDE", 10),
       "I\n\xF0\x9F\x98\x80"},
      {"UTF-16 BE", std::string("\xFE\xFF\0O\0K", 6), "OK"},
      {"Windows-1252", "\x93mild\x94 \x96 caf\xE9",
       "\xE2\x80\x9Cmild\xE2\x80\x9D \xE2\x80\x93 caf\xC3\xA9"},
  };
  for (const auto& c : cases) {
    auto text = decode_plain_text(c.bytes);
    ASSERT_TRUE(text.ok()) << c.name << ": " << text.error().detail;
    EXPECT_EQ(*text, c.text) << c.name;
  }
}

TEST(DecodePlainText, BinaryAndBrokenTextIsRefused) {
  // Each case, as its name says, is either binary data or text whose bytes cannot be decoded
  // consistently; all must be a 422.
  const std::pair<const char*, std::string> cases[] = {
      {"NUL bytes", std::string("PK\0\0binary", 10)},
      {"odd UTF-16", std::string("\xFF\xFEI\0\n", 5)},
      {"lone surrogate", std::string("\xFF\xFE\x00\xDCI\0", 6)},
      {"UTF-8 mark, Latin-1 text",
       "\xEF\xBB\xBF"
       "caf\xE9"},
      {"byte unused by Windows-1252", "a\x81z"},
  };
  for (const auto& [name, bytes] : cases) {
    auto text = decode_plain_text(bytes);
    ASSERT_FALSE(text.ok()) << name;
    EXPECT_EQ(text.error().status, 422) << name;
  }
}

TEST(SampleFormat, ExtensionAdmitsAndSignatureDecides) {
  // Leading bytes for each container kind; the text value starts with none of them.
  const std::string zip = "PK\x03\x04rest", ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest",
                    pdf = "%PDF-1.4", text = "FINDINGS";
  struct Case {
    const char* file;
    std::string data;
    SampleFormat format;
  };
  // The extension decides whether a file is admitted, and the leading bytes then pick the reader.
  // A zip under ".doc" is read as Docx, while ".pdf" stays Pdf even with text inside. Unknown
  // extensions, no extension and a bare ".txt" are Unsupported, and ".DOCX" shows the extension is
  // compared without regard to case.
  const Case cases[] = {
      {"report.txt", text, SampleFormat::Text},      {"Report.DOCX", zip, SampleFormat::Docx},
      {"renamed.doc", zip, SampleFormat::Docx},  // a .docx saved under the old extension
      {"old.doc", ole, SampleFormat::Doc},           {"scan.pdf", pdf, SampleFormat::Pdf},
      {"fake.pdf", text, SampleFormat::Pdf},  // the PDF reader refuses it
      {"image.png", pdf, SampleFormat::Unsupported}, {"notes", text, SampleFormat::Unsupported},
      {".txt", text, SampleFormat::Unsupported},
  };
  for (const auto& c : cases) EXPECT_EQ(sample_format(c.file, c.data), c.format) << c.file;
}

// Wraps body in a minimal document element declaring the w and mc namespaces.
std::string word_document(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
         body + "</w:body></w:document>";
}

TEST(WordmlText, ParagraphsTablesTabsAndBreaks) {
  // Runs within a paragraph are joined, and each paragraph ends in a newline. Tab and break become
  // a tab and a newline, while deleted text and field instructions are dropped. The paragraph
  // holding only those still leaves an empty line. Each table cell paragraph becomes its own line,
  // entities are decoded, and AlternateContent is read once.
  std::string xml = word_document(
      "<w:p><w:r><w:t>CT </w:t></w:r><w:r><w:t>CHEST</w:t></w:r></w:p>"
      "<w:p><w:r><w:t>FINDINGS:</w:t><w:tab/><w:t>Clear lungs.</w:t><w:br/><w:t>No effusion."
      "</w:t></w:r></w:p>"
      "<w:p><w:r><w:delText>deleted words</w:delText><w:instrText>PAGE</w:instrText></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>IMPRESSION</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p><w:r><w:t>Normal &amp; stable</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><mc:AlternateContent><mc:Choice><w:t>Shown once</w:t></mc:Choice>"
      "<mc:Fallback><w:t>Shown once</w:t></mc:Fallback></mc:AlternateContent></w:r></w:p>");
  auto text = wordml_text(xml);
  ASSERT_TRUE(text.ok()) << text.error().detail;
  EXPECT_EQ(*text,
            "CT CHEST\nFINDINGS:\tClear lungs.\nNo effusion.\n\nIMPRESSION\nNormal & stable\n"
            "Shown once\n");
}

TEST(WordmlText, RefusesBrokenXmlAndLeavesEntitiesUnread) {
  // Unclosed markup and a document whose root is not Word's must both be refused.
  EXPECT_FALSE(wordml_text("<w:document><w:p>").ok());
  EXPECT_FALSE(wordml_text("<html><body>FINDINGS</body></html>").ok());
  // An external entity must never pull a local file into the template.
  std::string body = word_document("<w:p><w:r><w:t>A&x;B</w:t></w:r></w:p>");
  // Keeps the body but swaps in a DOCTYPE that declares x as an external entity; "AB\n" shows the
  // reference is dropped rather than expanded.
  std::string xml =
      "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>" +
      body.substr(body.find("?>") + 2);
  auto text = wordml_text(xml);
  ASSERT_TRUE(text.ok()) << text.error().detail;
  EXPECT_EQ(*text, "AB\n");
}

// A .docx written with libzip into a temporary file and read back as the upload's bytes.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  // mkstemp fills in the X's and creates the file; it is closed at once because libzip reopens it
  // by path, and ZIP_TRUNCATE discards the empty file.
  char path[] = "/tmp/qf-docx-test-XXXXXX";
  int fd = mkstemp(path);
  close(fd);
  int error = 0;
  zip_t* archive = zip_open(path, ZIP_CREATE | ZIP_TRUNCATE, &error);
  for (const auto& [name, data] : entries) {
    // With freep 0 libzip does not own the buffer and reads it at zip_close, so entries must
    // outlive that call.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    // ZIP_FL_OVERWRITE lets a later entry with the same name replace an earlier one.
    zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
  }
  zip_close(archive);
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // The temporary file is removed once its bytes are in memory.
  std::remove(path);
  return bytes.str();
}

TEST(DocxText, ReadsTheBodyAndRefusesWhatIsNotADocument) {
  // A zip with word/document.xml yields its body text; one without it must name "no document
  // body", and a zip signature followed by junk is refused.
  auto text = docx_text(
      zip_of({{"[Content_Types].xml", "<Types/>"},
              {"word/document.xml", word_document("<w:p><w:r><w:t>HISTORY</w:t></w:r></w:p>")}}));
  ASSERT_TRUE(text.ok()) << text.error().detail;
  EXPECT_EQ(*text, "HISTORY\n");

  auto no_body = docx_text(zip_of({{"word/styles.xml", "<styles/>"}}));
  ASSERT_FALSE(no_body.ok());
  EXPECT_NE(no_body.error().detail.find("no document body"), std::string::npos);
  EXPECT_FALSE(docx_text("PK\x03\x04 but cut short").ok());
}

TEST(DocxText, StopsAtABodyThatExpandsPastTheLimit) {
  // 40 MiB of one letter compresses to a few dozen KiB: the upload limit alone does not help.
  std::string huge =
      word_document("<w:p><w:r><w:t>" + std::string(40u << 20, 'A') + "</w:t></w:r></w:p>");
  auto text = docx_text(zip_of({{"word/document.xml", huge}}));
  ASSERT_FALSE(text.ok());
  EXPECT_NE(text.error().detail.find("too large"), std::string::npos);
}

TEST(PdfText, RefusesWhatIsNotAPdf) {
  // A bare PDF header with no real content and plain text must both come back as 422.
  for (std::string bytes : {std::string("%PDF-1.4\nnot really"), std::string("FINDINGS")}) {
    auto text = pdf_text(bytes);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().status, 422);
  }
}

TEST(RunBounded, OutputExitCodeAndLimits) {
  // The only environment variable handed to the child.
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  auto echo = run_bounded({"printf", "%s|%s", "a b", "$HOME;`x`"}, env, 5000, 1000);
  ASSERT_TRUE(echo.ok()) << echo.error().detail;
  // Quotes, dollar signs and backticks reach printf unchanged, which is only true without a shell.
  EXPECT_EQ(echo->out, "a b|$HOME;`x`");  // no shell: arguments arrive as written
  EXPECT_EQ(echo->exit_code, 0);

  // A non-zero exit is a successful run carrying exit code 1, not an error.
  auto failed = run_bounded({"false"}, env, 5000, 1000);
  ASSERT_TRUE(failed.ok());
  EXPECT_EQ(failed->exit_code, 1);

  const std::pair<std::vector<std::string>, int> errors[] = {
      {{"sleep", "30"}, 504},                     // killed at the time limit
      {{"sh", "-c", "exec >&-; sleep 30"}, 504},  // closed its output, still running
      {{"yes"}, 413},                             // prints without end
      {{"/nonexistent/converter"}, 503},
  };
  for (const auto& [argv, status] : errors) {
    // Uses 300 in place of the 5000 above, so both sleeps are expected to be cut off with 504.
    auto run = run_bounded(argv, env, 300, 1000);
    ASSERT_FALSE(run.ok()) << argv[0];
    EXPECT_EQ(run.error().status, status) << argv[0] << ": " << run.error().detail;
  }
}

TEST(DocText, ConverterMissingIsARefusalNotAFailure) {
  // With doc_converter pointing at a missing path, doc_text must return a 422 mentioning "not
  // installed", unlike run_bounded's 503 for a missing program.
  ExtractSettings settings;
  settings.doc_converter = "/nonexistent/catdoc";
  auto text = doc_text("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", settings);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().status, 422);
  EXPECT_NE(text.error().detail.find("not installed"), std::string::npos);
}

}  // namespace
}  // namespace qf
