// The monkey's seeds as CTest plays them: each seed against a dev server of
// its own, in the scenario it names, and then one look over all their reports
// that together they played every game to its ending and opened every dialog
// of the menu.
//
//   tamiro_monkey_seed --program TAMIRO --assets DIR --data DIR --report FILE
//                      --seed N --events N [--scenario NAME] [--slow-seconds S]
//       starts the dev server on a free loopback port, runs the monkey against it from an empty data
//       folder, writes the monkey's report to FILE and prints it; the monkey's exit status
//   tamiro_monkey_seed --together FILE...
//       a table of the reports, seed by seed; 1 when some game never reached its ending or some dialog of
//       the menu never opened in any of them

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/devserver/DevServer.h"

extern char** environ;

namespace {

struct Args {
    std::string program, assets, data, report, seed, events, scenario = "normal";
    double slowSeconds = -1;
    std::vector<std::string> together;
};

bool parse(int argc, char** argv, Args& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--together") {
            for (++i; i < argc; ++i) a.together.emplace_back(argv[i]);
            return !a.together.empty();
        }
        if (i + 1 >= argc) return false;
        const std::string value = argv[++i];
        if (arg == "--program")
            a.program = value;
        else if (arg == "--assets")
            a.assets = value;
        else if (arg == "--data")
            a.data = value;
        else if (arg == "--report")
            a.report = value;
        else if (arg == "--seed")
            a.seed = value;
        else if (arg == "--events")
            a.events = value;
        else if (arg == "--scenario")
            a.scenario = value;
        else if (arg == "--slow-seconds")
            a.slowSeconds = std::atof(value.c_str());
        else
            return false;
    }
    return !a.program.empty() && !a.data.empty() && !a.report.empty() && !a.seed.empty() && !a.events.empty();
}

/// One seed: the server, then the monkey talking to it.
int playSeed(const Args& a) {
    devserver::Options options;
    if (!devserver::parseScenario(a.scenario, options.scenario)) {
        std::fprintf(stderr, "monkey seed: no scenario %s\n", a.scenario.c_str());
        return 2;
    }
    if (a.slowSeconds >= 0) options.slowSeconds = a.slowSeconds;
    options.log = [](const std::string&) {};
    devserver::DevServer server(options);
    if (!server.start()) return 2;

    std::filesystem::remove_all(a.data);
    // The report's folder may not exist yet on a fresh build: the seeds can be the first tests to run.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(a.report).parent_path(), ignored);
    std::vector<std::string> args = {a.program, "--headless", "--monkey", a.seed, "--events", a.events,
                                     "--data", a.data, "--server", server.url()};
    if (!a.assets.empty()) args.insert(args.end(), {"--assets", a.assets});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The report is the monkey's standard output; what it says on failure (the replay script, a
    // sanitizer's report) goes on to this program's standard error, where CTest shows it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, a.report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, a.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "monkey seed: cannot start %s\n", a.program.c_str());
        return 2;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    server.stop();
    std::ifstream in(a.report);
    std::printf("scenario %s\n%s", a.scenario.c_str(),
                std::string(std::istreambuf_iterator<char>(in), {}).c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

// --- all the seeds together ------------------------------------------------------------------------

struct Report {
    std::string seed;
    std::map<std::string, std::vector<long>> games;  // entered, stages started, endings reached
    std::map<std::string, long> dialogs;
    long slots = 0;
};

Report readReport(const std::string& path) {
    Report r;
    std::ifstream in(path);
    static const std::regex seed(R"(^monkey: seed (\d+): )");
    static const std::regex game(R"(: game (\S+): entered (\d+), stages started (\d+), endings reached (\d+))");
    static const std::regex slots(R"(: \d+ of (\d+) games entered)");
    static const std::regex menu(R"(: menu: (.*))");
    static const std::regex dialog(R"(([a-z ]+) (\d+))");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (r.seed.empty() && std::regex_search(line, m, seed)) r.seed = m[1];
        if (std::regex_search(line, m, game)) {
            r.games[m[1]] = {std::stol(m[2]), std::stol(m[3]), std::stol(m[4])};
        } else if (std::regex_search(line, m, slots)) {
            r.slots = std::stol(m[1]);
        } else if (std::regex_search(line, m, menu)) {
            std::stringstream list(m[1].str());
            for (std::string item; std::getline(list, item, ',');) {
                std::smatch d;
                if (std::regex_search(item, d, dialog)) {
                    std::string name = d[1];
                    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
                    r.dialogs[name] = std::stol(d[2]);
                }
            }
        }
    }
    return r;
}

int together(const std::vector<std::string>& paths) {
    std::map<std::string, long> endings, dialogs;
    long slots = 0;
    std::printf("%-6s %-16s %8s %8s %8s\n", "seed", "game", "entered", "stages", "endings");
    for (const std::string& path : paths) {
        const Report r = readReport(path);
        slots = std::max(slots, r.slots);
        for (const auto& [game, n] : r.games) {
            std::printf("%-6s %-16s %8ld %8ld %8ld\n", r.seed.c_str(), game.c_str(), n[0], n[1], n[2]);
            endings[game] += n[2];
        }
        std::string menu;
        for (const auto& [name, n] : r.dialogs) {
            dialogs[name] += n;
            menu += (menu.empty() ? "" : ", ") + name + " " + std::to_string(n);
        }
        std::printf("%-6s menu: %s\n", r.seed.c_str(), menu.c_str());
    }
    std::vector<std::string> missing;
    long ended = 0;
    for (const auto& [game, n] : endings) ended += n > 0;
    if (slots == 0 || ended < slots)
        missing.push_back(std::to_string(ended) + " of " + std::to_string(slots) + " games played to the end");
    for (const auto& [name, n] : dialogs)
        if (n == 0) missing.push_back("no " + name);
    if (dialogs.empty()) missing.push_back("no menu seen");
    if (missing.empty()) {
        std::printf("together: every game played to its ending, every dialog of the menu opened\n");
        return 0;
    }
    for (const std::string& m : missing) std::printf("together: %s\n", m.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Args args;
    if (!parse(argc, argv, args)) {
        std::fprintf(stderr,
                     "usage: tamiro_monkey_seed --program TAMIRO --data DIR --report FILE --seed N --events N\n"
                     "                          [--assets DIR] [--scenario NAME] [--slow-seconds S]\n"
                     "       tamiro_monkey_seed --together FILE...\n");
        return 2;
    }
    return args.together.empty() ? playSeed(args) : together(args.together);
}
