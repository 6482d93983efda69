/*
 * Supplies devices that answer UDP requests from a serial port, and reuses the UDP Manager's page
 * to edit them. The page is built in full first, then its remote host controls are hidden, so both
 * device types share one page class and one settings text.
 */
#include "plugin/devices/SimpleUdpManager/CSimpleUdpManagerFactory.h"
#include "plugin/FirstUse.h"

#include "plugin/devices/SimpleUdpManager/CSimpleUdpManager.h"
#include "plugin/devices/UdpManager/CUdpManagerPage.h"

CSimpleUdpManagerFactory::CSimpleUdpManagerFactory()
    : CDeviceFactoryBase("Simple UDP Manager",
                         "Simple UDP manager device waits data from the client and sends it to serial port. "
                         "Then it waits for response and sends it back to the client.",
                         133) {}

IPelkDevice** CSimpleUdpManagerFactory::CreateDevice(IPelkDevice** device) {
    return MakeDevice<CSimpleUdpManager>(device);
}

IPelkDeviceSettingsPage** CSimpleUdpManagerFactory::CreateSettingsPage(IPelkDeviceSettingsPage** page,
                                                                       HWND parent, const char* settings) {
    CSettingsPageBase::Make<CUdpManagerPage>(page, parent, settings);
    // Make reports its result through the page pointer, which must be checked before its window is
    // used.
    if (!page || !*page)
        return page;
    // The hidden list still carries the text's hosts through the page unchanged.
    const HWND window = (*page)->GetWindowHandle();
    // Hiding leaves the controls in place, so page code that looks them up by id still finds them.
    for (int id :
         {CUdpManagerPage::IDC_REMOTE_GROUP, CUdpManagerPage::IDC_HOST_LIST, CUdpManagerPage::IDC_ADD,
          CUdpManagerPage::IDC_DELETE, CUdpManagerPage::IDC_MODIFY, CUdpManagerPage::IDC_CLEAR})
        ShowWindow(GetDlgItem(window, id), SW_HIDE);
    return page;
}

CSimpleUdpManagerFactory& GetCSimpleUdpManagerFactory() {
    return FirstUse<CSimpleUdpManagerFactory>();
}
