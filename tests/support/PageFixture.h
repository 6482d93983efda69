// What the settings-page tests share: the host's services in the plug-in's host slot, a host window
// the page is embedded in, fake ports listed by the host, and the page made by its factory.
#pragma once

#include "host/HostLog.h"
#include "host/HostServices.h"
#include "common/IPelkDeviceFactory.h"
#include "plugin/PluginHost.h"

#include <fw/ports.h>
#include <fw/ui_driver.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace fwtest {

class PageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        SetPluginHost(&services);
        frame = CreateWindowExA(0, "Static", "host", WS_VISIBLE, 0, 0, 640, 400, nullptr, nullptr, nullptr,
                                nullptr);
    }
    void TearDown() override {
        Close();
        DestroyWindow(frame);
        Ports({});
        SetPluginHost(nullptr);
    }
    // The host lists exactly these ports, each a fake port.
    void Ports(std::vector<std::string> names) {
        for (const std::string& name : ports)
            fw_RemovePort(name.c_str());
        fakes.clear();
        ports = std::move(names);
        for (const std::string& name : ports)
            fakes.push_back(fw_CreateFakePort(name.c_str()));
    }
    // A page of the factory's type filled from the settings, shown as the host shows the pages it embeds.
    HWND OpenPage(IPelkDeviceFactory& factory, const char* settings) {
        Close();
        factory.CreateSettingsPage(&page, frame, settings);
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        ShowWindow(page->GetWindowHandle(), SW_SHOW);
        return page->GetWindowHandle();
    }
    void Close() {
        if (page)
            page->Release();
        page = nullptr;
    }
    std::string Settings() { return page->GetSettingsString(); }
    std::string Text(int id) {
        char text[1024];
        GetDlgItemTextA(page->GetWindowHandle(), id, text, sizeof text);
        return text;
    }

    host::HostLog log{stderr};
    host::HostServices services{log};
    HWND frame = nullptr;
    IPelkDeviceSettingsPage* page = nullptr;
    std::vector<std::string> ports;
    std::vector<std::shared_ptr<fw::FakePort>> fakes;
    fw::ui::Driver driver;
};

} // namespace fwtest
