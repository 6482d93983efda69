#include "plugin/PluginEntry.h"
#include "plugin/PluginHost.h"
#include "common/SettingsString.h"
#include "support/RecordingHost.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kTail = "\n\n* This device does not create new serial port.";

// SetSettings must refuse tooFewFields and leave the stored text empty; descriptionStart pins just
// the opening words of the description.
struct TypeRow {
    int index;
    const char* name;
    const char* descriptionStart;
    bool typeFlag;
    const char* tooFewFields;
};

const TypeRow kTypes[] = {
    {0, "TcpServer", "TCPServer opens TCP port", true, "5555;1"},
    {1, "TcpClient", "TcpClient establishes TCP connection", true, "h;1;1"},
    {2, "Serial Redirector", "Serial Redirector redirects data between 2 COM ports.", true, "1;2;x"},
    {3, "UDP Manager", "UDP manager device can send/receive", true, "1;2;3"},
    {4, "Simple UDP Manager", "Simple UDP manager device waits data", false, "1;2;3"},
    {5, "Bridge", "Bridge connects two data streams", true, "a"},
    {6, "Spy", "Spy allows to spy on PELK device (which supports spying).", true, "memory:x"},
};

class PluginEntry : public ::testing::TestWithParam<TypeRow> {
protected:
    fwtest::RecordingHost host;
};

TEST_P(PluginEntry, FactoryAnswersItsTypeAndMakesCountedDevices) {
    const TypeRow& row = GetParam();
    IPelkDeviceFactory* factory = GetPluginFactory(&host, row.index);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory, GetPluginFactory(&host, row.index)) << "one factory object per index";
    EXPECT_STREQ(factory->GetTypeName(), row.name);
    const std::string description = factory->GetDescription();
    EXPECT_EQ(description.rfind(row.descriptionStart, 0), 0u);
    EXPECT_EQ(description.substr(description.size() - std::strlen(kTail)), kTail);
    EXPECT_EQ(factory->GetTypeFlag(), row.typeFlag);
    factory->TypeHook();

    IPelkDevice* device = nullptr;
    // The return value is the same address that was passed in, so the new device has to be read
    // from the variable.
    EXPECT_EQ(factory->CreateDevice(&device), &device);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetFactory(), factory);
    EXPECT_STREQ(device->GetDisplayName(), "");
    EXPECT_STREQ(device->GetSettings(), "");
    EXPECT_FALSE(device->GetDeviceFlag());

    EXPECT_FALSE(device->SetSettings(row.tooFewFields));
    EXPECT_STREQ(device->GetSettings(), "");
    device->Release();
}

TEST_P(PluginEntry, PictureLoadsOnceWithItsSize) {
    IPelkDeviceFactory* factory = GetPluginFactory(&host, GetParam().index);
    HBITMAP picture = factory->GetPicture();
    ASSERT_NE(picture, nullptr);
    // Both calls give one handle, so the picture is shared between callers and none of them may
    // delete it.
    EXPECT_EQ(factory->GetPicture(), picture);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(picture, sizeof(info), &info), static_cast<int>(sizeof(info)));
    EXPECT_EQ(info.bmWidth, 48);
    EXPECT_EQ(info.bmHeight, 48);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, PluginEntry, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return "index" + std::to_string(info.param.index); });

TEST(PluginEntryIndex, OutOfRangeIsNullButStoresHost) {
    fwtest::RecordingHost first, second;
    // The host is stored even when the index yields no factory. That is why null with index 99
    // works as a way to clear it.
    EXPECT_EQ(GetPluginFactory(&first, 7), nullptr);
    EXPECT_EQ(GetPluginHost(), &first);
    EXPECT_EQ(GetPluginFactory(&second, -1), nullptr);
    EXPECT_EQ(GetPluginHost(), &second);
    // The factory depends on the index alone, not on the host that comes with it.
    EXPECT_EQ(GetPluginFactory(nullptr, 0), GetPluginFactory(&second, 0));
    GetPluginFactory(nullptr, 99);
    EXPECT_EQ(GetPluginHost(), nullptr);
    PluginLog(LOG_ERROR, "nothing is written through a null host");
}

TEST(SettingsSplitting, KeepsEmptyFields) {
    EXPECT_EQ(SplitSettings("a;;b;"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(SplitSettings(""), (std::vector<std::string>{""}));
    EXPECT_EQ(SplitSettings("v001,1,2", ","), (std::vector<std::string>{"v001", "1", "2"}));
}

TEST(SettingsSplitting, NumbersReadLikeAtoiWithoutOverflow) {
    // Leading spaces and a sign are taken and reading stops at the first other character, so "12
    // 34" gives 12 and a text without digits gives 0. Values outside the range of int are held at
    // its limits, where atoi leaves the result undefined.
    const std::pair<const char*, int> cases[] = {
        {"42", 42},
        {"  -7x", -7},
        {"+3", 3},
        {"abc", 0},
        {"", 0},
        {"12 34", 12},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(ParseSettingsInt(text), value) << text;
    // Keeps the low 16 bits: 70000 becomes 4464, and -1, with all bits set, becomes 65535.
    EXPECT_EQ(LowPortBits(70000), 70000 - 65536);
    EXPECT_EQ(LowPortBits(-1), 65535);
}

TEST(TranslateFormat, UsesTranslationOnlyWhenConversionsMatch) {
    fwtest::RecordingHost host;
    // A translation is used as a format with the original's arguments, so its conversions must
    // match. "[%s] %s Schlecht" wants two strings where "[%s] Bad" supplies one, and the
    // untranslated text is used instead.
    host.translations_["[%s] Started %d"] = "[%s] Gestartet %d";
    host.translations_["[%s] Bad"] = "[%s] %s Schlecht";
    GetPluginFactory(&host, 99);
    EXPECT_STREQ(TranslateFormat("[%s] Started %d"), "[%s] Gestartet %d");
    EXPECT_STREQ(TranslateFormat("[%s] Bad"), "[%s] Bad");
    EXPECT_EQ(FormatText("[%s] %d", "x", 5), "[x] 5");
    // The host is a local object, so the stored pointer must be cleared before it goes out of
    // scope.
    GetPluginFactory(nullptr, 99);
}

// Lines around the size of the stack buffer come out whole, through the heap when they do not fit.
TEST(PluginLogFormat, LogsEveryLengthWhole) {
    fwtest::RecordingHost host;
    GetPluginFactory(&host, 99);
    // "[" + name + "] 42" is five characters more than the name: these lines are 254 to 257 characters
    // long, on both sides of the 255 that the 256-byte stack buffer holds beside its terminator.
    const std::vector<size_t> lengths{0, 1, 249, 250, 251, 252, 1000};
    for (size_t length : lengths)
        PluginLogFormat(LOG_TRACE, "[%s] %d", std::string(length, 'n').c_str(), 42);
    GetPluginFactory(nullptr, 99);
    PluginLogFormat(LOG_ERROR, "[%s] nothing is written through a null host", "x");
    const auto lines = host.Lines();
    ASSERT_EQ(lines.size(), lengths.size());
    for (size_t i = 0; i < lengths.size(); ++i) {
        EXPECT_EQ(lines[i].level, LOG_TRACE);
        EXPECT_EQ(lines[i].text, "[" + std::string(lengths[i], 'n') + "] 42") << lengths[i];
    }
}

} // namespace
