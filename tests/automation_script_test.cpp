// The automation script's repeat blocks: unrolled while parsing, touch positions moved run by run,
// nesting, and the errors of an unbalanced or malformed block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/AutomationScript.h"

namespace {

/// The parsed commands as "verb arg arg ...", one string each.
std::vector<std::string> lines(const std::string& script) {
    // A failed parse is reported with its error text, but the function still returns whatever was
    // read, since ASSERT_TRUE cannot be used in a function that returns a value.
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_TRUE(parseAutomationScript(script, commands, error)) << error;
    std::vector<std::string> out;
    for (const ScriptCommand& c : commands) out.push_back(scriptLine(c));
    return out;
}

TEST(AutomationScript, RepeatUnrollsItsLinesMovingTouchPositionsEachRun) {
    // Run k, counted from 0, adds k times (0, -56) to both ends of the drag, so y goes 500, 444,
    // 388. The drag's last argument and the wait's 0.5 stay as written.
    const std::vector<std::string> expected = {"drag 100 500 900 500 30",
                                               "wait 0.5",
                                               "drag 100 444 900 444 30",
                                               "wait 0.5",
                                               "drag 100 388 900 388 30",
                                               "wait 0.5",
                                               "quit"};
    EXPECT_EQ(lines("repeat 3 0 -56\n  drag 100 500 900 500 30  # one row\n  wait 0.5\nend\nquit\n"),
              expected);
}

TEST(AutomationScript, NestedRepeatsAddTheirShiftsAndLeaveOtherArgumentsAlone) {
    // With outer run i and inner run j, a touch lands at x = 10 + 5j, y = 20 + 100i, the inner
    // block running fastest. The 0 that leads each down is not a position and never moves.
    const std::vector<std::string> expected = {"tap 10 20",  "down 0 10 20",  "tap 15 20",  "down 0 15 20",
                                               "tap 10 120", "down 0 10 120", "tap 15 120", "down 0 15 120"};
    EXPECT_EQ(lines("repeat 2 0 100\nrepeat 2 5 0\ntap 10 20\ndown 0 10 20\nend\nend\n"), expected);
    // Without DX DY the runs are identical, and a count of 0 drops the block.
    EXPECT_EQ(lines("repeat 2\nwait 1\nend\nrepeat 0 1 1\ntap 1 1\nend\n"),
              (std::vector<std::string>{"wait 1", "wait 1"}));
}

TEST(AutomationScript, ABlockOfNothingRepeatedAnyNumberOfTimesIsNothing) {
    std::vector<ScriptCommand> commands;
    std::string error;
    // Both counts exceed 200000 yet pass, because the limit is on commands added, and an empty
    // body adds none.
    EXPECT_TRUE(parseAutomationScript("repeat 999999999999999\nend\nrepeat 1000000\n# only a comment\nend\nback\n",
                                      commands, error))
        << error;
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].verb, "back");
}

TEST(AutomationScript, UnbalancedOrMalformedBlocksAreRefusedWithTheirLine) {
    // An unclosed block is reported at its repeat, not at the script's end. In the nested case the
    // inner 100000 fits the limit, but three runs make 300000, so the outer line is named.
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"wait 1\nend\n", "line 2: end without repeat"},
        {"repeat 2\nwait 1\n", "line 1: repeat without end"},
        {"repeat 2 5\nend\n", "line 1: repeat takes COUNT [DX DY]"},
        {"repeat -1\nend\n", "line 1: repeat takes COUNT [DX DY]"},
        // Found by fuzzing: a count of millions ran the reader out of time and memory.
        {"repeat 3222222\n  up 0 151 250\nend\n", "line 1: repeat blocks add more than 200000 commands"},
        {"repeat 3\n  repeat 100000\n    move 0 15 250\n  end\nend\n",
         "line 1: repeat blocks add more than 200000 commands"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so an earlier error cannot satisfy a later comparison.
        std::vector<ScriptCommand> commands;
        std::string error;
        EXPECT_FALSE(parseAutomationScript(c.script, commands, error)) << c.script;
        EXPECT_EQ(error, c.error) << c.script;
    }
}

}  // namespace
