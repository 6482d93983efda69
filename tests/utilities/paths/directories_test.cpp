// The folder calls the walker runs on.
#include "ScratchTree.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using pathtest::ScratchTree;

// Pins down how the Win32 folder calls behave: searching with patterns, reading attributes,
// closing handles, building full paths and changing the current folder. Each test that touches the
// disk first creates a ScratchTree, which makes a fresh folder current, so the relative paths
// resolve inside it. This helper runs a whole search and returns the names in the order found, or
// an empty list when the search cannot start. The tests accept both slash and backslash as
// separators.
std::vector<std::string> List(const char* pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    // FindFirstFileA has already filled data with the first entry, so it is stored before asking
    // for the next.
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    // The error is read before FindClose, since a later call may overwrite it; this value tells a
    // normal end from a failure.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    return names;
}

class FolderCalls : public testing::Test {
protected:
    // The names mix letter case, extensions and a folder so that the patterns can tell them apart.
    // File creates the parent folder s on first use.
    FolderCalls() {
        tree.File("s/one.lua", "12345");
        tree.File("s/two.LUA");
        tree.File("s/three.txt");
        tree.File("s/noext");
        tree.Folder("s/Dir");
    }
    ScratchTree tree;
};

struct PatternCase {
    const char* pattern;
    std::vector<std::string> names;
};

// FolderCalls already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class FolderPatterns : public FolderCalls, public testing::WithParamInterface<PatternCase> {};

TEST_P(FolderPatterns, ListMatchingNamesInOrder) {
    EXPECT_EQ(List(GetParam().pattern), GetParam().names);
}

// Matching ignores case, and *.* also takes names without a dot. A pattern ending in a bare dot
// takes only names without an extension, here the two dot entries, Dir and noext. A folder with a
// trailing separator but no pattern finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderPatterns,
    testing::Values(PatternCase{"s\\*.*", {".", "..", "Dir", "noext", "one.lua", "three.txt", "two.LUA"}},
                    PatternCase{"s/*", {".", "..", "Dir", "noext", "one.lua", "three.txt", "two.LUA"}},
                    PatternCase{"s\\*.lua", {"one.lua", "two.LUA"}}, PatternCase{"s\\?ne.*", {"one.lua"}},
                    PatternCase{"s\\t*.*t", {"three.txt"}}, PatternCase{"s\\*.", {".", "..", "Dir", "noext"}},
                    PatternCase{"s\\THREE.TXT", {"three.txt"}}, PatternCase{"s\\noext.*", {"noext"}},
                    PatternCase{"s\\*.exe", {}}, PatternCase{"s\\", {}}));

