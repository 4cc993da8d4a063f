#pragma once
// Sprite frames by name, loaded from plist sheets (formats 0 to 3, trimmed,
// rotated and aliased frames). Sheets are read through FileUtils and their
// textures through the TextureCache. A sheet that cannot be read, or a frame
// that is malformed, costs one log line and is skipped; nothing throws.
// Emptied by the director's purge. When a memory warning drops a sheet none
// of whose frames is in use, the first of its frames asked for again reads
// the sheet again: the running scene may still want it.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "engine/assets/SpriteFrame.h"
#include "engine/base/RefPtr.h"

namespace engine {

class PlistValue;

class SpriteFrameCache {
public:
    /// The process-wide cache.
    static SpriteFrameCache& getInstance();

    /// Adds every frame of a plist sheet. The texture is textureFile when given, else the sheet's
    /// textureFileName (relative to the plist's folder), else the plist's name with ".png". True when the
    /// sheet was loaded (malformed frames in it are skipped); a sheet already loaded is not read again.
    bool addSpriteFramesWithFile(const std::string& plist, const std::string& textureFile = "");
    /// Same, with a texture the caller already has.
    bool addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    /// Adds the frames of sheet text already in memory; name stands for the file in log lines and
    /// removeSpriteFramesFromFile. With a null texture the sheet's own texture name is resolved from name.
    bool addSpriteFramesWithData(const std::string& plistText, const std::string& name, Texture2D* texture);
    /// True when the sheet was loaded and not removed since.
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    /// Stores a frame under a name (replacing any frame of that name).
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    /// The frame of a name or alias; null and one log line naming it when unknown.
    SpriteFrame* getSpriteFrameByName(const std::string& name);
    /// Like getSpriteFrameByName but silent when the name is unknown.
    SpriteFrame* findSpriteFrame(const std::string& name);

    /// Forgets every frame and every loaded sheet.
    void removeSpriteFrames();
    /// Forgets the frames (and aliases) that a sheet added.
    void removeSpriteFramesFromFile(const std::string& plist);
    /// Forgets the frame (or alias) of a name; aliases of a forgotten frame go with it.
    void removeSpriteFrameByName(const std::string& name);
    /// Forgets frames that nothing outside the cache holds.
    void removeUnusedSpriteFrames();
    /// Forgets the sheets last asked for before mark (Director::cacheUseMark()) none of whose frames anything
    /// outside the cache holds, with their frames.
    /// With readAgainWhenAsked (a memory warning), a frame of a dropped sheet asked for later reads the
    /// sheet again.
    void removeUnusedSheetsBefore(uint32_t mark, bool readAgainWhenAsked = false);
    /// Number of stored frames.
    size_t getSpriteFrameCount() const { return frames_.size(); }
    /// Number of sheets loaded and not removed since.
    size_t getSheetCount() const { return loadedSheets_.size(); }

private:
    struct Entry {
        RefPtr<SpriteFrame> frame;
        std::string sheet;  // the plist that added it ("" for frames added one by one)
    };

    SpriteFrameCache();
    bool loadSheet(const PlistValue& root, const std::string& name, Texture2D* texture,
                   const std::string& textureFile);
    void forgetDanglingAliases();
    /// True when the sheet is loaded; it counts as asked for now.
    bool askedForLoaded(const std::string& plist);

    std::unordered_map<std::string, Entry> frames_;
    std::unordered_map<std::string, std::string> aliases_;  // alias -> frame name
    std::unordered_map<std::string, uint32_t> loadedSheets_;  // plist -> the cache-use mark it was last asked for
    // Sheets read by name, with the texture file they were given ("" = their own): these can be read again.
    std::unordered_map<std::string, std::string> readable_;
    std::unordered_map<std::string, std::string> dropped_;  // frame or alias name -> sheet to read again
    size_t sheetsTrimmed_ = 0;
};

}  // namespace engine
