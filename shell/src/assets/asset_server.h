// Answers the web views' requests for the embedded UI.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_table.h"
#include "base/result.h"

namespace qf {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The content type for a file name, from its extension.
std::string content_type_for(std::string_view path);

// Inflates gzip data.
Result<std::string> gunzip(std::span<const unsigned char> data);

// Serves `request_path` (the path of a request URI, possibly with a query): an embedded file by
// its path; for a route (a path whose last segment has no extension) the entry document, so that
// "/floater" loads the page; 404 for a missing file. Every HTML document carries `csp` as its
// Content-Security-Policy header.
AssetResponse serve_asset(std::span<const EmbeddedAsset> table, std::string_view request_path,
                          const std::string& csp);

}  // namespace qf
