// The common file and colour dialogs, answered by the driver.
#include <afxdlgs.h>
#include <fw/ui_driver.h>

#include <gtest/gtest.h>

namespace {

using fw::ui::Driver;

// Answers are queued before DoModal, which takes the next one instead of waiting for a person.
TEST(CommonDialogsTest, FileDialogsTakeTheAnsweredPath) {
    Driver driver;
    driver.AnswerNextFile("/tmp/scripts/run.lua");
    CFileDialog open(TRUE, "lua", "start.lua", OFN_FILEMUSTEXIST, "Scripts (*.lua)|*.lua||");
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), "/tmp/scripts/run.lua");
    EXPECT_EQ(open.GetFileName(), "run.lua");
    EXPECT_EQ(open.GetFileExt(), "lua");
    // The false makes this answer a cancel, so the dialog keeps the name it was constructed with.
    driver.AnswerNextFile("", false);
    CFileDialog save(FALSE, nullptr, "keep.txt");
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_EQ(save.GetPathName(), "keep.txt");
    // Nobody to answer: cancelled at once, and said so.
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    // The cancel that was queued is not counted, only the call that found no answer.
    EXPECT_EQ(driver.Unanswered(), 1);
}

TEST(CommonDialogsTest, AShortBufferIsReportedNotOverflowed) {
    Driver driver;
    driver.AnswerNextFile("/a/long/path.txt");
    // The path has 16 characters and a terminator, too much for 8 bytes. The call must fail with
    // its own code and leave the old text whole.
    char file[8] = "x";
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    EXPECT_FALSE(GetOpenFileNameA(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    EXPECT_STREQ(file, "x");
}

TEST(CommonDialogsTest, TheColourDialogTakesTheAnsweredColour) {
    Driver driver;
    driver.AnswerNextColor(RGB(10, 20, 30));
    CColorDialog dialog(RGB(1, 2, 3));
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.GetColor(), RGB(10, 20, 30));
    // A cancelled answer's colour is ignored; the one given to the constructor stays.
    driver.AnswerNextColor(RGB(0, 0, 0), false);
    CColorDialog kept(RGB(1, 2, 3));
    EXPECT_EQ(kept.DoModal(), IDCANCEL);
    EXPECT_EQ(kept.GetColor(), RGB(1, 2, 3));
}

} // namespace
