// A local stand-in for the maker's servers (RPC, report, file, policy) on one
// loopback port, for play and tests. Runs until SIGINT or SIGTERM.
//
//   tamiro_devserver [--port N] [--scenario normal|maintenance|update|empty|broken|slow|down|bad-pictures]
//                    [--slow-seconds S] [--bundle-version TEXT] [--bundle-dir DIR]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/devserver/DevServer.h"

int main(int argc, char** argv) {
    devserver::Options options;
    options.port = 18080;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--port" && hasValue) {
            options.port = std::atoi(argv[++i]);
        } else if (a == "--scenario" && hasValue && devserver::parseScenario(argv[i + 1], options.scenario)) {
            ++i;
        } else if (a == "--slow-seconds" && hasValue) {
            options.slowSeconds = std::atof(argv[++i]);
        } else if (a == "--bundle-version" && hasValue) {
            options.bundleVersion = argv[++i];
        } else if (a == "--bundle-dir" && hasValue) {
            options.bundleFolder = argv[++i];
        } else {
            std::fprintf(stderr,
                         "devserver: bad argument %s\n"
                         "usage: tamiro_devserver [--port N] [--scenario "
                         "normal|maintenance|update|empty|broken|slow|down|bad-pictures]\n"
                         "                        [--slow-seconds S] [--bundle-version TEXT] [--bundle-dir DIR]\n",
                         a.c_str());
            return 2;
        }
    }
    // Blocked before any thread starts, so every thread inherits the mask and sigwait below hears them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    devserver::DevServer server(options);
    if (!server.start()) return 1;
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
