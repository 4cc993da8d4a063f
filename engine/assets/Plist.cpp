/*
 * Turns property list XML into a tree of PlistValue nodes and reads the brace strings for points,
 * sizes and rects. pugixml parses the text, then convert walks the elements recursively and copies
 * keys and text, so the tree does not depend on the XML document once parsePlist returns. Geometry
 * stays plain text in the tree until a caller hands it to one of the three string parsers, which
 * share GeometryReader. Numbers from both routes go through parseNumber, so both demand a finite
 * value with nothing left over.
 */
#include "engine/assets/Plist.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include <pugixml.hpp>

namespace engine {
namespace {

// Sheets nest four levels deep; anything far beyond that is not a sheet.
constexpr int kMaxDepth = 64;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

bool parseNumber(std::string_view s, double& out) {
    size_t i = 0;
    while (i < s.size() && isSpace(s[i])) ++i;
    // std::from_chars does not accept a leading plus sign, so "+5" is read from the "5" on.
    if (i < s.size() && s[i] == '+') ++i;
    size_t end = s.size();
    while (end > i && isSpace(s[end - 1])) --end;
    if (i >= end) return false;
    double v = 0;
    auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + end, v);
    // The whole text must be used up, so "12px" fails; from_chars also accepts "inf" and "nan",
    // which the finite test turns away.
    if (ec != std::errc() || ptr != s.data() + end || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Fills out from one element and recurses for nested values, with the root at depth 0. An element
// of an unlisted kind leaves the type None and still succeeds, so false can only mean too much
// nesting here or further down. On failure out may be half filled; parsePlist empties it.
bool convert(const pugi::xml_node& node, PlistValue& out, int depth, std::string& error) {
    if (depth > kMaxDepth) {
        error = "nested too deeply";
        return false;
    }
    const char* name = node.name();
    if (std::strcmp(name, "dict") == 0) {
        out.type = PlistValue::Type::Dict;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            if (std::strcmp(child.name(), "key") != 0) continue;  // a value without a key is skipped
            std::string key = child.text().get();
            pugi::xml_node value = child.next_sibling();
            while (value && value.type() != pugi::node_element) value = value.next_sibling();
            PlistValue v;
            // A key followed directly by another key is stored with a None value, and the second
            // key is left for the next turn of the loop.
            if (value && std::strcmp(value.name(), "key") != 0) {
                if (!convert(value, v, depth + 1, error)) return false;
                child = value;
            }
            out.entries.push_back(PlistEntry{std::move(key), std::move(v)});
        }
    } else if (std::strcmp(name, "array") == 0) {
        out.type = PlistValue::Type::Array;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            // An element of an unlisted kind still takes its slot as None, so later items keep
            // their index.
            out.items.emplace_back();
            if (!convert(child, out.items.back(), depth + 1, error)) return false;
        }
    } else if (std::strcmp(name, "string") == 0 || std::strcmp(name, "key") == 0) {
        out.type = PlistValue::Type::String;
        out.text = node.text().get();
    } else if (std::strcmp(name, "integer") == 0 || std::strcmp(name, "real") == 0) {
        out.text = node.text().get();
        // An unreadable number keeps its text as a string, so readers see "not a number" rather than 0.
        if (parseNumber(out.text, out.number))
            out.type = name[0] == 'i' ? PlistValue::Type::Integer : PlistValue::Type::Real;
        else
            out.type = PlistValue::Type::String;
    } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        out.type = PlistValue::Type::Bool;
        out.boolean = name[0] == 't';
    } else if (std::strcmp(name, "date") == 0) {
        out.type = PlistValue::Type::Date;
        out.text = node.text().get();
    } else if (std::strcmp(name, "data") == 0) {
        out.type = PlistValue::Type::Data;
        out.text = node.text().get();
    }
    return true;
}

/// Reads the grammar  ws '{' ws item ws (',' ws item ws)* '}'  where items are numbers or nested groups.
class GeometryReader {
public:
    explicit GeometryReader(std::string_view s) : s_(s) {}

