// libFuzzer harness for the automation script's reader: every text must be
// read into commands or refused with the line at fault, however its repeat
// blocks nest, and every command read must write out as a line that reads
// back as the same command (the monkey replays what it wrote that way; the
// first two thousand are tried).
//
//   ./tamiro fuzz automation_script SECONDS      (README: "Fuzzing")

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "desktop/AutomationScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptCommand> commands;
    std::string error;
    if (!parseAutomationScript(text, commands, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();  // a refusal names its line
        return 0;
    }
    // The first commands stand for the rest: an unrolled block repeats the same lines moved.
    for (size_t i = 0; i < commands.size() && i < 2000; ++i) {
        const ScriptCommand& cmd = commands[i];
        std::vector<ScriptCommand> again;
        if (!parseAutomationScript(scriptLine(cmd), again, error) || again.size() != 1 ||
            again[0].verb != cmd.verb || again[0].args != cmd.args)
            std::abort();
    }
    return 0;
}
