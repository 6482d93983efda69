#include "host/PageCommand.h"

#include <cstdio>

int RunPageCommand(int, char**) {
    std::fprintf(stderr, "ferrowind-host: settings pages need the window layer\n");
    return 2;
}
