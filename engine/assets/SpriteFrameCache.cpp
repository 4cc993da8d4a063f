/*
 * Turns sprite sheet plists into named frames and hands them out by name. A sheet's text is
 * parsed, its frame dictionaries are read by the rules of the sheet's format, and the usable ones
 * land in frames_, tagged with their sheet, with extra names in aliases_. loadedSheets_ keeps a
 * use mark per sheet, which together with the frames' reference counts decides what may be
 * dropped. When a memory trim drops a sheet that was read by name, notes in dropped_ and readable_
 * let findSpriteFrame load it again on demand.
 */
#include "engine/assets/SpriteFrameCache.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/assets/AssetPath.h"
#include "engine/assets/Plist.h"
#include "engine/assets/TextureCache.h"
#include "engine/base/Log.h"
#include "engine/base/Trace.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MemoryWarning.h"
#include "engine/scene/Director.h"

namespace engine {
namespace {

/// One frame as read from a sheet, before it is stored.
struct FrameRecord {
    Rect rect;
    bool rotated = false;
    Vec2 offset;
    // Untrimmed size; the readers start it at the trimmed size, so a sheet that gives none
    // describes an untrimmed frame.
    Size original;
    bool hasAnchor = false;
    Vec2 anchor;
    // Other names for the same frame, filled for format 3 only.
    std::vector<std::string> aliases;
};

// Leaves out untouched on failure, so a caller can set a default first and ignore the result. The
// bound keeps the value inside float's range (about 3.4e38), since converting a larger double
// would be undefined.
bool readNumber(const PlistValue& dict, const char* key, float& out) {
    const PlistValue* v = dict.find(key);
    double d = 0;
    if (!v || !v->toNumber(d) || std::fabs(d) > 3.0e38) return false;
    out = float(d);
    return true;
}

// The fallback covers both a missing key and a value that toBool cannot read.
bool readBool(const PlistValue& dict, const char* key, bool fallback) {
    const PlistValue* v = dict.find(key);
    bool b = fallback;
    return v && v->toBool(b) ? b : fallback;
}

bool readRect(const PlistValue& dict, const char* key, Rect& out) {
    const PlistValue* v = dict.find(key);
    return v && v->isString() && parseRectString(v->text, out);
}

bool readPoint(const PlistValue& dict, const char* key, Vec2& out) {
    const PlistValue* v = dict.find(key);
    return v && v->isString() && parsePointString(v->text, out);
}

bool readSize(const PlistValue& dict, const char* key, Size& out) {
    const PlistValue* v = dict.find(key);
    return v && v->isString() && parseSizeString(v->text, out);
}

/// Centre of the trimmed rect (top-left origin inside the original) minus the original's centre, y up.
Vec2 offsetFromColorRect(const Rect& colorRect, const Size& original) {
    // The plist measures y downwards and the offset upwards, hence the swapped subtraction. For an
    // original of 100x80 and a colour rect {{10,20},{40,30}}, x is 10 + 20 - 50 = -20 and y is 40
    // - (20 + 15) = 5: left of the centre and above it.
    return {colorRect.origin.x + colorRect.size.width / 2 - original.width / 2,
            original.height / 2 - (colorRect.origin.y + colorRect.size.height / 2)};
}

// Applied to original sizes only: a minus sign there is dropped, while a frame rect with a
// negative size is refused at the end of readFrame.
Size absSize(const Size& s) {
    return {std::fabs(s.width), std::fabs(s.height)};
}

/// Reads one frame dictionary of the given format; false with the reason when it is unusable.
bool readFrame(const PlistValue& dict, int format, FrameRecord& f, const char*& why) {
    if (!dict.isDict()) {
        why = "is not a dictionary";
        return false;
    }
    // loadSheet lets through only whole formats from 0 to 3, so the last branch below is format 3.
    if (format == 0) {
        float x, y, w, h;
        if (!readNumber(dict, "x", x) || !readNumber(dict, "y", y) || !readNumber(dict, "width", w) ||
            !readNumber(dict, "height", h)) {
            why = "lacks x, y, width or height";
            return false;
        }
        f.rect = Rect(x, y, w, h);
        // Optional keys: the results are ignored because a missing one just leaves the field's
        // value standing.
        readNumber(dict, "offsetX", f.offset.x);
        readNumber(dict, "offsetY", f.offset.y);
        f.original = f.rect.size;
        readNumber(dict, "originalWidth", f.original.width);
        readNumber(dict, "originalHeight", f.original.height);
        f.original = absSize(f.original);
    } else if (format == 1 || format == 2) {
        if (!readRect(dict, "frame", f.rect)) {
            why = "has no readable \"frame\" rect";
            return false;
        }
        // Format 1 has no turned frames here, so a "rotated" key in such a sheet is ignored.
        if (format == 2) f.rotated = readBool(dict, "rotated", false);
        readPoint(dict, "offset", f.offset);
        // The trimmed size stands in when "sourceSize" is missing. The original must be settled
        // before the colour rect is used, as the offset is measured from the original's centre.
        f.original = f.rect.size;
        readSize(dict, "sourceSize", f.original);
        f.original = absSize(f.original);
        // The colour rect is exact where some exporters round the offset.
        Rect colorRect;
        if (readRect(dict, "sourceColorRect", colorRect))
            f.offset = offsetFromColorRect(colorRect, f.original);
    } else {
        Rect textureRect;
        if (!readRect(dict, "textureRect", textureRect)) {
            why = "has no readable \"textureRect\"";
            return false;
        }
        // textureRect's size is the rotated footprint in some exporters; spriteSize is always upright.
        Size size = textureRect.size;
        // Overwrites the footprint when present. A frame drawn 30x50 and stored turned may have a
        // textureRect of 50x30; the record must hold 30x50, because loadSheet swaps the sides
        // itself for turned frames.
        readSize(dict, "spriteSize", size);
        f.rect = Rect(textureRect.origin, size);
        f.rotated = readBool(dict, "textureRotated", false);
        readPoint(dict, "spriteOffset", f.offset);
        f.original = size;
        readSize(dict, "spriteSourceSize", f.original);
        f.original = absSize(f.original);
        Rect colorRect;
        if (readRect(dict, "spriteColorRect", colorRect))
            f.offset = offsetFromColorRect(colorRect, f.original);
        f.hasAnchor = readPoint(dict, "anchor", f.anchor);
        if (const PlistValue* aliases = dict.find("aliases"); aliases && aliases->isArray())
            for (const PlistValue& alias : aliases->items)
                if (alias.isString() && !alias.text.empty()) f.aliases.push_back(alias.text);
    }
    if (f.rect.size.width < 0 || f.rect.size.height < 0) {
        why = "has a negative size";
        return false;
    }
    return true;
}

// Keeps the trailing slash so a file name can be appended directly: "ui/a.plist" gives "ui/", and
// a bare "a.plist" gives an empty string.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

/// The plist's own name with its extension replaced by ".png".
std::string defaultTextureName(const std::string& plist) {
    const size_t dot = plist.rfind('.');
    const size_t slash = plist.rfind('/');
    // A dot before the last slash belongs to a folder, not to an extension: "ui.v2/sheet" becomes
    // "ui.v2/sheet.png", while "ui/sheet.plist" becomes "ui/sheet.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return plist + ".png";
    return plist.substr(0, dot) + ".png";
}

/// The text of a sheet file; false with a log line when there is no such file.
bool readSheet(const std::string& plist, std::string& text) {
    FileUtils& files = FileUtils::getInstance();
    if (!files.isFileExist(plist)) {
        log("SpriteFrameCache: sheet \"%s\" not found", plist.c_str());
        return false;
    }
    text = files.getStringFromFile(plist);
    return true;
}

/// Parses a sheet's text; false with a log line naming the sheet when it is not a readable plist.
bool parseSheet(const std::string& text, const std::string& name, PlistValue& root) {
    std::string error;
    if (parsePlist(text, root, error)) return true;
    log("SpriteFrameCache: sheet \"%s\" is unreadable: %s", name.c_str(), error.c_str());
    return false;
}

}  // namespace

SpriteFrameCache& SpriteFrameCache::getInstance() {
    static SpriteFrameCache cache;
    return cache;
}

SpriteFrameCache::SpriteFrameCache() {
    // The handlers capture this, which stays valid because the constructor serves the
    // function-local static in getInstance. The first handler forgets everything; the second drops
    // only unused sheets last asked for before the mark.
    Director::addPurgeHandler([this] { removeSpriteFrames(); },
                              [this](uint32_t mark) { removeUnusedSheetsBefore(mark); });
    memory::addCache(
        "sprite frames", [this] { return memory::Holding{"sprite frames", frames_.size(), 0}; },
        [this] {
            // Every sheet none of whose frames is in use, however lately it was asked for.
            const size_t frames = frames_.size(), sheets = loadedSheets_.size();
            // With the highest possible mark, recent use no longer protects a sheet and the
            // reference counts decide. Passing true leaves the notes that let findSpriteFrame
            // bring a sheet back.
            removeUnusedSheetsBefore(UINT32_MAX, true);
            sheetsTrimmed_ = sheets - loadedSheets_.size();
            return memory::Holding{"sprite frames", frames - frames_.size(), 0};
        });
    // Trimmed with the frames just before: the sheets that trim dropped.
    memory::addCache(
        "sheets", [this] { return memory::Holding{"sheets", loadedSheets_.size(), 0}; },
        [this] { return memory::Holding{"sheets", std::exchange(sheetsTrimmed_, 0), 0}; });
}

// Asking for a loaded sheet also renews its use mark, which protects it from
// removeUnusedSheetsBefore calls with an older or equal mark.
bool SpriteFrameCache::askedForLoaded(const std::string& plist) {
    auto it = loadedSheets_.find(plist);
    if (it == loadedSheets_.end()) return false;
    it->second = Director::cacheUseMark();
    return true;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile) {
    if (askedForLoaded(plist)) return true;
    std::string text;
    PlistValue root;
    if (!readSheet(plist, text) || !parseSheet(text, plist, root) || !loadSheet(root, plist, nullptr, textureFile))
        return false;
    // Kept so that a later reload uses the same texture choice; an empty string means the sheet's
    // own metadata or name decides. The sheet's dropped notes have served their purpose once it is
    // loaded.
    readable_[plist] = textureFile;
    std::erase_if(dropped_, [&](const auto& entry) { return entry.second == plist; });
    return true;
}

// Adds no readable_ entry, because a reload by name would not have the caller's texture. A null
// texture falls back to the overload that finds one itself.
bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (!texture) return addSpriteFramesWithFile(plist, std::string());
    if (askedForLoaded(plist)) return true;
    std::string text;
    return readSheet(plist, text) && addSpriteFramesWithData(text, plist, texture);
}

