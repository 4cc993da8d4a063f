#pragma once
// Stand-in assets for the game framework tests: the shared atlases with the
// frames the framework draws, a test game's folder (data file, pictures,
// narration), the framework's sounds and the caption font. Only what the
// search roots cannot already find is written, so the generated asset tree
// wins wherever it has a file; the test game's folder is always written.

#include <string>

namespace gametest {

class GameAssets {
public:
    /// Stand-ins go to root (one of the search roots); tones are copied from toneDir.
    GameAssets(std::string root, std::string toneDir);

    /// Writes every stand-in that the search roots do not resolve yet, and the test game's folder.
    void writeStandIns();

    /// Writes bytes to root/name (folders created).
    void write(const std::string& name, const std::string& bytes) const;
    /// A sound of 1 s (long) or 0.25 s at root/name.
    void writeTone(const std::string& name, bool longTone) const;
    /// A picture (PNG bytes, whatever the name's extension) of a vertical gradient between two colours.
    void writePicture(const std::string& name, int width, int height, unsigned top, unsigned bottom) const;

    /// The test game's folder.
    static constexpr const char* kGamePath = "game_test/";
    /// Captions of the test game's data file.
    static const char* const kOpText;
    static const char* const kEdText;

private:
    bool missing(const std::string& name) const;
    void writeSheet(const std::string& plist, const std::string& png, int kind) const;

    std::string root_;
    std::string toneDir_;
};

}  // namespace gametest
