// The web UI's files, compressed into the executable at build time.
#pragma once

#include <cstddef>
#include <span>

namespace qf {

// One built file: its path from the UI root ("/index.html"), its gzip bytes and original size.
struct EmbeddedAsset {
  const char* path;
  const unsigned char* data;
  std::size_t size;
  std::size_t original_size;
};

// The table generated from the UI build (linked from the generated source).
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace qf
