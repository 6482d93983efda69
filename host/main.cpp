// ferrowind-host: a small host that loads the plug-in and runs devices from a configuration file.
#include "host/CommandLine.h"
#include "host/DemoConfig.h"
#include "host/DemoTraffic.h"
#include "host/HostConfig.h"
#include "host/HostLog.h"
#include "host/HostRunner.h"
#include "host/PageCommand.h"

#include <csignal>
#include <iostream>
#include <pthread.h>
#include <string>
#include <vector>
#if __has_include(<winsock2.h>)
#include <winsock2.h>
#define FW_HOST_SOCKETS 1
#endif

namespace {

// The usage, after what was not understood when that can be told.
int Usage(const std::string& mistake) {
    if (!mistake.empty())
        std::cerr << "ferrowind-host: " << mistake << "\n";
    std::cerr << host::kUsage;
    return 2;
}

void WaitForStopSignal(const sigset_t& signals) {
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
    std::signal(SIGPIPE, SIG_IGN);

    const host::CommandLine line = host::ReadCommandLine(argc, argv);
    switch (line.action) {
    case host::CommandLine::Help:
        std::cout << host::kUsage;
        return 0;
    case host::CommandLine::Version:
        std::cout << host::VersionText() << "\n";
        return 0;
    case host::CommandLine::Mistake:
        return Usage(line.mistake);
    case host::CommandLine::Command:
        break;
    }
    const std::vector<std::string>& words = line.words;
    const std::string& command = words[0];
    if (command == "page") {
        std::vector<char*> pageArgs;
        for (const std::string& word : words)
            pageArgs.push_back(const_cast<char*>(word.c_str()));
        return RunPageCommand(static_cast<int>(pageArgs.size()), pageArgs.data());
    }

#ifdef FW_HOST_SOCKETS
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
    host::HostLog log;
    log.SetVerbose(line.verbose);
    host::HostRunner runner(log, std::cout, std::cerr);
    auto wait = [&] { WaitForStopSignal(stopSignals); };

    if (command == "list" && words.size() == 1)
        return runner.List();
    if (command == "demo" && words.size() == 1) {
        host::DemoTraffic traffic(log);
        return runner.Run(host::kDemoConfig, [&] {
            traffic.Start();
            wait();
            traffic.Stop();
        });
    }
    if ((command == "check" || command == "run") && words.size() == 2) {
        std::string text, error;
        if (!host::ReadConfigFile(words[1].c_str(), &text, &error)) {
            std::cerr << "ferrowind-host: " << error << "\n";
            return 1;
        }
        return command == "check" ? runner.Check(text) : runner.Run(text, wait);
    }
    return Usage(host::CommandMistake(words));
}
