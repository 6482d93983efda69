#pragma once

class CLuaVirtualMachine;

// Points the global "this" at an object's table for the guard's life, then puts back the value it
// had. When "this" was nil nothing is put back: the global keeps the table.
class CLuaThis {
public:
    CLuaThis(CLuaVirtualMachine& machine, int tableRef);
    virtual ~CLuaThis();

private:
    CLuaThis(const CLuaThis&) = delete;
    CLuaThis& operator=(const CLuaThis&) = delete;

    int m_savedRef;
    CLuaVirtualMachine* m_machine;
    unsigned m_generation;
};
