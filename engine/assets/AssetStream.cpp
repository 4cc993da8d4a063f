/*
 * Serves an asset's bytes to SDL through callbacks over one heap object, which holds the bytes and
 * a read position. openAssetStream fills in the callbacks, and closing the stream frees the whole
 * object.
 */
#include "engine/assets/AssetStream.h"

#include <SDL_rwops.h>

#include <algorithm>
#include <cstring>

#include "engine/platform/FileUtils.h"

namespace engine {
namespace {

// SDL hands the stream back to these as its SDL_RWops, which points at the whole.
struct Stream {
    SDL_RWops rw;
    AssetData data;
    size_t pos = 0;
};

Stream* of(SDL_RWops* rw) {
    return static_cast<Stream*>(rw->hidden.unknown.data1);
}

Sint64 SDLCALL streamSize(SDL_RWops* rw) {
    return Sint64(of(rw)->data.size());
}

Sint64 SDLCALL streamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    Stream* s = of(rw);
    Sint64 base = 0;
    if (whence == RW_SEEK_CUR) base = Sint64(s->pos);
    if (whence == RW_SEEK_END) base = Sint64(s->data.size());
    const Sint64 to = base + offset;
    // The end itself is a valid position. A refused seek leaves pos as it was, so pos never passes
    // the size and the subtraction in streamRead cannot wrap.
    if (to < 0 || to > Sint64(s->data.size())) return SDL_SetError("seek outside the asset");
    s->pos = size_t(to);
    return to;
}

size_t SDLCALL streamRead(SDL_RWops* rw, void* ptr, size_t size, size_t maxnum) {
    Stream* s = of(rw);
    if (size == 0) return 0;
    // Whole objects only: with 10 bytes left and size 4, a request for 5 copies 2 objects and
    // leaves 2 bytes unread.
    const size_t objects = std::min(maxnum, (s->data.size() - s->pos) / size);
    std::memcpy(ptr, s->data.data() + s->pos, objects * size);
    s->pos += objects * size;
    return objects;
}

size_t SDLCALL streamWrite(SDL_RWops*, const void*, size_t, size_t) {
    SDL_SetError("assets are read-only");
    return 0;
}

int SDLCALL streamClose(SDL_RWops* rw) {
    // rw is a member of the Stream, so this frees the SDL_RWops as well and drops the hold on the
    // bytes.
    delete of(rw);
    return 0;
}

}  // namespace

SDL_RWops* openAssetStream(AssetData data) {
    if (data.empty()) return nullptr;
    auto* s = new Stream{};
    s->data = std::move(data);
    s->rw.size = streamSize;
    s->rw.seek = streamSeek;
    s->rw.read = streamRead;
    s->rw.write = streamWrite;
    s->rw.close = streamClose;
    s->rw.type = SDL_RWOPS_UNKNOWN;
    s->rw.hidden.unknown.data1 = s;
    return &s->rw;
}

SDL_RWops* openAssetStream(const std::string& name) {
    return openAssetStream(FileUtils::getInstance().getAssetData(name));
}

}  // namespace engine
