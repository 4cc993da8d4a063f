#pragma once
// The automation trace: one JSON object per line for every observable effect
// (scene changes, sounds, host calls, HTTP, store writes, log lines, exit).
//
// Producers build an event and emit it; with no trace open, emit() costs a
// branch. Every line carries the frame number and virtual time of the clock
// that the automation driver installs.
//
//   engine::TraceEvent("sound.play").str("file", path).num("id", id).flag("loop", loop).emit();

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class TraceEvent {
public:
    /// Starts an event of a type ("sound.play").
    explicit TraceEvent(std::string_view type);
    /// Adds a text field.
    TraceEvent& str(std::string_view key, std::string_view value);
    /// Adds a number field.
    TraceEvent& num(std::string_view key, double value);
    /// Adds a whole-number field.
    TraceEvent& integer(std::string_view key, int64_t value);
    /// Adds a true/false field.
    TraceEvent& flag(std::string_view key, bool value);
    /// Inserts already-encoded JSON (an object or array) as the value.
    TraceEvent& raw(std::string_view key, std::string_view json);
    /// Writes the line if a trace is open.
    void emit();

private:
    void key(std::string_view k);
    std::string line_;
    bool active_;
};

namespace trace {

/// Starts writing the trace to path (truncated). Returns false when it cannot be opened.
bool open(const std::string& path);
void close();
bool isOpen();
/// Also collects lines in memory (for tests); pass nullptr to stop.
void setListener(std::function<void(const std::string& line)> listener);
/// Where frame numbers and times come from (the director installs itself).
void setClock(std::function<void(int64_t& frame, double& seconds)> clock);
/// Appends a JSON string literal (quoted, escaped) to out.
void appendJsonString(std::string& out, std::string_view s);

}  // namespace trace
}  // namespace engine
