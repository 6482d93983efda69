// The stream library's own settings dialog, answered through the driver.
#include "common/IDataStream.h"
#include "streams/StreamSettingsDialog.h"

#include <fw/ui_driver.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using fw::ui::Driver;

// Copies the text before handing it back to the factory that allocated it, so callers hold no
// library memory. A null result reads as an empty string.
std::string SettingsOf(const CRefPtr<IDataStream>& stream) {
    char* text = GetDataStreamFactory()->GetStreamSettings(stream);
    std::string kept = text ? text : "";
    GetDataStreamFactory()->FreeStreamString(text);
    return kept;
}

class StreamEditDialogTest : public ::testing::Test {
protected:
    // The caller's reference goes in both as the stream to edit and as the place for the result,
    // so an accepted dialog replaces the caller's stream and a refused one has to leave it as it
    // was.
    int Edit(CRefPtr<IDataStream>* result) {
        return GetDataStreamFactory()->EditStreamSettings(*result, result, nullptr);
    }
    // Must be called before Edit, which returns only once the dialog is over. The lambda copies
    // text and button because it runs after this call has returned.
    void Answer(std::string text, int button) {
        driver.AnswerNextDialog([text, button](Driver& d, HWND dialog) {
            d.Type(dialog, streams::kStreamSettingsEdit, text);
            d.Click(dialog, button);
        });
    }
    Driver driver;
};

TEST_F(StreamEditDialogTest, OkMakesTheStreamOfTheTypedText) {
    CRefPtr<IDataStream> stream = GetDataStreamFactory()->CreateStream("memory:edit-dialog-a");
    std::string shown;
    driver.AnswerNextDialog([&shown](Driver& d, HWND dialog) {
        char text[128];
        GetDlgItemTextA(dialog, streams::kStreamSettingsEdit, text, sizeof text);
        shown = text;
        d.Type(dialog, streams::kStreamSettingsEdit, "file:/tmp/edit-dialog.log");
        // Enter goes to the edit field instead of a click on OK, so this also covers the keyboard
        // way to accept.
        d.PressEnter(GetDlgItem(dialog, streams::kStreamSettingsEdit));
    });
    EXPECT_EQ(Edit(&stream), 1);
    EXPECT_EQ(shown, "memory:edit-dialog-a");
    EXPECT_EQ(driver.Dialogs(), std::vector<int>{streams::kStreamDialogId});
    ASSERT_TRUE(stream);
    EXPECT_STREQ(stream->GetName(), "File /tmp/edit-dialog.log");
    EXPECT_EQ(SettingsOf(stream), "file:/tmp/edit-dialog.log");
    EXPECT_FALSE(stream->IsOpen()); // the dialog never opens what it makes
}

TEST_F(StreamEditDialogTest, CancelAndEscapeLeaveTheResultAlone) {
    CRefPtr<IDataStream> stream = GetDataStreamFactory()->CreateStream("memory:edit-dialog-b");
    IDataStream* before = stream.Get();
    Answer("memory:edit-dialog-c", IDCANCEL);
    EXPECT_EQ(Edit(&stream), 0);
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, streams::kStreamSettingsEdit, "memory:edit-dialog-c");
        d.PressEscape(GetDlgItem(dialog, streams::kStreamSettingsEdit));
    });
    EXPECT_EQ(Edit(&stream), 0);
    // Comparing pointers catches a stream that was rebuilt with equal settings, which the text
    // comparison below would let through.
    EXPECT_EQ(stream.Get(), before);
    EXPECT_EQ(SettingsOf(stream), "memory:edit-dialog-b");
}

TEST_F(StreamEditDialogTest, ATextTheLibraryCannotReadIsRefused) {
    // Two separators, an empty text, a kind that is refused, and a port above 65535.
    for (const char* text : {"memory:a;b", "memory:a,b", "", "serial:COM1", "tcp:host:99999"}) {
        SCOPED_TRACE(text);
        CRefPtr<IDataStream> stream = GetDataStreamFactory()->CreateStream("memory:edit-dialog-d");
        bool stayedOpen = false;
        driver.AnswerNextDialog([&, text](Driver& d, HWND dialog) {
            d.Type(dialog, streams::kStreamSettingsEdit, text);
            // Queued before the click, because the refusal's message box comes up while OK is
            // being handled.
            d.AnswerNextMessageBox(IDOK);
            d.Click(dialog, IDOK);
            // Taken between the refusal and the Cancel that ends the dialog; afterwards it would
            // no longer tell whether OK had closed it.
            stayedOpen = IsWindowVisible(dialog);
            d.Click(dialog, IDCANCEL);
        });
        EXPECT_EQ(Edit(&stream), 0);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(SettingsOf(stream), "memory:edit-dialog-d");
    }
    // One box per refused text. It asserts because the next line indexes the first box, the one
    // for "memory:a;b".
    ASSERT_EQ(driver.MessageBoxes().size(), 5u);
    EXPECT_NE(driver.MessageBoxes()[0].find("\";\" and \",\" cannot stand"), std::string::npos);
}

TEST_F(StreamEditDialogTest, WithNobodyToAnswerOrNoResultNothingChanges) {
    CRefPtr<IDataStream> stream = GetDataStreamFactory()->CreateStream("memory:edit-dialog-e");
    EXPECT_EQ(GetDataStreamFactory()->EditStreamSettings(stream, nullptr, nullptr), 0);
    EXPECT_TRUE(driver.Dialogs().empty());
    EXPECT_EQ(Edit(&stream), 0); // no answer queued: the dialog fails instead of waiting
    EXPECT_EQ(driver.Unanswered(), 1);
    EXPECT_EQ(SettingsOf(stream), "memory:edit-dialog-e");
}

} // namespace
