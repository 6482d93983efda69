// ferrowind-host: a small host that loads the plug-in and runs devices from a configuration file.
#include "host/DemoConfig.h"
#include "host/HostConfig.h"
#include "host/DemoTraffic.h"
#include "host/HostLog.h"
#include "host/HostRunner.h"
#include "host/PageCommand.h"

#include <csignal>
#include <cstring>
#include <iostream>
#include <pthread.h>
#if __has_include(<winsock2.h>)
#include <winsock2.h>
#define FW_HOST_SOCKETS 1
#endif

namespace {

// Status 2 marks a wrong command line, apart from the 1 returned for an unreadable configuration.
int Usage() {
    std::cerr << "usage: ferrowind-host [-v] list | check CONFIG | run CONFIG | demo | page TYPE [SETTINGS] "
                 "[-c CONFIG]\n";
    return 2;
}

void WaitForStopSignal(const sigset_t& signals) {
    // sigwait needs the set blocked already, which main does first; which signal came makes no
    // difference.
    int received = 0;
    sigwait(&signals, &received);
}

} // namespace

int main(int argc, char** argv) {
    // SIGINT and SIGTERM are taken by sigwait; every thread started later inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a pipe or socket whose reader has gone then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    // Index of the command word: for "-v run a.cfg" it becomes 2, and argc 4 equals first + 2.
    int first = 1;
    bool verbose = false;
    if (argc > first && std::strcmp(argv[first], "-v") == 0) {
        verbose = true;
        ++first;
    }
    if (argc <= first)
        return Usage();
    const std::string command = argv[first];
    // Leaves before the socket setup and the log; its argument array starts at the command word
    // itself.
    if (command == "page")
        return RunPageCommand(argc - first, argv + first);

#ifdef FW_HOST_SOCKETS
    WSADATA wsa;
    // Winsock has to be started before the process makes its first socket call.
    WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
    host::HostLog log;
    log.SetVerbose(verbose);
    host::HostRunner runner(log, std::cout, std::cerr);
    auto wait = [&] { WaitForStopSignal(stopSignals); };

    if (command == "list" && argc == first + 1)
        return runner.List();
    if (command == "demo" && argc == first + 1) {
        host::DemoTraffic traffic(log);
        // Traffic lives only inside the wait callback: it starts when the runner calls it and is
        // stopped before control returns to the runner.
        return runner.Run(host::kDemoConfig, [&] {
            traffic.Start();
            wait();
            traffic.Stop();
        });
    }
    if ((command == "check" || command == "run") && argc == first + 2) {
        std::string text, error;
        if (!host::ReadConfigFile(argv[first + 1], &text, &error)) {
            std::cerr << "ferrowind-host: " << error << "\n";
            return 1;
        }
        return command == "check" ? runner.Check(text) : runner.Run(text, wait);
    }
    return Usage();
}