// Does not check whether name is already loaded: a second call parses again and replaces the
// frames of the same names.
bool SpriteFrameCache::addSpriteFramesWithData(const std::string& plistText, const std::string& name,
                                               Texture2D* texture) {
    PlistValue root;
    return parseSheet(plistText, name, root) && loadSheet(root, name, texture, std::string());
}

// Checks the layout, format and texture before storing anything, so a false return leaves the
// cache's frames as they were. Single bad frames are only skipped, and the sheet still counts as
// loaded.
bool SpriteFrameCache::loadSheet(const PlistValue& root, const std::string& name, Texture2D* texture,
                                 const std::string& textureFile) {
    const PlistValue* frames = root.find("frames");
    if (!frames || !frames->isDict()) {
        log("SpriteFrameCache: sheet \"%s\" has no \"frames\" dictionary", name.c_str());
        return false;
    }
    // No metadata means the oldest layout (format 0), which may carry a top-level "texture" size instead.
    const PlistValue* metadata = root.find("metadata");
    int format = 0;
    if (metadata && metadata->isDict()) {
        if (const PlistValue* f = metadata->find("format")) {
            double d = -1;
            // The comparison with floor turns away fractions such as 2.5, and the range test
            // numbers that no branch of readFrame handles.
            if (!f->toNumber(d) || d != std::floor(d) || d < 0 || d > 3) {
                log("SpriteFrameCache: sheet \"%s\" has unsupported format \"%s\"", name.c_str(),
                    f->text.c_str());
                return false;
            }
            format = int(d);
        }
    }

    // Holds the texture for the whole load. A texture from the caller wins; otherwise the file is
    // the caller's textureFile, then the first usable metadata name, then the sheet's name with
    // ".png".
    RefPtr<Texture2D> tex = texture;
    if (!tex) {
        std::string file = textureFile;
        if (file.empty() && metadata) {
            for (const char* key : {"textureFileName", "realTextureFileName"}) {
                const PlistValue* v = metadata->find(key);
                if (!v || !v->isString() || v->text.empty()) continue;
                std::string why;
                // The name in the sheet is resolved against the sheet's own folder. A name that is
                // refused ends the load instead of falling through to the next key or the default.
                if (!referencedAssetName(folderOf(name), v->text, file, why)) {
                    log("SpriteFrameCache: sheet \"%s\": texture \"%s\" %s, no frames added", name.c_str(),
                        v->text.c_str(), why.c_str());
                    return false;
                }
                break;
            }
        }
        if (file.empty()) file = defaultTextureName(name);
        tex = TextureCache::getInstance().addImage(file);
        if (!tex) {
            log("SpriteFrameCache: sheet \"%s\": texture \"%s\" unavailable, no frames added", name.c_str(),
                file.c_str());
            return false;
        }
    }

    const float texW = float(tex->getPixelsWide()), texH = float(tex->getPixelsHigh());
    int added = 0;
    for (const auto& [frameName, dict] : frames->entries) {
        FrameRecord record;
        const char* why = "";
        if (frameName.empty() || !readFrame(dict, format, record, why)) {
            if (frameName.empty()) why = "has an empty name";
            log("SpriteFrameCache: sheet \"%s\": frame \"%s\" %s; skipped", name.c_str(), frameName.c_str(),
                why);
            continue;
        }
        // A turned frame covers its upright size with the sides swapped. An upright 30x50 frame at
        // x = 90 on a texture 128 wide would end at 120, but turned it ends at 140 and is
        // reported. It is logged and still added.
        const float boxW = record.rotated ? record.rect.size.height : record.rect.size.width;
        const float boxH = record.rotated ? record.rect.size.width : record.rect.size.height;
        if (record.rect.origin.x < 0 || record.rect.origin.y < 0 || record.rect.origin.x + boxW > texW ||
            record.rect.origin.y + boxH > texH)
            log("SpriteFrameCache: sheet \"%s\": frame \"%s\" reaches outside its %gx%g texture",
                name.c_str(), frameName.c_str(), texW, texH);
        SpriteFrame* frame =
            SpriteFrame::create(tex.get(), record.rect, record.rotated, record.offset, record.original);
        if (record.hasAnchor) frame->setAnchorPoint(record.anchor);
        frame->setName(frameName);
        // Replaces any frame already stored under this name, and the entry now belongs to this
        // sheet: removing the earlier sheet leaves it in place.
        frames_[frameName] = Entry{frame, name};
        for (const std::string& alias : record.aliases) {
            // Checks only the frames stored so far. If a later frame takes the alias's name, the
            // frame still wins, because findSpriteFrame looks in frames_ first.
            if (frames_.count(alias)) {
                log("SpriteFrameCache: sheet \"%s\": alias \"%s\" is already a frame name; ignored",
                    name.c_str(), alias.c_str());
                continue;
            }
            aliases_[alias] = frameName;
        }
        ++added;
    }
    // Recorded even when every frame was skipped, so asking for the sheet again by file does not
    // read it again.
    loadedSheets_[name] = Director::cacheUseMark();
    TraceEvent("sheet.load").str("file", name).integer("frames", added).emit();
    return true;
}

