/*
 * Interface that creates devices of one type and the pages for editing their settings strings, and
 * describes that type by name, text and picture.
 */
#pragma once

#include "common/IPelkDevice.h"
#include "common/IPelkDeviceSettingsPage.h"

// One static object per device type.
class IPelkDeviceFactory {
public:
    virtual ~IPelkDeviceFactory() {}
    virtual IPelkDevice** CreateDevice(IPelkDevice** device) = 0;
    virtual const char* GetDescription() = 0;
    virtual const char* GetTypeName() = 0;
    virtual HBITMAP GetPicture() = 0;
    virtual void TypeHook() {}
    // A factory that doesn't override this reports true.
    virtual bool GetTypeFlag() { return true; }
    virtual IPelkDeviceSettingsPage** CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                         const char* settings) = 0;
};
