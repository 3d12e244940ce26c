/*
 * Keeps one libdeflate state for the object's life; Zlib sizes the output for the worst case, then
 * trims it to the bytes written.
 */
#include "outside/report/compressor.h"

#include <libdeflate.h>

namespace tavir {

Compressor::Compressor() : compressor_(libdeflate_alloc_compressor(1)) {}

Compressor::~Compressor() { libdeflate_free_compressor(compressor_); }

bool Compressor::Zlib(std::string_view in, std::string& out) {
  // The constructor's allocation may have failed.
  if (compressor_ == nullptr) return false;
  out.resize(libdeflate_zlib_compress_bound(compressor_, in.size()));
  const std::size_t size =
      libdeflate_zlib_compress(compressor_, in.data(), in.size(), out.data(), out.size());
  out.resize(size);
  return size > 0;
}

}  // namespace tavir
