#pragma once

#include <string>
#include <vector>

namespace host {

// What the command line asks for. Options stand anywhere among the arguments.
struct CommandLine {
    enum Action { Command, Help, Version, Mistake } action = Mistake;
    bool verbose = false;
    std::vector<std::string> words; // the command and its arguments, options taken out
    std::string mistake;            // what was not understood, when it can be told
};

CommandLine ReadCommandLine(int argc, char** argv);

// What is wrong with words that no command takes as they are ("unknown command \"frob\"").
std::string CommandMistake(const std::vector<std::string>& words);

// One line per command; the text -h prints, and a mistake prints to standard error.
extern const char* const kUsage;
// "ferrowind-host" and the version the build was made as.
std::string VersionText();

} // namespace host
