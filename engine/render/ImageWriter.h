#pragma once
// PNG files from RGBA8 pixels (screenshots, test pictures).

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// Writes width x height RGBA8 pixels (first row = top) as a PNG; premultiplied pixels are turned back
/// into straight alpha first. False with a log line when the file cannot be written.
bool writePng(const std::string& path, int width, int height, const uint8_t* rgba, bool premultiplied);

}  // namespace engine
