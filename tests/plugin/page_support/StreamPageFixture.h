// What the tests of the pages with streams share: a page made by its factory inside a host window,
// read back through its controls, and the stream library's dialog answered as a person would.
#pragma once

#include "host/HostLog.h"
#include "host/HostServices.h"
#include "plugin/IPelkDeviceFactory.h"
#include "plugin/IPelkDeviceSettingsPage.h"
#include "plugin/PluginHost.h"
#include "streams/StreamSettingsDialog.h"

#include <fw/ui_driver.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace fwtest {

class StreamPageFixture : public ::testing::Test {
protected:
    explicit StreamPageFixture(IPelkDeviceFactory& factory) : factory(factory) {}
    void SetUp() override {
        SetPluginHost(&services);
        frame = CreateWindowExA(0, "Static", "host", WS_VISIBLE, 0, 0, 640, 400, nullptr, nullptr, nullptr,
                                nullptr);
    }
    void TearDown() override {
        Close();
        DestroyWindow(frame);
        SetPluginHost(nullptr);
    }
    HWND Open(const char* settings) {
        factory.CreateSettingsPage(&page, frame, settings);
        EXPECT_NE(page, nullptr);
        if (!page)
            return nullptr;
        ShowWindow(page->GetWindowHandle(), SW_SHOW); // the host shows the pages it embeds
        return page->GetWindowHandle();
    }
    void Close() {
        if (page)
            page->Release();
        page = nullptr;
    }
    std::string Settings() { return page->GetSettingsString(); }
    std::string Text(int id) {
        char text[256];
        GetDlgItemTextA(page->GetWindowHandle(), id, text, sizeof text);
        return text;
    }
    // Types the text into the stream library's dialog and presses the button; shown gets what the
    // dialog held before.
    void AnswerStreamDialog(std::string text, int button, std::string* shown = nullptr) {
        driver.AnswerNextDialog([text, button, shown](fw::ui::Driver& d, HWND dialog) {
            if (shown) {
                char before[256];
                GetDlgItemTextA(dialog, streams::kStreamSettingsEdit, before, sizeof before);
                *shown = before;
            }
            d.Type(dialog, streams::kStreamSettingsEdit, text);
            d.Click(dialog, button);
        });
    }
    // Releasing the last reference destroys the window; a null out-parameter makes no page.
    void ExpectReleaseDestroysTheWindow() {
        HWND window = Open(nullptr);
        page->AddRef();
        page->Release();
        EXPECT_TRUE(IsWindow(window));
        Close();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_EQ(factory.CreateSettingsPage(nullptr, frame, ""), nullptr);
        EXPECT_EQ(GetWindow(frame, GW_CHILD), nullptr);
    }

    IPelkDeviceFactory& factory;
    host::HostLog log{stderr};
    host::HostServices services{log};
    HWND frame = nullptr;
    IPelkDeviceSettingsPage* page = nullptr;
    fw::ui::Driver driver;
};

} // namespace fwtest
