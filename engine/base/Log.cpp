/*
 * Formats a printf-style line, then hands it to stderr and to the registered sinks in order of
 * registration. One mutex guards the shared state and stays held while the sinks run, so lines
 * from several threads come out one at a time.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> sinks;
    int nextId = 1;
    bool toStderr = true;
};

LogState& state() {
    static LogState s;
    return s;
}

}  // namespace

void log(const char* format, ...) {
    char stackBuffer[1024];
    va_list args;
    va_start(args, format);
    va_list copy;
    // The first vsnprintf uses up args, so a line too long for the stack buffer needs this copy
    // for its second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, args);
    va_end(args);
    std::string line;
    if (n < 0) {
        line = format;
    } else if (static_cast<size_t>(n) < sizeof stackBuffer) {
        // n leaves out the terminator: 1023 characters still fit the buffer, 1024 take the second
        // pass.
        line.assign(stackBuffer, n);
    } else {
        line.resize(n);
        std::vsnprintf(line.data(), n + 1, format, copy);
    }
    va_end(copy);
    while (!line.empty() && line.back() == '\n') line.pop_back();

    LogState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.toStderr) std::fprintf(stderr, "%s\n", line.c_str());
    // The mutex is held here and is not recursive, so a sink must not call log, addLogSink or
    // removeLogSink.
    for (auto& [id, sink] : s.sinks) sink(line);
}

int addLogSink(std::function<void(const std::string&)> sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.sinks.emplace_back(s.nextId, std::move(sink));
    return s.nextId++;
}

void removeLogSink(int id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& e) { return e.first == id; });
}

void setLogToStderr(bool enabled) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.toStderr = enabled;
}

}  // namespace engine
