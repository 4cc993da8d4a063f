#pragma once
// Runs the built program (or a script of the tree) as a child process in a
// folder of the test's, and hands back what it said: for tests of what a
// person starting it sees on the terminal.

#include <filesystem>
#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;  ///< the exit status; -1 when it could not start or was killed
    std::string out, err;
};

/// Runs args[0] with args in dir (stdout and stderr kept there as files). env: the whole environment;
/// null = this process's.
ProgramRun runProgram(const std::vector<std::string>& args, const std::filesystem::path& dir,
                      const std::vector<std::string>* env = nullptr);

/// This process's environment without the variables whose names are listed, plus extra ("NAME=value").
std::vector<std::string> environmentWithout(const std::vector<std::string>& names,
                                            const std::vector<std::string>& extra = {});

/// The whole text of a file ("" when it cannot be read).
std::string readText(const std::filesystem::path& file);
