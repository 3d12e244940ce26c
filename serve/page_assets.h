// The web page's own files (HTML, CSS, JavaScript), built into the program from serve/assets/.
#pragma once

#include <string_view>

namespace tavir {

struct PageAsset {
  std::string_view name;  // "index.html", "app.js", ...
  std::string_view content_type;
  std::string_view bytes;
};

// The file of that name, or null.
const PageAsset* FindPageAsset(std::string_view name);

}  // namespace tavir
