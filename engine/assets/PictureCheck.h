#pragma once
// Whether bytes from outside (a download, a saved file) are a picture the app
// may keep and show: a PNG or JPEG that decodes, no larger than a given side.
// An error page saved as a picture never decodes, and a small file can hold a
// huge picture that would take far more memory than the app has.

#include <cstddef>
#include <string>

namespace engine {

/// True when bytes are a whole PNG or JPEG of at most maxSide × maxSide pixels (decoded to be sure);
/// otherwise false, and why in *why when given.
bool isUsablePicture(const std::string& bytes, int maxSide, std::string* why = nullptr);
/// The same for a file, judged from its header (kind and size) without decoding: cheap enough for every
/// start. A missing file is not usable.
bool isUsablePictureFile(const std::string& path, int maxSide, std::string* why = nullptr);

/// False when data is damaged in a way the decoder the engine uses would not survive: a JPEG with a
/// Huffman table of more than 256 codes (read as the decoder reads its tables), on which it writes past the
/// end of its tables, or with a scan that decodes with a table the file never gave, on which it reads
/// memory it never set; a PNG with a chunk longer than the file, for which it sets gigabytes aside. Such a
/// file (a crafted download, or a damaged one) is never handed to it. True for anything else, which the
/// decoder may still refuse. Every path to the decoder asks this first.
bool fitsTheDecoder(const unsigned char* data, size_t size);

}  // namespace engine
