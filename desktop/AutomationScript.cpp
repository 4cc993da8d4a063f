#include "desktop/AutomationScript.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

struct Arity {
    size_t min, max;
};

// The counts leave out the verb itself. They are a first sieve: the parser narrows two verbs
// further, refusing repeat with two arguments and letting store have more than three for strings
// only.
const std::map<std::string, Arity>& verbs() {
    static const std::map<std::string, Arity> v = {
        {"wait", {1, 1}},   {"frames", {1, 1}},     {"down", {3, 3}},       {"move", {3, 3}},
        {"up", {3, 3}},     {"cancel", {3, 3}},     {"tap", {2, 2}},        {"drag", {4, 5}},
        {"back", {0, 0}},   {"host", {1, 1}},       {"network", {2, 2}},    {"store", {3, 100}},
        {"dump", {0, 1}},   {"screenshot", {1, 1}}, {"quit", {0, 1}},       {"wait-http", {1, 1}},
        {"repeat", {1, 3}}, {"end", {0, 0}},        {"wait-shown", {1, 2}}, {"tap-shown", {1, 1}},
    };
    return v;
}

/// The first argument that is a touch's x (its y follows), and how many positions the command has.
std::pair<size_t, size_t> touchPositions(const std::string& verb) {
    // Argument 0 is the finger's ID, so x is argument 1 and y argument 2.
    if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel") return {1, 1};
    if (verb == "tap") return {0, 1};
    // Arguments 0 to 3 are the two points; the optional fifth, FRAMES, lies outside them and is
    // never shifted.
    if (verb == "drag") return {0, 2};
    return {0, 0};
}

std::string shifted(const std::string& value, float by) {
    if (by == 0) return value;
    // %g writes what a stream's default formatting would, without a stream for each of a long block's lines.
    char out[32];
    std::snprintf(out, sizeof out, "%g", double(std::strtof(value.c_str(), nullptr) + by));
    return out;
}

/// An open repeat block: where its lines start in the output, how often and how far each run moves.
struct Block {
    int line;
    size_t start;
    long count;
    float dx, dy;
};

/// Commands the repeat blocks of a script may add in all: far more than a script of a whole game needs,
/// far less than would run the reader out of time and memory. A plain script (a long replay of the
/// monkey's) may have any number of lines.
constexpr size_t kMaxRepeated = 200'000;

/// Replaces the block's lines (the tail of out) by count runs of them, each moved further, and takes what
/// that adds from budget. False, with out as it was, when budget does not cover it.
bool unroll(const Block& block, std::vector<ScriptCommand>& out, size_t& budget) {
    const size_t bodySize = out.size() - block.start;
    if (bodySize > 0 && block.count > 1) {
        if (uint64_t(block.count - 1) > budget / bodySize) return false;
        budget -= size_t(block.count - 1) * bodySize;
    }
    const std::vector<ScriptCommand> body(out.begin() + long(block.start), out.end());
    out.resize(block.start);
    if (body.empty()) return true;  // nothing repeated any number of times is nothing
    for (long k = 0; k < block.count; ++k) {
        for (ScriptCommand cmd : body) {
            const auto [first, positions] = touchPositions(cmd.verb);
            for (size_t p = 0; p < positions; ++p) {
                cmd.args[first + 2 * p] = shifted(cmd.args[first + 2 * p], float(k) * block.dx);
                cmd.args[first + 2 * p + 1] = shifted(cmd.args[first + 2 * p + 1], float(k) * block.dy);
            }
            out.push_back(std::move(cmd));
        }
    }
    return true;
}

}  // namespace

bool parseAutomationScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    std::vector<Block> blocks;
    size_t budget = kMaxRepeated;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        ScriptCommand cmd;
        cmd.line = lineNo;
        if (!(words >> cmd.verb)) continue;
        for (std::string w; words >> w;) cmd.args.push_back(w);
        auto it = verbs().find(cmd.verb);
        if (it == verbs().end()) {
            error = "line " + std::to_string(lineNo) + ": unknown command \"" + cmd.verb + "\"";
            return false;
        }
        if (cmd.args.size() < it->second.min || cmd.args.size() > it->second.max) {
            error = "line " + std::to_string(lineNo) + ": wrong number of arguments for \"" + cmd.verb + "\"";
            return false;
        }
        if (cmd.verb == "store" && cmd.args[0] != "string" && cmd.args.size() != 3) {
            error = "line " + std::to_string(lineNo) + ": store takes TYPE KEY VALUE";
            return false;
        }
        if (cmd.verb == "repeat") {
            const long count = std::strtol(cmd.args[0].c_str(), nullptr, 10);
            if (count < 0 || cmd.args.size() == 2) {
                error = "line " + std::to_string(lineNo) + ": repeat takes COUNT [DX DY]";
                return false;
            }
            const float dx = cmd.args.size() == 3 ? std::strtof(cmd.args[1].c_str(), nullptr) : 0;
            const float dy = cmd.args.size() == 3 ? std::strtof(cmd.args[2].c_str(), nullptr) : 0;
            blocks.push_back({lineNo, out.size(), count, dx, dy});
            continue;
        }
        if (cmd.verb == "end") {
            if (blocks.empty()) {
                error = "line " + std::to_string(lineNo) + ": end without repeat";
                return false;
            }
            if (!unroll(blocks.back(), out, budget)) {
                error = "line " + std::to_string(blocks.back().line) + ": repeat blocks add more than " +
                        std::to_string(kMaxRepeated) + " commands";
                return false;
            }
            blocks.pop_back();
            continue;
        }
        out.push_back(std::move(cmd));
    }
    if (!blocks.empty()) {
        error = "line " + std::to_string(blocks.back().line) + ": repeat without end";
        return false;
    }
    return true;
}

std::string scriptLine(const ScriptCommand& cmd) {
    std::string line = cmd.verb;
    for (const std::string& a : cmd.args) line += " " + a;
    return line;
}
