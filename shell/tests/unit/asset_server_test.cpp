/*
 * Tests for the embedded asset server and its helpers. A fixture gzips four small files into an
 * EmbeddedAsset table, and serve_asset is checked on it for routing, content types, 404 answers
 * and which responses carry the policy header. Other tests check content_type_for by extension,
 * that gunzip round-trips data and refuses damaged input, and that every entry of the table built
 * into the binary inflates to its recorded size.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "assets/asset_server.h"

namespace qf {
namespace {

// windowBits 15 + 16 makes zlib write a gzip header and trailer rather than a raw zlib stream. A
// single deflate call with Z_FINISH then compresses all the input at once.
std::vector<unsigned char> gzip(const std::string& text) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  // deflateBound plus a margin leaves room for the gzip header, so the single call never runs out
  // of output space; the vector is then cut to total_out.
  std::vector<unsigned char> out(deflateBound(&stream, text.size()) + 64);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

constexpr const char* kCsp = "default-src 'self';";

class AssetServerTest : public ::testing::Test {
 protected:
  // The table is built only after every add, because its entries point into paths_ and packed_,
  // and those vectors may reallocate while they grow.
  AssetServerTest() {
    add("/index.html", "<!doctype html><div id=\"root\"></div>");
    add("/assets/index-abc.js", "console.log('hi');");
    add("/assets/index-abc.css", "body{margin:0}");
    add("/assets/icon.svg", "<svg/>");
    for (std::size_t i = 0; i < packed_.size(); ++i) {
      // Each entry holds the path, the compressed bytes and their size, and the uncompressed size.
      table_.push_back({paths_[i].c_str(), packed_[i].data(), packed_[i].size(), texts_[i].size()});
    }
  }
  void add(std::string path, std::string text) {
    paths_.push_back(std::move(path));
    packed_.push_back(gzip(text));
    texts_.push_back(std::move(text));
  }

  // These own the storage that table_ points into, so they must not change after the constructor.
  std::vector<std::string> paths_, texts_;
  std::vector<std::vector<unsigned char>> packed_;
  std::vector<EmbeddedAsset> table_;
};

// Paths that name no asset, such as "", "index.html", "/floater" and "/reports/42?tab=validation",
// get index.html. An asset path still matches with a query and fragment after it. Missing assets
// and "/favicon.ico" get a plain-text 404 naming the request, and "/assets/../index.html" is not
// resolved to the page.
TEST_F(AssetServerTest, ServesFilesRoutesAndMissingFiles) {
  struct Case {
    std::string request;
    int status;
    std::string content_type;
    std::string body;
  };
  const Case cases[] = {
      {"/", 200, "text/html; charset=utf-8", texts_[0]},
      {"", 200, "text/html; charset=utf-8", texts_[0]},
      {"index.html", 200, "text/html; charset=utf-8", texts_[0]},
      {"/floater", 200, "text/html; charset=utf-8", texts_[0]},
      {"/reports/42?tab=validation", 200, "text/html; charset=utf-8", texts_[0]},
      {"/assets/index-abc.js", 200, "text/javascript; charset=utf-8", texts_[1]},
      {"/assets/index-abc.js?v=2#x", 200, "text/javascript; charset=utf-8", texts_[1]},
      {"/assets/index-abc.css", 200, "text/css; charset=utf-8", texts_[2]},
      {"/assets/icon.svg", 200, "image/svg+xml", texts_[3]},
      {"/assets/missing.js", 404, "text/plain; charset=utf-8", "Not found: /assets/missing.js"},
      {"/favicon.ico", 404, "text/plain; charset=utf-8", "Not found: /favicon.ico"},
      {"/assets/../index.html", 404, "text/plain; charset=utf-8",
       "Not found: /assets/../index.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    AssetResponse response = serve_asset(table_, c.request, kCsp);
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.content_type, c.content_type);
    EXPECT_EQ(response.body, c.body);
  }
}

// Only responses that serve index.html carry the policy header, the root and a route alike; a
// script does not. The lambda returns "" when the header is absent.
TEST_F(AssetServerTest, OnlyDocumentsCarryThePolicyHeader) {
  auto header = [](const AssetResponse& r) -> std::string {
    for (const auto& [name, value] : r.headers) {
      if (name == "Content-Security-Policy") return value;
    }
    return "";
  };
  EXPECT_EQ(header(serve_asset(table_, "/", kCsp)), kCsp);
  EXPECT_EQ(header(serve_asset(table_, "/floater", kCsp)), kCsp);
  EXPECT_EQ(header(serve_asset(table_, "/assets/index-abc.js", kCsp)), "");
}

// Extensions match without regard to case (".HTML", ".PNG"). A name with no extension, a name that
// starts with a dot, and a dot that appears only in a directory name all fall back to
// application/octet-stream.
TEST(ContentTypeTest, ByExtensionCaseInsensitive) {
  struct Case {
    const char* path;
    const char* type;
  };
  const Case cases[] = {{"a.HTML", "text/html; charset=utf-8"},
                        {"a.mjs", "text/javascript; charset=utf-8"},
                        {"font.woff2", "font/woff2"},
                        {"x.wasm", "application/wasm"},
                        {"img.PNG", "image/png"},
                        {"noext", "application/octet-stream"},
                        {".hidden", "application/octet-stream"},
                        {"dir.d/file", "application/octet-stream"}};
  for (const Case& c : cases) EXPECT_EQ(content_type_for(c.path), c.type) << c.path;
}

// The text is 100000 'x' with every seventh byte replaced by a letter that depends on its index,
// so it still compresses but is not uniform. Cutting the data in half drops the gzip trailer, a
// flipped middle byte damages the stream, and two bytes are too short for a gzip header.
TEST(GunzipTest, RoundTripsAndRejectsDamagedData) {
  std::string text(100000, 'x');
  for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  auto packed = gzip(text);
  EXPECT_EQ(gunzip(packed).value(), text);

  auto truncated = packed;
  truncated.resize(truncated.size() / 2);
  EXPECT_FALSE(gunzip(truncated).ok());
  auto corrupt = packed;
  corrupt[corrupt.size() / 2] ^= 0xff;
  EXPECT_FALSE(gunzip(corrupt).ok());
  EXPECT_FALSE(gunzip(std::vector<unsigned char>{'n', 'o'}).ok());
}

// Runs on the table linked into the binary rather than on the fixture. It also requires
// "/index.html", the page that the tests above show being served for routes.
TEST(EmbeddedUiTest, EveryBuiltFileInflatesToItsOriginalSize) {
  auto assets = embedded_assets();
  ASSERT_FALSE(assets.empty());
  bool has_entry = false;
  for (const EmbeddedAsset& asset : assets) {
    SCOPED_TRACE(asset.path);
    auto body = gunzip(std::span(asset.data, asset.size));
    ASSERT_TRUE(body.ok());
    EXPECT_EQ(body.value().size(), asset.original_size);
    has_entry = has_entry || std::string(asset.path) == "/index.html";
  }
  EXPECT_TRUE(has_entry);
}

}  // namespace
}  // namespace qf
