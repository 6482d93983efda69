// ferrowind-host: a small host that loads the plug-in and runs devices from a configuration file.
#include "host/CommandLine.h"
#include "host/DemoConfig.h"
#include "host/DemoTraffic.h"
#include "host/HostConfig.h"
#include "host/HostLog.h"
#include "host/HostRunner.h"
#include "host/PageCommand.h"
#include "host/StopSignals.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <unistd.h>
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

// Tests shorten the bound on a device's Start or Stop through the environment, so that leaving a
// device is shown without waiting out the real one.
void ApplyCallBound(host::HostRunner& runner) {
    const char* text = std::getenv("FERROWIND_TEST_CALL_BOUND_MS");
    if (!text)
        return;
    char* end = nullptr;
    const long milliseconds = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && milliseconds > 0)
        runner.SetCallBound(std::chrono::milliseconds(milliseconds));
}

// A device that was left still runs plug-in code on its own thread: the process ends here, with the
// log written out, before anything it may use is torn down.
int Finish(const host::HostRunner& runner, int code) {
    if (!runner.LeftADevice())
        return code;
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    _exit(code);
}

} // namespace

int main(int argc, char** argv) {
    // Before any thread starts, so that every thread inherits the mask.
    host::StopSignals stopSignals;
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
    ApplyCallBound(runner);
    auto wait = [&] { stopSignals.Wait(); };

    if (command == "list" && words.size() == 1)
        return runner.List();
    if (command == "demo" && words.size() == 1) {
        host::DemoTraffic traffic(log);
        return Finish(runner, runner.Run(host::kDemoConfig, stopSignals, [&] {
            traffic.Start();
            wait();
            traffic.Stop();
        }));
    }
    if ((command == "check" || command == "run") && words.size() == 2) {
        std::string text, error;
        if (!host::ReadConfigFile(words[1].c_str(), &text, &error)) {
            std::cerr << "ferrowind-host: " << error << "\n";
            return 1;
        }
        return command == "check" ? runner.Check(text) : Finish(runner, runner.Run(text, stopSignals, wait));
    }
    return Usage(host::CommandMistake(words));
}
