/*
 * Builds one JSON line per event and delivers it to the trace file, to a listener, or to both. A
 * TraceEvent finds out in its constructor whether either exists; if not, the field calls and
 * emit() return at once. Otherwise the constructor writes frame, time and type, each field call
 * appends a comma, a key and a value, and emit() closes the object and sends it. Opening a trace
 * or setting a listener also hooks the log, so log lines come back here as events.
 */
#include "engine/base/Trace.h"

#include <cinttypes>
#include <cstdio>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/Utf8.h"

namespace engine {
namespace {

struct TraceState {
    std::mutex mutex;
    FILE* file = nullptr;
    std::function<void(const std::string&)> listener;
    std::function<void(int64_t&, double&)> clock;
    int logSink = 0;
};

TraceState& state() {
    static TraceState s;
    return s;
}

bool active() {
    TraceState& s = state();
    return s.file != nullptr || static_cast<bool>(s.listener);
}

void installLogSink() {
    TraceState& s = state();
    // One sink is enough for the whole run. It stays installed after close(), when its events are
    // simply inactive unless a listener is set.
    if (s.logSink != 0) return;
    s.logSink = addLogSink([](const std::string& line) { TraceEvent("log").str("line", line).emit(); });
}

}  // namespace

TraceEvent::TraceEvent(std::string_view type) : active_(active()) {
    if (!active_) return;
    line_.reserve(128);
    line_ += "{\"frame\":";
    int64_t frame = 0;
    double seconds = 0;
    // With no clock installed, events carry frame 0 and time 0.0000. With one, a line starts like
    // {"frame":12,"t":0.2000,"type":"key".
    if (state().clock) state().clock(frame, seconds);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%" PRId64 ",\"t\":%.4f,\"type\":", frame, seconds);
    line_ += buf;
    trace::appendJsonString(line_, type);
}

void TraceEvent::key(std::string_view k) {
    line_ += ',';
    trace::appendJsonString(line_, k);
    line_ += ':';
}

TraceEvent& TraceEvent::str(std::string_view k, std::string_view value) {
    if (!active_) return *this;
    key(k);
    trace::appendJsonString(line_, value);
    return *this;
}

TraceEvent& TraceEvent::num(std::string_view k, double value) {
    if (!active_) return *this;
    key(k);
    char buf[40];
    // Six significant digits: 1234567 comes out as 1.23457e+06, so exact whole numbers belong in
    // integer().
    std::snprintf(buf, sizeof buf, "%.6g", value);
    line_ += buf;
    return *this;
}

TraceEvent& TraceEvent::integer(std::string_view k, int64_t value) {
    if (!active_) return *this;
    key(k);
    line_ += std::to_string(value);
    return *this;
}

TraceEvent& TraceEvent::flag(std::string_view k, bool value) {
    if (!active_) return *this;
    key(k);
    line_ += value ? "true" : "false";
    return *this;
}

TraceEvent& TraceEvent::raw(std::string_view k, std::string_view json) {
    if (!active_) return *this;
    key(k);
    // Pasted in unchecked: the caller must pass one complete JSON value without line breaks, or
    // the line stops being one JSON object.
    line_ += json;
    return *this;
}

void TraceEvent::emit() {
    if (!active_) return;
    line_ += '}';
    TraceState& s = state();
    std::function<void(const std::string&)> listener;
    {
        std::lock_guard lock(s.mutex);
        if (s.file) {
            std::fwrite(line_.data(), 1, line_.size(), s.file);
            std::fputc('\n', s.file);
            // Flushed per line, so the lines written so far reach the file even if the process
            // dies later.
            std::fflush(s.file);
        }
        // Copied under the lock but called after it, so the listener can emit events or replace
        // itself without a deadlock.
        listener = s.listener;
    }
    if (listener) listener(line_);
    // A second emit() on the same event does nothing.
    active_ = false;
}

namespace trace {

bool open(const std::string& path) {
    TraceState& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.file) std::fclose(s.file);
        s.file = std::fopen(path.c_str(), "w");
        // The earlier trace is already closed by now, so a failed open leaves no trace file at
        // all.
        if (!s.file) return false;
    }
    // Called after the trace mutex is released. log() holds its own mutex while the sink takes
    // this one, so taking them here in the opposite order could deadlock.
    installLogSink();
    return true;
}

void close() {
    TraceState& s = state();
    std::lock_guard lock(s.mutex);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
}

bool isOpen() {
    return active();
}

void setListener(std::function<void(const std::string&)> listener) {
    {
        std::lock_guard lock(state().mutex);
        state().listener = std::move(listener);
    }
    installLogSink();
}

void setClock(std::function<void(int64_t&, double&)> clock) {
    state().clock = std::move(clock);
}

void appendJsonString(std::string& out, std::string_view s) {
    out += '"';
    // Text from outside (a server's reply, a file name) may be ill-formed UTF-8; each bad part is
    // written as U+FFFD so every trace line stays valid JSON.
    for (size_t i = 0; i < s.size();) {
        const unsigned char ch = static_cast<unsigned char>(s[i]);
        if (ch >= 0x80) {
            // decode moves i forward by at least one byte even on bad input, so the loop ends.
            utf8::append(out, utf8::decode(s, i));
            continue;
        }
        ++i;
        switch (ch) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (ch < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", ch);
                    out += buf;
                } else {
                    out += static_cast<char>(ch);
                }
        }
    }
    out += '"';
}

}  // namespace trace
}  // namespace engine
