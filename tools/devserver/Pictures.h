#pragma once
// The promotion pictures the dev server hands out, drawn at start-up and
// encoded as PNG: the menu's video and more-apps buttons and one picture per
// promotion. Bright, simple shapes, so a screenshot shows which is which.

#include <map>
#include <string>

namespace devserver {

/// PNG bytes by URL path ("/image/button_tv.png", "/image/popup/promo_puzzle.png" ...).
std::map<std::string, std::string> drawPictures();

}  // namespace devserver
