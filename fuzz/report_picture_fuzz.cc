// Report pictures: any picture with any text and number gives a text without a crash; a number
// picture shows the number in full: never a "#", at least its width, and no more characters than
// a double's digits with their separators, sign and decimals.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "outside/base/text.h"
#include "outside/report/pictures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof(double) + 1) return 0;
  double number = 0;
  std::memcpy(&number, data, sizeof number);
  data += sizeof number;
  size -= sizeof number;
  // The first byte splits the rest into the picture and the text.
  const std::size_t split = data[0] % size;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string picture = rest.substr(0, split);
  const std::string text = rest.substr(split);
  const std::string shown = tavir::report::FormatPicture(picture, text, number);
  const int chars = tavir::report::PictureChars(picture);
  if (chars < 0) std::abort();
  if (tavir::report::IsNumberPicture(picture)) {
    const std::size_t n = tavir::CharCount(shown);
    if (n < static_cast<std::size_t>(chars) || shown.find('#') != std::string::npos) std::abort();
    if (n > std::max<std::size_t>(static_cast<std::size_t>(chars), 450)) std::abort();
  }
  return 0;
}
