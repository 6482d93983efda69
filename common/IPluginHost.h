#pragma once

#include "common/CRefPtr.h"
#include "common/IPelkDevice.h"

class CommPortSettings;

// The host's services. Unused positions keep their places so the later ones keep theirs.
class IPluginHost {
public:
    virtual int EditCommSettings(HWND parent, CommPortSettings* settings) = 0;
    virtual int FillComPortCombo(HWND combo, int flags) = 0;
    virtual int Reserved3() = 0;
    virtual int Log(const char* text, int level) = 0;
    virtual int AddInformationPage(const char* title, HWND page, HICON icon) = 0;
    virtual int Reserved6() = 0;
    virtual int LocalizeDialog(HWND dialog) = 0;
    virtual const char* Translate(const char* text) = 0;
    virtual int Reserved9() = 0;
    virtual CRefPtr<IPelkDevice> GetDevice(int index) = 0;

protected:
    ~IPluginHost() = default;
};

// Log levels.
enum { LOG_ERROR = 1, LOG_SUCCESS = 2, LOG_TRACE = 3 };
