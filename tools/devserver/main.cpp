// A local stand-in for the maker's servers (RPC, report, file, policy) on one
// loopback port, for play and tests. Runs until SIGINT or SIGTERM.
//
//   tamiro_devserver [--port N] [--port-file FILE]
//                    [--scenario normal|maintenance|update|empty|broken|slow|down|bad-pictures]
//                    [--slow-seconds S] [--bundle-version TEXT] [--bundle-dir DIR]
//
// --port 0 takes any free port; --port-file writes the port taken (a line) once connections are taken,
// so a script can wait for it. Exit status 3: the port is busy; 1: another reason it could not start.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/devserver/DevServer.h"

int main(int argc, char** argv) {
    devserver::Options options;
    options.port = 18080;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--port" && hasValue) {
            options.port = std::atoi(argv[++i]);
        } else if (a == "--scenario" && hasValue && devserver::parseScenario(argv[i + 1], options.scenario)) {
            ++i;
        } else if (a == "--slow-seconds" && hasValue) {
            options.slowSeconds = std::atof(argv[++i]);
        } else if (a == "--port-file" && hasValue) {
            portFile = argv[++i];
        } else if (a == "--bundle-version" && hasValue) {
            options.bundleVersion = argv[++i];
        } else if (a == "--bundle-dir" && hasValue) {
            options.bundleFolder = argv[++i];
        } else {
            std::fprintf(stderr,
                         "devserver: bad argument %s\n"
                         "usage: tamiro_devserver [--port N] [--port-file FILE] [--scenario "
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
    if (!server.start()) return server.portBusy() ? 3 : 1;
    if (!portFile.empty()) {
        std::ofstream out(portFile + ".part");
        out << server.port() << "\n";
        out.close();
        // Renamed into place whole: a reader never sees half a number.
        if (!out || std::rename((portFile + ".part").c_str(), portFile.c_str()) != 0) {
            std::fprintf(stderr, "devserver: cannot write the port file %s\n", portFile.c_str());
            server.stop();
            return 1;
        }
    }
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}
