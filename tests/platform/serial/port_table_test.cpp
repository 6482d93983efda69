/*
 * Tests the process-wide table that maps port names to devices or virtual pairs: listing order,
 * refused names and lookup on open. The names that get registered come from UniqueName, so they do
 * not collide with entries of other tests, and each test removes them once its checks are done.
 */
#include "SerialTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace serialtest;

TEST(PortTable, ListsNamesInNaturalOrderAndForgetsRemovedOnes) {
    std::string base = UniqueName("ORD");
    std::string two = base + "N2", ten = base + "N10";
    // Mapped in reverse, so insertion order cannot pass for sorting; plain text order would also
    // put N10 before N2, because '1' sorts below '2'.
    ASSERT_TRUE(fw_MapPort(ten.c_str(), "/dev/null"));
    ASSERT_TRUE(fw_MapPort(two.c_str(), "/dev/null"));
    auto names = fw_ListPorts();
    auto a = std::find(names.begin(), names.end(), two);
    auto b = std::find(names.begin(), names.end(), ten);
    ASSERT_NE(a, names.end());
    ASSERT_NE(b, names.end());
    EXPECT_LT(a, b);
    fw_RemovePort(two.c_str());
    fw_RemovePort(ten.c_str());
    names = fw_ListPorts();
    EXPECT_EQ(std::find(names.begin(), names.end(), two), names.end());
}

TEST(PortTable, RefusesUnusableNamesAndTakenPairNames) {
    EXPECT_FALSE(fw_MapPort(nullptr, "/dev/null"));
    EXPECT_FALSE(fw_MapPort("", "/dev/null"));
    EXPECT_FALSE(fw_MapPort("CO M1", "/dev/null"));
    EXPECT_FALSE(fw_MapPort("A\\B", "/dev/null"));
    EXPECT_FALSE(fw_MapPort(std::string(100, 'C').c_str(), "/dev/null"));
    EXPECT_FALSE(fw_MapPort("COM1", ""));
    std::string a = UniqueName("PA"), b = UniqueName("PB");
    EXPECT_FALSE(fw_CreateVirtualPair(a.c_str(), a.c_str()));
    ASSERT_TRUE(fw_CreateVirtualPair(a.c_str(), b.c_str()));
    // b already belongs to the pair above, so a fresh partner name does not help.
    EXPECT_FALSE(fw_CreateVirtualPair(b.c_str(), UniqueName("PC").c_str()));
    fw_RemovePort(a.c_str());
    fw_RemovePort(b.c_str());
}

TEST(PortTable, OpensByPlainOrPrefixedNameIgnoringCase) {
    std::string a = UniqueName("CASE"), b = UniqueName("CASE");
    ASSERT_TRUE(fw_CreateVirtualPair(a.c_str(), b.c_str()));
    std::string lower = a;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    HANDLE plain =
        CreateFileA(lower.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(plain, INVALID_HANDLE_VALUE);
    // Ports open exclusively, so this handle must go before the next open of the same port.
    CloseHandle(plain);
    HANDLE prefixed = OpenPort(a);
    ASSERT_NE(prefixed, INVALID_HANDLE_VALUE);
    CloseHandle(prefixed);
    // A doubled prefix names nothing.
    EXPECT_EQ(OpenPort("\\\\.\\" + a), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenPort(UniqueName("NONE")), INVALID_HANDLE_VALUE);
    fw_RemovePort(a.c_str());
    fw_RemovePort(b.c_str());
}
