#include "lua_host/LuaTrace.h"

#include <cstdio>

int LuaTrace(lua_State* state) {
    const char* message = lua_tostring(state, 1);
    // Called straight from native code there is no calling function to name.
    const char* source = "?";
    int line = -1;
    lua_Debug record{};
    if (lua_getstack(state, 1, &record) && lua_getinfo(state, "Snl", &record)) {
        source = record.source;
        line = record.currentline;
    }
    printf("script: %s -- at %s(%d)\n", message ? message : "(null)", source, line);
    fflush(stdout);
    return 0;
}