// Unlike askedForLoaded, a pure query: it does not renew the use mark.
bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return loadedSheets_.count(plist) != 0;
}

// Ignores a null frame or an empty name. A frame that already has a name keeps it, so the key and
// getName may differ. The empty sheet name marks a frame that came from no sheet, and an alias of
// the same name gives way to it.
void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame || name.empty()) return;
    if (frame->getName().empty()) frame->setName(name);
    frames_[name] = Entry{frame, std::string()};
    aliases_.erase(name);
}

// Looks among frames, then aliases, then the notes of dropped sheets, and may therefore read
// files. The returned pointer is borrowed: a caller that keeps the frame must take its own
// reference, which also marks it as in use.
SpriteFrame* SpriteFrameCache::findSpriteFrame(const std::string& name) {
    auto it = frames_.find(name);
    if (it != frames_.end()) return it->second.frame.get();
    auto alias = aliases_.find(name);
    if (alias != aliases_.end()) {
        it = frames_.find(alias->second);
        return it == frames_.end() ? nullptr : it->second.frame.get();
    }
    auto dropped = dropped_.find(name);
    if (dropped == dropped_.end()) return nullptr;
    // Its sheet was dropped on a memory warning while nothing used it: it comes back whole, as it was
    // first read.
    const std::string sheet = dropped->second;
    const auto readable = readable_.find(sheet);
    const std::string textureFile = readable == readable_.end() ? std::string() : readable->second;
    // Clearing the notes before loading also bounds the recursion: if the reloaded sheet no longer
    // holds the name, the second call finds no note and returns null. After a failed load the
    // sheet is not tried again on later lookups.
    std::erase_if(dropped_, [&](const auto& entry) { return entry.second == sheet; });
    if (!addSpriteFramesWithFile(sheet, textureFile)) return nullptr;
    return findSpriteFrame(name);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    SpriteFrame* frame = findSpriteFrame(name);
    if (!frame) log("SpriteFrameCache: unknown sprite frame \"%s\"", name.c_str());
    return frame;
}

