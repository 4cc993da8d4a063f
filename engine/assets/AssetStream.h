#pragma once
// An asset as an SDL stream, for the libraries that read through one (the
// mixer's decoders, the font library): they get the bytes the asset source
// hands out, never a path. The stream holds the bytes until it is closed,
// so a music stream or an open font keeps its asset alive while it plays or
// draws, and nothing longer.

#include <string>

#include "engine/assets/AssetSource.h"

struct SDL_RWops;

namespace engine {

/// A read-only stream over data; close it with SDL_RWclose (or hand it to a library that does).
SDL_RWops* openAssetStream(AssetData data);
/// The named asset as a stream (FileUtils::getAssetData); null, with the reader's log line, when the asset
/// cannot be read.
SDL_RWops* openAssetStream(const std::string& name);

}  // namespace engine
