/*
 * Builds the JSON by appending to one string that the recursive dump() hands down, so a subtree
 * needs no string of its own. Text values pass through trace::appendJsonString, while keys and
 * numbers are written directly. Siblings appear in drawing order, because that is how
 * getChildren() returns them.
 */
#include "engine/scene/NodeDump.h"

#include <cstdio>

#include "engine/base/Trace.h"
#include "engine/scene/Node.h"

namespace engine {
namespace {

// Six significant digits: 0.1f prints as 0.1, and 1234567 as 1.23457e+06.
void appendNumber(std::string& out, float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    out += buf;
}

// Starts with a comma, so the object must already hold a member; key is copied unescaped and has
// to be plain text.
void appendPair(std::string& out, const char* key, float a, float b) {
    out += ",\"";
    out += key;
    out += "\":[";
    appendNumber(out, a);
    out += ',';
    appendNumber(out, b);
    out += ']';
}

// n must not be null; dumpNodeTree() checks this for the root.
void dump(const Node* n, std::string& out) {
    out += "{\"type\":";
    trace::appendJsonString(out, n->getTypeName());
    if (!n->getName().empty()) {
        out += ",\"name\":";
        trace::appendJsonString(out, n->getName());
    }
    out += ",\"tag\":" + std::to_string(n->getTag());
    out += ",\"z\":" + std::to_string(n->getLocalZOrder());
    appendPair(out, "pos", n->getPositionX(), n->getPositionY());
    appendPair(out, "anchor", n->getAnchorPoint().x, n->getAnchorPoint().y);
    appendPair(out, "size", n->getContentSize().width, n->getContentSize().height);
    appendPair(out, "scale", n->getScaleX(), n->getScaleY());
    out += ",\"rot\":";
    appendNumber(out, n->getRotation());
    out += ",\"opacity\":" + std::to_string(n->getOpacity());
    out += n->isVisible() ? ",\"visible\":true" : ",\"visible\":false";
    const std::string info = n->getDumpInfo();
    if (!info.empty()) {
        out += ",\"shows\":";
        trace::appendJsonString(out, info);
    }
    const auto& children = n->getChildren();
    if (!children.empty()) {
        out += ",\"children\":[";
        for (size_t i = 0; i < children.size(); ++i) {
            if (i) out += ',';
            dump(children[i], out);
        }
        out += ']';
    }
    out += '}';
}

}  // namespace

// A null node gives the JSON literal null, not an empty string.
std::string dumpNodeTree(const Node* node) {
    std::string out;
    if (node)
        dump(node, out);
    else
        out = "null";
    return out;
}

}  // namespace engine
