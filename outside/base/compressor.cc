/*
 * Compresses and decompresses whole buffers with libdeflate and converts bytes to and from base64
 * text. A Compressor keeps one libdeflate compressor for its lifetime, so two threads must not use
 * the same object at once, while Unzlib allocates its own decompressor at each call. Both base64
 * directions rest on one alphabet, from which the decoding table is built at compile time.
 */
#include "outside/base/compressor.h"

#include <libdeflate.h>

#include <array>
#include <memory>

namespace tavir {
namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's 6-bit value in base64, or -1.
constexpr std::array<signed char, 256> Base64Values() {
  std::array<signed char, 256> v{};
  for (auto& x : v) x = -1;
  for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kBase64[i])] = static_cast<signed char>(i);
  return v;
}
constexpr std::array<signed char, 256> kBase64Values = Base64Values();

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

Compressor::Compressor() : compressor_(libdeflate_alloc_compressor(1)) {}

Compressor::~Compressor() { libdeflate_free_compressor(compressor_); }

bool Compressor::Zlib(std::string_view in, std::string& out) {
  if (compressor_ == nullptr) return false;
  // The bound is the worst case for this input size, so the room suffices; the second resize cuts
  // to the real length, and 0 means failure and leaves out empty.
  out.resize(libdeflate_zlib_compress_bound(compressor_, in.size()));
  const std::size_t size =
      libdeflate_zlib_compress(compressor_, in.data(), in.size(), out.data(), out.size());
  out.resize(size);
  return size > 0;
}

bool Unzlib(std::string_view in, std::string& out, std::size_t limit) {
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> d(libdeflate_alloc_decompressor());
  if (d == nullptr) return false;
  // The size is not stored: start at a guess and double while the room is short.
  std::size_t room = std::max<std::size_t>(in.size() * 4, 4096);
  for (;;) {
    room = std::min(room, limit);
    out.resize(room);
    std::size_t size = 0;
    // Passing &size lets the result be shorter than the room; with a null pointer libdeflate would
    // demand an exact fill.
    const libdeflate_result r =
        libdeflate_zlib_decompress(d.get(), in.data(), in.size(), out.data(), room, &size);
    if (r == LIBDEFLATE_SUCCESS) {
      out.resize(size);
      return true;
    }
    // Only a lack of room is worth another try. Since room is capped at limit, the last attempt
    // uses exactly limit bytes.
    if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room == limit) break;
    room *= 2;
  }
  out.clear();
  return false;
}

void AppendBase64(std::string& out, std::string_view bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t at = out.size();
  out.resize(at + (n + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    // Three bytes make 24 bits, cut into four 6-bit indexes: "Man" gives 19, 22, 5, 46, which is
    // "TWFu".
    const unsigned v = (b[i] << 16) | (b[i + 1] << 8) | b[i + 2];
    out[at++] = kBase64[v >> 18];
    out[at++] = kBase64[(v >> 12) & 63];
    out[at++] = kBase64[(v >> 6) & 63];
    out[at++] = kBase64[v & 63];
  }
  if (i < n) {
    const unsigned v = (b[i] << 16) | (i + 1 < n ? b[i + 1] << 8 : 0);
    out[at++] = kBase64[v >> 18];
    out[at++] = kBase64[(v >> 12) & 63];
    out[at++] = i + 1 < n ? kBase64[(v >> 6) & 63] : '=';
    out[at++] = '=';
  }
}

bool FromBase64(std::string_view text, std::string& out) {
  out.clear();
  if (text.size() % 4 != 0) return false;
  std::size_t pad = 0;
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    unsigned v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = text[i + k];
      int x = kBase64Values[static_cast<unsigned char>(c)];
      if (x < 0) {
        // Padding counts only at the end of the last group. It adds zero bits, and the bytes it
        // stands for are not pushed below: "TQ==" has pad 2 and yields just "M". On a false
        // return, out may hold the groups already decoded.
        if (!(last && c == '=' && k >= 4 - pad)) return false;
        x = 0;
      }
      v = (v << 6) | static_cast<unsigned>(x);
    }
    out.push_back(static_cast<char>(v >> 16));
    if (!last || pad < 2) out.push_back(static_cast<char>((v >> 8) & 255));
    if (!last || pad < 1) out.push_back(static_cast<char>(v & 255));
  }
  return true;
}

}  // namespace tavir
