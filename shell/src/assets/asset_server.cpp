/*
 * Turns a web view's request path into a response built from the table of gzip-compressed files.
 * serve_asset strips the query and fragment and maps the root to the entry document. It rejects
 * any ".." segment and looks the path up with find, falling back to the entry document for routes
 * that have no extension. The file found is inflated by gunzip and given a content type by
 * content_type_for. HTML also carries the given Content-Security-Policy, and every successful
 * answer is marked no-cache.
 */
#include "assets/asset_server.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace qf {
namespace {

constexpr std::string_view kEntryDocument = "/index.html";

// Takes the text after the last dot of the last segment: "/x.tar.gz" gives "gz". "/a.b/c" has
// none, and neither does a segment whose only dot opens it, as in ".env".
std::string_view extension_of(std::string_view path) {
  auto slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return last.substr(dot + 1);
}

// Compares exactly and case-sensitively with each table path in order; the first match wins.
const EmbeddedAsset* find(std::span<const EmbeddedAsset> table, std::string_view path) {
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const EmbeddedAsset& a) { return path == a.path; });
  return it == table.end() ? nullptr : &*it;
}

AssetResponse not_found(std::string_view path) {
  AssetResponse response;
  response.status = 404;
  response.content_type = "text/plain; charset=utf-8";
  response.body = "Not found: " + std::string(path);
  return response;
}

}  // namespace

std::string content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes = {{
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"map", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"ttf", "font/ttf"},
      {"wasm", "application/wasm"},
      {"txt", "text/plain; charset=utf-8"},
      {"mp3", "audio/mpeg"},
      {"wav", "audio/wav"},
  }};
  // Lower-cased so "LOGO.PNG" still maps to image/png; an empty or unlisted extension falls
  // through to application/octet-stream.
  std::string ext(extension_of(path));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  for (const auto& [known, type] : kTypes) {
    if (ext == known) return std::string(type);
  }
  return "application/octet-stream";
}

Result<std::string> gunzip(std::span<const unsigned char> data) {
  z_stream stream{};
  // Window bits 15 + 16 make zlib expect a gzip header and trailer rather than a bare zlib stream.
  if (inflateInit2(&stream, 15 + 16) != Z_OK) return Error{"cannot start inflating"};
  std::string out;
  std::array<char, 64 * 1024> chunk;
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  int status = Z_OK;
  // Each round fills at most one 64 KiB chunk and appends only the bytes written, chunk.size()
  // minus avail_out.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_out = static_cast<uInt>(chunk.size());
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) break;
    out.append(chunk.data(), chunk.size() - stream.avail_out);
    // All input is consumed yet the stream has not ended and output room is left, so the data is
    // cut short; status stays Z_OK and is reported as corrupt below.
    if (status == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) break;
  }
  // Frees zlib's state on every path once the init has succeeded.
  inflateEnd(&stream);
  if (status != Z_STREAM_END) return Error{"corrupt compressed asset"};
  return out;
}

AssetResponse serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path,
                          const std::string& csp) {
  // Cuts at the first '?' or '#', so "/app.js?v=2" looks up "/app.js".
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.empty() || path == "/") path = kEntryDocument;
  std::string normalized;
  if (path.front() != '/') normalized += '/';
  normalized += path;
  // Any ".." segment gives 404 before the lookup, so "/a/../b" is never resolved.
  if (normalized.find("/../") != std::string::npos || normalized.ends_with("/..")) {
    return not_found(path);
  }

  const EmbeddedAsset* asset = find(table, normalized);
  // A missing path without an extension, such as "/floater", is a route and gets the entry
  // document, while "/missing.js" stays 404.
  if (!asset && extension_of(normalized).empty()) asset = find(table, kEntryDocument);
  if (!asset) return not_found(path);

  auto body = gunzip(std::span(asset->data, asset->size));
  if (!body) {
    AssetResponse failure;
    failure.status = 500;
    failure.content_type = "text/plain; charset=utf-8";
    failure.body = body.error().message;
    return failure;
  }
  AssetResponse response;
  // The type comes from the table path, not the request, so a route answered with the entry
  // document is served as HTML and gets the policy below.
  response.content_type = content_type_for(asset->path);
  response.body = std::move(body.value());
  if (response.content_type.starts_with("text/html")) {
    response.headers.emplace_back("Content-Security-Policy", csp);
  }
  response.headers.emplace_back("Cache-Control", "no-cache");
  return response;
}

}  // namespace qf