TEST_F(FolderCalls, EntriesCarryAttributesAndSizes) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("s\\one.lua", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_FALSE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_TRUE(FindClose(find));
    find = FindFirstFileA("s/Dir", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(FindClose(find));
    // The result is masked because a folder may carry other attribute bits as well.
    EXPECT_EQ(GetFileAttributesA("s\\Dir") & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA("s\\one.lua"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA("s\\none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(FolderCalls, SearchErrors) {
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA("missing\\*.*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // The folder exists but nothing matches, which gives a different error from the missing folder
    // above.
    EXPECT_EQ(FindFirstFileA("s\\*.exe", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileA("s\\*.*", nullptr), INVALID_HANDLE_VALUE);
}

TEST_F(FolderCalls, ClosedSearchHandlesAreDead) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("s\\*.*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindClose(find));
    // CloseHandle closes a search too.
    find = FindFirstFileA("s\\*.*", &data);
    EXPECT_TRUE(CloseHandle(find));
    EXPECT_FALSE(FindClose(find));
    // FindClose leaves any other handle open.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(FindClose(event));
    // Setting the event shows that the refused FindClose did not close it.
    EXPECT_TRUE(SetEvent(event));
    EXPECT_TRUE(CloseHandle(event));
}

TEST_F(FolderCalls, SearchIsASnapshot) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("s\\*.lua", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    tree.File("s/added.lua");
    std::filesystem::remove(tree.Path("s/two.LUA"));
    // The search keeps the names it found when opened: two.LUA still comes although it is deleted,
    // and added.lua never does.
    EXPECT_TRUE(FindNextFileA(find, &data));
    EXPECT_STREQ(data.cFileName, "two.LUA");
    EXPECT_FALSE(FindNextFileA(find, &data));
    FindClose(find);
}

struct FullPathCase {
    const char* relative;
    const char* expected; // "~" stands for the scratch folder
};

class FullPaths : public testing::TestWithParam<FullPathCase> {};

TEST_P(FullPaths, AreLexical) {
    ScratchTree tree;
    char buffer[MAX_PATH];
    ASSERT_NE(_fullpath(buffer, GetParam().relative, sizeof buffer), nullptr);
    const std::string expected = GetParam().expected;
    EXPECT_EQ(buffer, expected[0] == '~' ? tree.Path() + expected.substr(1) : expected);
}

// The paths need not exist, as only their text is worked on. In the third case the single dot is
// dropped and the double dot removes b, leaving a/c. A double dot at the root stays there, and a
// trailing separator is kept.
INSTANTIATE_TEST_SUITE_P(Cases, FullPaths,
                         testing::Values(FullPathCase{"", "~"}, FullPathCase{".", "~"},
                                         FullPathCase{"a\\.\\b\\..\\c", "~/a/c"},
                                         FullPathCase{"a//b", "~/a/b"}, FullPathCase{"dir\\", "~/dir/"},
                                         FullPathCase{"\\x\\y", "/x/y"}, FullPathCase{"/x/../../y", "/y"},
                                         FullPathCase{"/..", "/"},
                                         FullPathCase{"caf\xc3\xa9\\A b", "~/caf\xc3\xa9/A b"}));

TEST(FullPath, BufferLimits) {
    char small[4];
    EXPECT_EQ(_fullpath(small, "/abcd", sizeof small), nullptr);
    // Three characters and the terminator fill the 4 bytes exactly, while /abcd would need 6.
    EXPECT_NE(_fullpath(small, "/ab", sizeof small), nullptr);
    EXPECT_STREQ(small, "/ab");
    // With a null buffer the call allocates the result, which the caller must free.
    char* allocated = _fullpath(nullptr, "/a/b", 0);
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "/a/b");
    free(allocated);
}

TEST(CurrentDirectory, SizesAndChanges) {
    ScratchTree tree;
    const std::string cwd = tree.Path();
    char tiny[2] = {'k', 0};
    // A buffer that is too small is left untouched and the result counts the terminator; on
    // success below, the result is the length without it. Callers tell the two apart by comparing
    // the result with the buffer size.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof tiny, tiny), cwd.size() + 1);
    EXPECT_EQ(tiny[0], 'k');
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), cwd.size() + 1);
    char buffer[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), cwd.size());
    EXPECT_EQ(buffer, cwd);

    EXPECT_TRUE(CreateDirectoryA("made", nullptr));
    EXPECT_FALSE(CreateDirectoryA("made", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last folder of a path is created, so a missing parent is an error.
    EXPECT_FALSE(CreateDirectoryA("none\\made", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_TRUE(CreateDirectoryA("made\\inner", nullptr));

    EXPECT_TRUE(SetCurrentDirectoryA("made\\inner"));
    EXPECT_EQ(pathtest::Cwd(), cwd + "/made/inner");
    EXPECT_FALSE(SetCurrentDirectoryA("nowhere"));
    EXPECT_FALSE(SetCurrentDirectoryA(""));
    // Failed changes must leave the current folder where it was.
    EXPECT_EQ(pathtest::Cwd(), cwd + "/made/inner");
    EXPECT_TRUE(SetCurrentDirectoryA(cwd.c_str()));
}

} // namespace
