// What the tests of the pages with streams share: a page made by its factory inside a host window,
// read back through its controls, and the stream library's dialog answered as a person would.
#pragma once

#include "support/PageFixture.h"
#include "common/IPelkDeviceFactory.h"
#include "common/IPelkDeviceSettingsPage.h"
#include "plugin/PluginHost.h"
#include "streams/StreamSettingsDialog.h"

#include <fw/ui_driver.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace fwtest {

class StreamPageFixture : public PageFixture {
protected:
    explicit StreamPageFixture(IPelkDeviceFactory& factory) : factory(factory) {}
    HWND Open(const char* settings) { return OpenPage(factory, settings); }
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
};

} // namespace fwtest
