#pragma once
// Whether bytes from outside (a download, a saved file) are a picture the app
// may keep and show: a PNG or JPEG that decodes, no larger than a given side.
// An error page saved as a picture never decodes, and a small file can hold a
// huge picture that would take far more memory than the app has.

#include <string>

namespace engine {

/// True when bytes are a whole PNG or JPEG of at most maxSide × maxSide pixels (decoded to be sure);
/// otherwise false, and why in *why when given.
bool isUsablePicture(const std::string& bytes, int maxSide, std::string* why = nullptr);
/// The same for a file, judged from its header (kind and size) without decoding: cheap enough for every
/// start. A missing file is not usable.
bool isUsablePictureFile(const std::string& path, int maxSide, std::string* why = nullptr);

}  // namespace engine
