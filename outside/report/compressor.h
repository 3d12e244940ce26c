// Internal to the report engine (outside/report/).
// Whole-buffer zlib compression (RFC 1950) for the report's files: PDF streams and PNG image
// data. libdeflate compresses a finished buffer at its fastest level about twice as fast as
// zlib's fastest level, at a similar size; any zlib reader opens its output.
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

}  // namespace tavir
