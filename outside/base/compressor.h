// Whole-buffer zlib compression (RFC 1950): the report's PDF streams and PNG image data, and the
// run journal's blocks of lines. libdeflate compresses a finished buffer at its fastest level
// about twice as fast as zlib's fastest level, at a similar size; any zlib reader opens its
// output. Also base64 (RFC 4648), to keep compressed bytes in a text column.
#pragma once

#include <string>
#include <string_view>

struct libdeflate_compressor;

namespace tavir {

class Compressor {
 public:
  Compressor();
  ~Compressor();
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;

  // `in` compressed into `out` (its contents replaced). False when it cannot be compressed.
  bool Zlib(std::string_view in, std::string& out);

 private:
  libdeflate_compressor* compressor_;
};

// `in`, zlib data, decompressed into `out` (its contents replaced). False when `in` is not whole
// zlib data or would grow past `limit` bytes.
bool Unzlib(std::string_view in, std::string& out, std::size_t limit = std::size_t{1} << 30);

// Appends `bytes` in base64 (with padding).
void AppendBase64(std::string& out, std::string_view bytes);
// `text`, base64, decoded into `out` (its contents replaced). False when `text` is not base64.
bool FromBase64(std::string_view text, std::string& out);

}  // namespace tavir
