#include "Classes/net/Parameter.h"

#include <cstdio>

#include "engine/base/Log.h"
#include "engine/store/UserDefault.h"

namespace {
template <class T>
std::string format(const char* pattern, T value) {
    char buffer[512];  // "%f" of the largest float or double fits with room to spare
    std::snprintf(buffer, sizeof buffer, pattern, value);
    return buffer;
}
}  // namespace

void Parameter::insert(std::string key, std::string value) {
    pairs.emplace(std::move(key), std::move(value));  // emplace never replaces: the first value wins
}

void Parameter::putData(std::string key, int32_t value) {
    insert(std::move(key), format("%d", value));
}
void Parameter::putData(std::string key, const std::string& value) {
    insert(std::move(key), value);
}
void Parameter::putData(std::string key, float value) {
    insert(std::move(key), format("%f", double(value)));
}
void Parameter::putData(std::string key, long value) {
    insert(std::move(key), format("%ld", value));
}
void Parameter::putData(std::string key, double value) {
    insert(std::move(key), format("%lf", value));
}

std::string Parameter::makeParameters() const {
    // The body's own language word has no default of its own: a missing key reads 0, so "english".
    const int korean = engine::UserDefault::getInstance()->getIntegerForKey("is_korean", 0);
    std::string body;
    for (const auto& [key, value] : pairs) {
        body += key;
        body += '=';
        body += value;
        body += '&';
    }
    body += "os=android&language=";
    body += korean == 1 ? "korean" : "english";
    engine::log("____ %s, Make Parametar :: %s", "makeParameters", body.c_str());
    return body;
}
