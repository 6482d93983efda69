#pragma once

#include "common/IPelkDeviceFactory.h"
#include "utilities/CPicture.h"

#include <string>

// What the seven factories share: their texts, their picture loaded once, and the making of devices.
class CDeviceFactoryBase : public IPelkDeviceFactory {
public:
    const char* GetDescription() override { return m_description.c_str(); }
    const char* GetTypeName() override { return m_typeName; }
    HBITMAP GetPicture() override;
    IPelkDeviceSettingsPage** CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND parent,
                                                 const char* settings) override;

protected:
    // The description gets the line every type carries.
    CDeviceFactoryBase(const char* typeName, const char* description, unsigned pictureId);

    template <class TDevice> IPelkDevice** MakeDevice(IPelkDevice** device) {
        TDevice* made = new TDevice();
        made->AddRef();
        made->SetOwningFactory(this);
        *device = made;
        return device;
    }

private:
    const char* m_typeName;
    std::string m_description;
    unsigned m_pictureId;
    CPicture* m_picture; // made on the first GetPicture, kept until unload
    bool m_pictureTried;
};
