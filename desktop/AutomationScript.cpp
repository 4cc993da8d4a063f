#include "desktop/AutomationScript.h"

#include <map>
#include <sstream>

namespace {

struct Arity {
    size_t min, max;
};

const std::map<std::string, Arity>& verbs() {
    static const std::map<std::string, Arity> v = {
        {"wait", {1, 1}}, {"frames", {1, 1}},     {"down", {3, 3}},    {"move", {3, 3}},
        {"up", {3, 3}},   {"cancel", {3, 3}},     {"tap", {2, 2}},     {"drag", {4, 5}},
        {"back", {0, 0}}, {"host", {1, 1}},       {"network", {2, 2}}, {"store", {3, 100}},
        {"dump", {0, 1}}, {"screenshot", {1, 1}}, {"quit", {0, 1}},    {"wait-http", {1, 1}},
    };
    return v;
}

}  // namespace

bool parseAutomationScript(const std::string& text, std::vector<ScriptCommand>& out, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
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
        out.push_back(std::move(cmd));
    }
    return true;
}
