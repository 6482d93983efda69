#pragma once

#include <string>
#include <vector>

namespace host {

// What the command line asks for. Options stand anywhere among the arguments.
struct CommandLine {
    enum Action { Command, Help, Version, Mistake } action = Mistake;
    bool verbose = false;
    std::vector<std::string> words; // the command and its arguments, options taken out
};

CommandLine ReadCommandLine(int argc, char** argv);

// One line per command; the text -h prints, and a mistake prints to standard error.
extern const char* const kUsage;
// "ferrowind-host" and the version the build was made as.
std::string VersionText();

} // namespace host
