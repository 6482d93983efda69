/*
 * Supplies what device factories have in common: their texts, a picture cached after a single load
 * attempt, and a default answer of no settings page.
 */
#include "plugin/CDeviceFactoryBase.h"
#include "plugin/FirstUse.h"

#include <afxwin.h>

// Only the pointer to the type name is kept, so that string must outlive the factory; the
// description is copied.
CDeviceFactoryBase::CDeviceFactoryBase(const char* typeName, const char* description, unsigned pictureId)
    : m_typeName(typeName),
      m_description(std::string(description) + "\n\n* This device does not create new serial port."),
      m_pictureId(pictureId), m_picture(nullptr), m_pictureTried(false) {}

HBITMAP CDeviceFactoryBase::GetPicture() {
    // Makes AfxGetResourceHandle below answer with the plug-in's resources.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!m_pictureTried) {
        // A failed load is not tried again.
        m_pictureTried = true;
        m_picture = &MakeUntilUnload<CPicture>();
        m_picture->LoadFromResource(AfxGetResourceHandle(), m_pictureId);
    }
    return m_picture ? m_picture->GetBitmap() : nullptr;
}

IPelkDeviceSettingsPage** CDeviceFactoryBase::CreateSettingsPage(IPelkDeviceSettingsPage** page, HWND,
                                                                 const char*) {
    // Types whose page is not built yet offer none.
    if (page)
        *page = nullptr;
    return page;
}