void SpriteFrameCache::removeSpriteFrames() {
    frames_.clear();
    aliases_.clear();
    loadedSheets_.clear();
    readable_.clear();
    dropped_.clear();
}

// Forgets the sheet completely, its reload notes included, so its frames return only when the
// sheet is added again.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    std::erase_if(frames_, [&](const auto& entry) { return entry.second.sheet == plist; });
    loadedSheets_.erase(plist);
    readable_.erase(plist);
    std::erase_if(dropped_, [&](const auto& entry) { return entry.second == plist; });
    forgetDanglingAliases();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    // A name that is no frame is taken as an alias, and only that alias goes. Removing a frame
    // takes the aliases pointing at it along.
    if (frames_.erase(name) == 0) aliases_.erase(name);
    forgetDanglingAliases();
}

// Drops whole sheets, never part of one: a single frame held elsewhere keeps all of its sheet.
// Frames added by hand are not tied to a loaded sheet's name and stay.
void SpriteFrameCache::removeUnusedSheetsBefore(uint32_t mark, bool readAgainWhenAsked) {
    for (auto sheet = loadedSheets_.begin(); sheet != loadedSheets_.end();) {
        const std::string& name = sheet->first;
        // The cache's own reference accounts for one, so a count above one means something else
        // holds the frame.
        const bool inUse = sheet->second >= mark || std::any_of(frames_.begin(), frames_.end(), [&](const auto& e) {
                               return e.second.sheet == name && e.second.frame->getReferenceCount() > 1;
                           });
        if (inUse) {
            ++sheet;
            continue;
        }
        // The running scene may still ask for a frame of it (a later stage): a sheet read by name can be
        // read again then, so its frames and aliases remember where they came from.
        if (readAgainWhenAsked && readable_.count(name)) {
            // Frames are noted first because the alias loop recognises this sheet's aliases by
            // those notes, and both loops must run before the frames are erased.
            for (const auto& [frame, entry] : frames_)
                if (entry.sheet == name) dropped_[frame] = name;
            for (const auto& [alias, frame] : aliases_)
                if (dropped_.count(frame) && dropped_[frame] == name) dropped_[alias] = name;
        }
        std::erase_if(frames_, [&](const auto& entry) { return entry.second.sheet == name; });
        // name refers to the key inside this entry, so it must not be used after the erase, which
        // returns the next sheet to visit.
        sheet = loadedSheets_.erase(sheet);
    }
    forgetDanglingAliases();
}

void SpriteFrameCache::removeUnusedSpriteFrames() {
    // A count of one is the cache's own reference. This works frame by frame, whatever sheet a
    // frame came from, and includes frames added by hand.
    std::erase_if(frames_, [](const auto& entry) { return entry.second.frame->getReferenceCount() == 1; });
    forgetDanglingAliases();
}

// Run after frames are removed, so that each alias left in aliases_ still leads to a stored frame.
void SpriteFrameCache::forgetDanglingAliases() {
    std::erase_if(aliases_, [&](const auto& alias) { return frames_.count(alias.second) == 0; });
}

}  // namespace engine
