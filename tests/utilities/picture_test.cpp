/*
 * Loads GIF pictures through CPicture, from module resources and from memory buffers, and checks
 * the bitmap and size it then holds. A load replaces what the object held before, and a failed
 * load leaves it empty with no bitmap and zero size. ReadFile supplies the GIF bytes for the
 * buffer tests from the source folder.
 */
#include "utilities/CPicture.h"

#include <afxwin.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

namespace {

// A file that can't be opened gives an empty vector, not an error, so callers notice it through a
// size check or a failed load.
std::vector<BYTE> ReadFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

TEST(Picture, EveryDevicePictureLoadsFromTheModule) {
    HMODULE module = AfxGetStaticModuleState()->resourceHandle;
    for (unsigned id : {130u, 131u, 132u, 133u, 147u, 149u}) {
        CPicture picture;
        ASSERT_TRUE(picture.LoadFromResource(module, id)) << id;
        EXPECT_EQ(picture.GetWidth(), 48);
        EXPECT_EQ(picture.GetHeight(), 48);
        EXPECT_NE(picture.GetBitmap(), nullptr);
    }
}

TEST(Picture, MissingResourceLeavesItEmpty) {
    HMODULE module = AfxGetStaticModuleState()->resourceHandle;
    CPicture picture;
    ASSERT_TRUE(picture.LoadFromResource(module, 130));
    // The handle is kept so that the test can ask about the first bitmap after the picture has let
    // go of it.
    HBITMAP first = picture.GetBitmap();
    EXPECT_FALSE(picture.LoadFromResource(module, 999));
    EXPECT_EQ(picture.GetBitmap(), nullptr);
    EXPECT_EQ(picture.GetWidth(), 0);
    EXPECT_EQ(picture.GetHeight(), 0);
    EXPECT_FALSE(DeleteObject(first)) << "the first bitmap was deleted by the second load";
}

TEST(Picture, DamagedGifFailsCleanly) {
    std::vector<BYTE> bytes = ReadFile(FW_SOURCE_DIR "/resources/gif/130.gif");
    ASSERT_GT(bytes.size(), 100u);
    // One object takes all the bad buffers and then the good one, which shows that a failed load
    // does not spoil it for the next.
    CPicture picture;
    // A GIF signature and screen descriptor take 6 + 7 = 13 bytes, so a cut at 40 leaves 27 bytes
    // of the colour table, or nine entries of three bytes.
    const std::vector<std::vector<BYTE>> damaged = {
        std::vector<BYTE>(bytes.begin(), bytes.begin() + 40), // cut inside the colour table
        std::vector<BYTE>(bytes.begin(), bytes.begin() + 13), // header only
        std::vector<BYTE>{'G', 'I', 'F'},                     // too short
        std::vector<BYTE>(bytes.size(), 0x5A),                // not a GIF
    };
    for (const auto& data : damaged) {
        EXPECT_FALSE(picture.LoadFromBuffer(data.data(), static_cast<int>(data.size())));
        EXPECT_EQ(picture.GetBitmap(), nullptr);
        EXPECT_EQ(picture.GetWidth(), 0);
    }
    EXPECT_FALSE(picture.LoadFromBuffer(nullptr, 10));
    EXPECT_TRUE(picture.LoadFromBuffer(bytes.data(), static_cast<int>(bytes.size())));
}

TEST(Picture, KeepsTheFirstFramePixels) {
    std::vector<BYTE> bytes = ReadFile(FW_SOURCE_DIR "/resources/gif/149.gif");
    CPicture picture;
    ASSERT_TRUE(picture.LoadFromBuffer(bytes.data(), static_cast<int>(bytes.size())));
    std::vector<DWORD> pixels(48 * 48);
    // The last argument counts pixels, not bytes: 48 * 48 = 2304.
    ASSERT_TRUE(fw_GetBitmapPixels(picture.GetBitmap(), pixels.data(), pixels.size()));
    EXPECT_EQ(pixels[0], 0xFFFFFFu) << "corner is the white background";
    // The index is row * width + column, so 24 * 48 + 24 = 1176 is the pixel in row 24, column 24.
    EXPECT_EQ(pixels[24 * 48 + 24], 0x102040u) << "centre of the eye is the dark pupil";
}

} // namespace