    // Needs exactly count numbers: with a count of 2, "{1, 2}" passes and "{1}" fails at the
    // missing comma. values may be partly written on failure, so callers pass scratch arrays.
    bool group(float* values, int count) {
        skipSpace();
        if (!take('{')) return false;
        for (int i = 0; i < count; ++i) {
            if (i > 0 && !take(',')) return false;
            if (!number(values[i])) return false;
        }
        skipSpace();
        return take('}');
    }

    bool groupOfGroups(float* a, float* b) {
        skipSpace();
        if (!take('{') || !group(a, 2)) return false;
        skipSpace();
        if (!take(',') || !group(b, 2)) return false;
        skipSpace();
        return take('}');
    }

    bool atEnd() {
        skipSpace();
        return pos_ == s_.size();
    }

private:
    void skipSpace() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }
    bool take(char c) {
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool number(float& out) {
        skipSpace();
        // Measures the run of number characters first, so that parseNumber gets "1.5" out of
        // "1.5,2}" and does not trip over the comma.
        size_t end = pos_;
        while (end < s_.size() && isNumberChar(s_[end])) ++end;
        double v = 0;
        if (end == pos_ || !parseNumber(s_.substr(pos_, end - pos_), v)) return false;
        if (std::fabs(v) > 3.0e38) return false;  // would overflow a float
        out = static_cast<float>(v);
        pos_ = end;
        return true;
    }

    std::string_view s_;
    size_t pos_ = 0;
};

}  // namespace

const PlistValue* PlistValue::find(std::string_view key) const {
    if (type != Type::Dict) return nullptr;
    for (const PlistEntry& e : entries)
        if (e.key == key) return &e.value;
    return nullptr;
}

bool PlistValue::toNumber(double& out) const {
    switch (type) {
        case Type::Integer:
        case Type::Real:
            out = number;
            return true;
        // Integer and real elements with unreadable text also arrive here, since convert stored
        // them as strings; they fail again and give false.
        case Type::String:
            return parseNumber(text, out);
        default:
            return false;
    }
}

bool PlistValue::toBool(bool& out) const {
    switch (type) {
        case Type::Bool:
            out = boolean;
            return true;
        case Type::Integer:
        case Type::Real:
            out = number != 0;
            return true;
        case Type::String:
            if (text == "true" || text == "YES" || text == "1") {
                out = true;
                return true;
            }
            if (text == "false" || text == "NO" || text == "0") {
                out = false;
                return true;
            }
            return false;
        default:
            return false;
    }
}

bool parsePlist(std::string_view xml, PlistValue& out, std::string& error) {
    // Start from an empty value, because convert only appends to entries and items.
    out = PlistValue();
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        error = std::string("not well-formed XML: ") + result.description() + " at offset " +
                std::to_string(result.offset);
        return false;
    }
    pugi::xml_node root = doc.document_element();
    if (root && std::strcmp(root.name(), "plist") == 0) {
        // Only the first element inside the wrapper is used; nodes of other types before it are
        // passed over.
        root = root.first_child();
        while (root && root.type() != pugi::node_element) root = root.next_sibling();
    }
    if (!root) {
        error = "no value in the property list";
        return false;
    }
    if (!convert(root, out, 0, error)) {
        out = PlistValue();
        return false;
    }
    return true;
}

bool parsePointString(std::string_view text, Vec2& out) {
    float v[2];
    GeometryReader r(text);
    if (!r.group(v, 2) || !r.atEnd()) return false;
    // Written only once the whole text has been accepted, so a failed parse leaves the caller's
    // default in place.
    out = {v[0], v[1]};
    return true;
}

bool parseSizeString(std::string_view text, Size& out) {
    float v[2];
    GeometryReader r(text);
    if (!r.group(v, 2) || !r.atEnd()) return false;
    out = {v[0], v[1]};
    return true;
}

bool parseRectString(std::string_view text, Rect& out) {
    float a[2], b[2];
    GeometryReader r(text);
    if (!r.groupOfGroups(a, b) || !r.atEnd()) return false;
    // For "{{10,20},{30,40}}", a holds the origin 10,20 and b the size 30 by 40.
    out = Rect(a[0], a[1], b[0], b[1]);
    return true;
}

}  // namespace engine
