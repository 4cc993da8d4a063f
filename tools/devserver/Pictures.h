#pragma once
// The promotion pictures the dev server hands out, drawn at start-up and
// encoded as PNG: the menu's video and more-apps buttons and one picture per
// promotion. Bright, simple shapes, so a screenshot shows which is which.

#include <map>
#include <string>

namespace devserver {

/// PNG bytes by URL path ("/image/button_tv.png", "/image/popup/promo_puzzle.png" ...).
std::map<std::string, std::string> drawPictures();
/// The same with what a broken server sends: no video button picture (404), an error page for the
/// more-apps icon, and a first promotion picture of 4096 x 4096 pixels (small as a file).
std::map<std::string, std::string> drawBadPictures();

}  // namespace devserver
