// The clipboard. Where the desktop has one (an X or Wayland display with xclip, xsel or wl-copy)
// the text goes there; otherwise it is written to a file in the temporary folder. Either way the
// answer says where the text went, so the message can tell the user.
#pragma once

#include <string>

namespace tavir {

// Puts text on the clipboard; returns a description of where it went.
std::string PutOnClipboard(const std::string& text);

}  // namespace tavir
