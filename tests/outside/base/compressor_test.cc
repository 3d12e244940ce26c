/*
 * Sends each text from Samples through a writer and its reader and compares the result, then feeds
 * both readers damaged input that they must answer with false. Fixed Base64 encodings come first,
 * since a writer and reader that were wrong in the same way would still agree with each other.
 */
#include "outside/base/compressor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavir {
namespace {

// Texts and bytes of every remainder length, empty, NUL and high bytes, and a long repetitive one.
std::vector<std::string> Samples() {
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::string lines;
  for (int i = 0; i < 5000; ++i) lines += "100" + std::to_string(i % 97) + ",,R101,#40a,,\r\n";
  return {"", "f", "fo", "foo", "foob", "fooba", "foobar", std::string(1, '\0'), all, lines};
}

TEST(Compressor, Base64IsTheStandardOneAndReadsBack) {
  std::string out;
  AppendBase64(out, "foobar");
  EXPECT_EQ(out, "Zm9vYmFy");
  out.clear();
  AppendBase64(out, "fooba");
  EXPECT_EQ(out, "Zm9vYmE=");
  out.clear();
  AppendBase64(out, "foob");
  EXPECT_EQ(out, "Zm9vYg==");
  for (const std::string& s : Samples()) {
    // The "x" already in text shows that AppendBase64 adds to its output instead of replacing it,
    // so reading back starts at index 1.
    std::string text = "x", back;
    AppendBase64(text, s);
    ASSERT_TRUE(FromBase64(std::string_view(text).substr(1), back));
    EXPECT_EQ(back, s);
  }
}

TEST(Compressor, MalformedBase64IsRefused) {
  std::string back;
  // In order: a length that is not a multiple of four, a foreign character, padding inside a
  // group, too much padding, a group after the padding, and a line break.
  for (const char* bad : {"Zm9", "Zm9v!mFy", "Zm=v", "Z===", "Zm9vYg==Zm9v", "Zm9vY\n=="}) {
    EXPECT_FALSE(FromBase64(bad, back)) << bad;
  }
}

TEST(Compressor, ZlibReadsBackWhatItWrote) {
  Compressor c;
  for (const std::string& s : Samples()) {
    // Unzlib must replace old contents; with the empty sample, "stale" would otherwise remain.
    std::string packed, back = "stale";
    ASSERT_TRUE(c.Zlib(s, packed));
    ASSERT_TRUE(Unzlib(packed, back));
    EXPECT_EQ(back, s);
  }
  std::string packed;
  ASSERT_TRUE(c.Zlib(Samples().back(), packed));
  EXPECT_LT(packed.size() * 10, Samples().back().size());
}

TEST(Compressor, DamagedOrTooLongZlibIsRefused) {
  Compressor c;
  const std::string text = Samples().back();
  std::string packed, back;
  ASSERT_TRUE(c.Zlib(text, packed));
  EXPECT_FALSE(Unzlib(packed.substr(0, packed.size() / 2), back));
  std::string flipped = packed;
  flipped[flipped.size() - 1] ^= 1;  // the checksum
  EXPECT_FALSE(Unzlib(flipped, back));
  EXPECT_FALSE(Unzlib("not zlib", back));
  // The limit is inclusive: one byte less than the text fails, its exact size passes.
  EXPECT_FALSE(Unzlib(packed, back, text.size() - 1));
  EXPECT_TRUE(Unzlib(packed, back, text.size()));
  EXPECT_EQ(back, text);
}

}  // namespace
}  // namespace tavir
