/*
 * Checks the functions that cut a path into name, title, extension and directory, and the one that
 * turns a byte count into text. The cutting functions and FormatSize run over tables of cases,
 * while GetPathDirectory has tests of its own because its result depends on the current directory.
 * Those tests use a ScratchTree and work out the expected folders from the current directory.
 */
#include "ScratchTree.h"

#include "utilities/FormatSize.h"
#include "utilities/PathFunctions.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

using pathtest::ScratchTree;

struct PathCase {
    const char* path;
    const char* fileName;
    const char* fileTitle;
    const char* extension;
};

class PathParts : public testing::TestWithParam<PathCase> {};

TEST_P(PathParts, CutAsExpected) {
    const PathCase& c = GetParam();
    EXPECT_EQ(GetPathFileName(c.path), c.fileName);
    EXPECT_EQ(GetPathFileTitle(c.path), c.fileTitle);
    EXPECT_EQ(GetPathExtension(c.path), c.extension);
}

// The title is cut from the file name, but the extension is whatever follows the last dot of the
// whole path. That is why "C:\\my.dir\\README" has the title "README" and the extension
// "dir\\README".
INSTANTIATE_TEST_SUITE_P(
    Cases, PathParts,
    testing::Values(PathCase{"C:/dir/file.txt", "file.txt", "file", "txt"}, PathCase{"C:\\dir\\", "", "", ""},
                    PathCase{"file.txt", "file.txt", "file", "txt"},
                    PathCase{"C:\\dir\\archive.tar.gz", "archive.tar.gz", "archive.tar", "gz"},
                    PathCase{".profile", ".profile", "", "profile"},
                    PathCase{"README", "README", "README", ""},
                    PathCase{"script.LUA", "script.LUA", "script", "LUA"},
                    PathCase{"C:\\my.dir\\README", "README", "README", "dir\\README"},
                    PathCase{"/mixed\\seps/name.x", "name.x", "name", "x"},
                    PathCase{"trailing.", "trailing.", "trailing", ""}, PathCase{"", "", "", ""}));

TEST(PathParts, NullPathIsEmpty) {
    EXPECT_EQ(GetPathFileName(nullptr), "");
    EXPECT_EQ(GetPathFileTitle(nullptr), "");
    EXPECT_EQ(GetPathExtension(nullptr), "");
}

TEST(PathDirectory, IsTheFolderOfTheAbsolutePath) {
    ScratchTree tree;
    const std::string cwd = pathtest::Cwd();
    const std::string parent = cwd.substr(0, cwd.rfind('/'));
    EXPECT_EQ(GetPathDirectory("/dir/file.txt"), "/dir");
    EXPECT_EQ(GetPathDirectory("\\dir\\file.txt"), "/dir");
    EXPECT_EQ(GetPathDirectory("file.txt"), cwd);
    EXPECT_EQ(GetPathDirectory("sub\\..\\sub\\file.txt"), cwd + "/sub");
    EXPECT_EQ(GetPathDirectory("sub/"), cwd + "/sub");
    // An empty or null path resolves to the current directory, whose last part is then cut off
    // like a file name, leaving the parent.
    EXPECT_EQ(GetPathDirectory(""), parent);
    EXPECT_EQ(GetPathDirectory(nullptr), parent);
    // The only slash is the first character, so nothing remains in front of it. The result is the
    // same empty string that a refused path gives.
    EXPECT_EQ(GetPathDirectory("/file.txt"), "");
}

TEST(PathDirectory, PathTooLongIsRefused) {
    // This path has 1 + 300 + 9 = 310 characters and is refused, while the one below has 1 + 200 +
    // 9 = 210 and is accepted.
    const std::string longPath = "/" + std::string(300, 'a') + "/file.txt";
    EXPECT_EQ(GetPathDirectory(longPath.c_str()), "");
    const std::string fits = "/" + std::string(200, 'a') + "/file.txt";
    EXPECT_EQ(GetPathDirectory(fits.c_str()), "/" + std::string(200, 'a'));
}

struct SizeCase {
    int64_t bytes;
    const char* text;
};

class SizeTexts : public testing::TestWithParam<SizeCase> {};

TEST_P(SizeTexts, Format) {
    EXPECT_EQ(FormatSize(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SizeTexts,
    testing::Values(SizeCase{0, "0 bytes"}, SizeCase{1024, "1024 bytes"}, SizeCase{1025, "1.00 KB"},
                    SizeCase{1536, "1.50 KB"}, SizeCase{1048576, "1024.00 KB"}, SizeCase{1048577, "1.00 MB"},
                    SizeCase{1073741824, "1024.00 MB"}, SizeCase{1073741825, "1.00 GB"},
                    SizeCase{5LL << 30, "5.00 GB"}, SizeCase{-5, "-5 bytes"},
                    // Below zero only the low 32 bits count.
                    SizeCase{-(1LL << 32) - 5, "-5 bytes"}, SizeCase{INT64_MIN, "0 bytes"},
                    // Rounded to single precision before formatting (double would give 1.01 and 39.27).
                    SizeCase{1079110565, "1.00 GB"}, SizeCase{41172337, "39.26 MB"},
                    SizeCase{INT64_MAX, "8589934592.00 GB"}));

} // namespace
