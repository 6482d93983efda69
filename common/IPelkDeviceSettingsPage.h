#pragma once

#include "common/IRefCountedMultiThread.h"

// The interface part of every settings page.
class IPelkDeviceSettingsPage : public LumicUtilities::IRefCountedMultiThread {
public:
    ~IPelkDeviceSettingsPage() override {}
    virtual HWND GetWindowHandle() = 0;
    virtual const char* GetSettingsString() = 0;
};
