#pragma once
// Whether a skins folder can make a usable window, checked before the window is built: a window
// with no background, no outline or blank labels is never shown.
#include <string>

namespace rivelo {

// Why the skin in skinsFolder cannot be used, naming the file and what is wrong with it ("" when
// it can): a layout file missing, unreadable or without areas or function names; an image missing,
// unreadable, too large or not an image. Decodes no image and reads no more of one than its
// header: the header tells.
std::string skinProblem(const std::string& skinsFolder);

} // namespace rivelo
