#pragma once
// The engine's printf-style log. There are no levels: a line is a line.
// Every line goes to stderr and to any extra sink (the automation trace).

#include <functional>
#include <string>

namespace engine {

/// Formats and emits one log line (a trailing newline is not needed).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Installs a sink that also receives every line; returns an id for removeLogSink.
int addLogSink(std::function<void(const std::string&)> sink);
/// Removes a sink added by addLogSink.
void removeLogSink(int id);
/// Silences stderr output (tests that provoke errors on purpose keep their output short).
void setLogToStderr(bool enabled);

}  // namespace engine
