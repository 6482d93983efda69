/*
 * Walks a small folder tree on disk with CFileEnumerator and checks what its callback is told. The
 * fixture builds the tree in its constructor, Recorder() makes a callback that appends each entry
 * to reports, and Names() turns those into paths relative to the tree. A test sets the flags on
 * the walker, calls Walk and compares the order of the reports, the point where the walk stops and
 * the current directory during and after it.
 */
#include "ScratchTree.h"

#include "utilities/CFileEnumerator.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using pathtest::ScratchTree;

struct Report {
    std::string name;
    std::string fullPath;
    bool folder;
    // Taken inside the callback, because a walker that changed directory and restored it at the
    // end would pass a check made only after Walk.
    std::string cwdDuringCallback;
};

class FileEnumeratorTest : public testing::Test {
protected:
    FileEnumeratorTest() {
        tree.File("walk/b.lua");
        tree.File("walk/A.txt");
        tree.File("walk/sub/c.txt");
        tree.File("walk/sub/deeper/d.txt");
        tree.File("walk/zz/e.txt");
        tree.File("walk/zz/f.txt");
    }
    // The callback stores the entry first and decides afterwards, so with stopAfter = 4 the fourth
    // entry is still recorded and then 4 < 4 returns false. A negative value never stops the walk.
    CFileEnumerator::Callback Recorder(int stopAfter = -1) {
        return [this, stopAfter](const WIN32_FIND_DATAA* entry, const char* fullPath) {
            reports.push_back(Report{entry->cFileName, fullPath,
                                     (entry->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                                     pathtest::Cwd()});
            return stopAfter < 0 || static_cast<int>(reports.size()) < stopAfter;
        };
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        // The + 1 skips the slash after the tree's path. This needs an absolute fullPath below the
        // tree, even when Walk was given a relative folder.
        for (const Report& report : reports)
            names.push_back(report.fullPath.substr(tree.Path().size() + 1));
        return names;
    }

    ScratchTree tree;
    std::vector<Report> reports;
};

TEST_F(FileEnumeratorTest, DefaultsReportThePlainEntriesOfTheFolderOnly) {
    CFileEnumerator walker(Recorder());
    walker.Walk("walk");
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk/A.txt", "walk/b.lua"}));
    for (const Report& report : reports) {
        EXPECT_EQ(report.cwdDuringCallback, tree.Path());
        EXPECT_FALSE(report.folder);
    }
    EXPECT_EQ(reports[1].name, "b.lua");
    EXPECT_EQ(pathtest::Cwd(), tree.Path());
}

TEST_F(FileEnumeratorTest, RecursiveWalkReportsFoldersBeforeTheirContents) {
    CFileEnumerator walker(Recorder());
    walker.m_recursive = true;
    walker.m_reportFolders = true;
    walker.Walk(tree.Path("walk").c_str());
    // The order is depth first: the contents of sub, including deeper, come before its sibling zz.
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk/A.txt", "walk/b.lua", "walk/sub", "walk/sub/c.txt",
                                                 "walk/sub/deeper", "walk/sub/deeper/d.txt", "walk/zz",
                                                 "walk/zz/e.txt", "walk/zz/f.txt"}));
    for (const Report& report : reports)
        EXPECT_EQ(report.cwdDuringCallback, tree.Path()) << report.fullPath;
    EXPECT_EQ(pathtest::Cwd(), tree.Path());
}

TEST_F(FileEnumeratorTest, FoldersOnlyWithoutRecursion) {
    CFileEnumerator walker(Recorder());
    walker.m_reportFolders = true;
    walker.m_reportFiles = false;
    // A trailing backslash must not show up as a doubled separator in the reported paths.
    walker.Walk("walk\\");
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk/sub", "walk/zz"}));
}

TEST_F(FileEnumeratorTest, FalseFromTheCallbackEndsEveryLevelAndLaterWalks) {
    // Folders are not reported here, so the fourth report is d.txt, two levels below the start.
    // The stop has to unwind through deeper, sub and walk, and zz is not reached.
    CFileEnumerator walker(Recorder(4));
    walker.m_recursive = true;
    walker.Walk("walk");
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk/A.txt", "walk/b.lua", "walk/sub/c.txt",
                                                 "walk/sub/deeper/d.txt"}));
    // The recorder would store a fifth entry if it were called again, so an unchanged count shows
    // that the walker remembers the stop.
    walker.Walk("walk");
    EXPECT_EQ(reports.size(), 4u);
    EXPECT_EQ(pathtest::Cwd(), tree.Path());
}

TEST_F(FileEnumeratorTest, StopOnSecondFileReportsNoThird) {
    // The folder zz holds just two files, so false arrives on its last entry, where there is
    // nothing left to skip. The second walk shows that the stop was still noticed.
    CFileEnumerator walker(Recorder(2));
    walker.Walk("walk\\zz");
    walker.Walk("walk");
    EXPECT_EQ(Names(), (std::vector<std::string>{"walk/zz/e.txt", "walk/zz/f.txt"}));
}

TEST_F(FileEnumeratorTest, MissingOrOverlongFolderCallsNothing) {
    CFileEnumerator walker(Recorder());
    walker.Walk("no-such-folder");
    walker.Walk(("walk/" + std::string(300, 'x')).c_str());
    // A file given as the folder also yields no reports.
    walker.Walk("walk/b.lua");
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(pathtest::Cwd(), tree.Path());
}

TEST_F(FileEnumeratorTest, ThrowingCallbackLeavesTheCurrentDirectory) {
    CFileEnumerator walker(
        [](const WIN32_FIND_DATAA*, const char*) -> bool { throw std::runtime_error("x"); });
    walker.m_recursive = true;
    EXPECT_THROW(walker.Walk("walk/sub"), std::runtime_error);
    EXPECT_EQ(pathtest::Cwd(), tree.Path());
}

TEST_F(FileEnumeratorTest, NamesComeBackByteForByte) {
    tree.File("odd/caf\xc3\xa9 menu.lua");
    tree.File("odd/UPPER.LUA");
    CFileEnumerator walker(Recorder());
    walker.Walk("odd");
    ASSERT_EQ(reports.size(), 2u);
    // In byte order 'U' (0x55) would come before 'c' (0x63), so this order also shows that entries
    // are sorted without regard to case.
    EXPECT_EQ(reports[0].name, "caf\xc3\xa9 menu.lua");
    EXPECT_EQ(reports[1].name, "UPPER.LUA");
}

} // namespace
