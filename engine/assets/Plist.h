#pragma once
// XML property lists as a small value tree, and the "{a,b}" / "{{x,y},{w,h}}"
// geometry strings that sprite sheets keep in them. Only what sheets use is
// modelled; parsing never throws and bounds its nesting, so hostile files
// end in an error message, not a crash.

#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Types.h"

namespace engine {

struct PlistEntry;

class PlistValue {
public:
    enum class Type { None, Dict, Array, String, Integer, Real, Bool, Date, Data };

    Type type = Type::None;
    /// Text of strings, dates and data; the literal of numbers.
    std::string text;
    double number = 0;
    bool boolean = false;
    /// Dictionary entries in file order.
    std::vector<PlistEntry> entries;
    std::vector<PlistValue> items;

    bool isDict() const { return type == Type::Dict; }
    bool isArray() const { return type == Type::Array; }
    bool isString() const { return type == Type::String; }
    /// The first entry named key of a dictionary, or null (also for non-dictionaries).
    const PlistValue* find(std::string_view key) const;
    /// An integer or real, or a string holding a finite number; false otherwise.
    bool toNumber(double& out) const;
    /// A bool, or a number (non-zero = true), or the strings "true"/"false"/"YES"/"NO"; false otherwise.
    bool toBool(bool& out) const;
};

/// One key and its value in a dictionary.
struct PlistEntry {
    std::string key;
    PlistValue value;
};

/// Parses an XML property list (a <plist> wrapping one value, or a bare value). False with a one-line reason
/// in error when the text is not XML, has no value, or nests deeper than the parser allows.
bool parsePlist(std::string_view xml, PlistValue& out, std::string& error);

/// "{a,b}" (spaces, signs and fractions allowed) into a point; false when malformed or not finite.
bool parsePointString(std::string_view text, Vec2& out);
/// "{w,h}" into a size; false when malformed or not finite.
bool parseSizeString(std::string_view text, Size& out);
/// "{{x,y},{w,h}}" into a rect; false when malformed or not finite.
bool parseRectString(std::string_view text, Rect& out);

}  // namespace engine
