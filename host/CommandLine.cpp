#include "host/CommandLine.h"

namespace host {

const char* const kUsage =
    "usage: ferrowind-host [-v] COMMAND\n"
    "  list                  the device types, in index order, with their descriptions\n"
    "  check CONFIG          configure the devices of CONFIG and print their names\n"
    "  run CONFIG            run the devices of CONFIG until SIGINT, SIGTERM or SIGHUP\n"
    "  demo                  run a built-in configuration that needs no hardware\n"
    "  page TYPE [SETTINGS]  print TYPE's settings page filled from SETTINGS\n"
    "    -c CONFIG           with the ports of CONFIG's port and pair lines\n"
    "  help, -h, --help      print this text\n"
    "  --version             print the version\n"
    "  -v                    print the devices' trace lines too\n"
    "exit status: 0 done (run and demo: stopped by a signal); 1 a file not read, a configuration\n"
    "  refused, a device that did not start or did not return from its start or stop in time,\n"
    "  a page not shown; 2 a command line not understood\n";

std::string VersionText() {
    return std::string("ferrowind-host ") + FERROWIND_VERSION;
}

CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine line;
    bool help = false, version = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "-v")
            line.verbose = true;
        else if (word == "-h" || word == "--help")
            help = true;
        else if (word == "--version")
            version = true;
        else
            line.words.push_back(word);
    }
    if (help || (!line.words.empty() && line.words[0] == "help"))
        line.action = CommandLine::Help;
    else if (version)
        line.action = CommandLine::Version;
    else if (line.words.empty())
        line.action = CommandLine::Mistake;
    else
        line.action = CommandLine::Command;
    if (line.action != CommandLine::Command)
        return line;
    // A page's settings text may well start with "-" ("-1;..."), so the page reads its own words.
    for (size_t i = 0; i < line.words.size(); ++i)
        if (line.words[i].size() > 1 && line.words[i][0] == '-' && (i == 0 || line.words[0] != "page")) {
            line.action = CommandLine::Mistake;
            line.mistake = "unknown option \"" + line.words[i] + "\"";
            break;
        }
    return line;
}

std::string CommandMistake(const std::vector<std::string>& words) {
    if (words.empty())
        return {};
    const std::string& command = words[0];
    if (command == "list" || command == "demo")
        return command + " takes no arguments";
    if (command == "check" || command == "run")
        return command + " takes one CONFIG file";
    return "unknown command \"" + command + "\"";
}

} // namespace host
