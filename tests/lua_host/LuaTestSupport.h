// A script object whose native methods record what the scripts hand them, and a fixture that runs
// scripts written into a scratch folder made current for the test.
#pragma once

#include "lua_host/CLuaScript.h"
#include "lua_host/CLuaVirtualMachine.h"
#include "utilities/paths/ScratchTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace luatest {

class RecordingScript : public CLuaScript {
public:
    explicit RecordingScript(CLuaVirtualMachine& machine) : CLuaScript(machine) {
        echoIndex = AddMethod("Echo");
        sumIndex = AddMethod("Sum");
    }
    int CallMethod(CLuaVirtualMachine& machine, int methodIndex) override {
        lua_State* state = machine.GetState();
        calls.push_back(methodIndex);
        if (methodIndex == sumIndex) {
            lua_pushnumber(state, lua_tonumber(state, 1) + lua_tonumber(state, 2));
            return 1;
        }
        for (int i = 1; i <= lua_gettop(state); ++i) {
            const char* text = lua_tostring(state, i);
            arguments.push_back(text ? text : "<none>");
        }
        return 0;
    }
    void HandleResults(CLuaVirtualMachine&, int) override {}

    int echoIndex = 0;
    int sumIndex = 0;
    std::vector<int> calls;
    std::vector<std::string> arguments;
};

// A fresh machine with one script object whose table is the global "this".
class LuaFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(machine.OpenState());
        script = std::make_unique<RecordingScript>(machine);
    }
    void TearDown() override { script.reset(); }

    lua_State* L() const { return machine.GetState(); }
    // Loads a script written to Scripts/<name>.lua by its backslash path, inside a "this" guard.
    bool Run(const std::string& name, const std::string& text);
    std::string LastError() const {
        const char* text = machine.GetLastErrorText();
        return text ? text : "<none>";
    }
    // Pushes three values the host code must never consume, answers the top with them.
    int PushSentinels() const;
    void ExpectSentinels(int top) const;

    pathtest::ScratchTree folder;
    CLuaVirtualMachine machine;
    std::unique_ptr<RecordingScript> script;
};

} // namespace luatest
