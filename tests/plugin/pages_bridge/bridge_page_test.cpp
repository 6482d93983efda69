// The Bridge's settings page, made by its factory inside a host window and driven as a person would.
#include "common/SettingsString.h"
#include "plugin/devices/Bridge/BridgeEndpointConfig.h"
#include "plugin/devices/Bridge/CBridge.h"
#include "plugin/devices/Bridge/CBridgeFactory.h"
#include "plugin/page_support/StreamPageFixture.h"
#include "transformers/TransformerFactory.h"
#include "transformers/TransformerText.h"
#include "utilities/grid/GridDriving.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using fw::ui::Driver;
using Chain = std::vector<std::shared_ptr<ITransformer>>;

// These ids are the page's own control numbers. In the four transformer buttons the digit names
// the stream that the chain feeds, not the endpoint that stores it: kTextInto1 edits the first
// transformer of endpoint 2's chain, and kTextInto2 that of endpoint 1's.
enum {
    kReadOnly1 = 1005,
    kReadOnly2 = 1006,
    kName1 = 1007,
    kName2 = 1008,
    kStream1 = 1017,
    kStream2 = 1019,
    kTextInto1 = 1021,
    kTextInto2 = 1022,
    kBinaryInto1 = 1027,
    kBinaryInto2 = 1028,
};

// The order matters, because the page addresses transformers by position: type 1, the text
// transformer, comes first and type 2, the binary one, second.
Chain DefaultChain() {
    return {TransformerFactory::Create(1), TransformerFactory::Create(2)};
}

// Expected texts go through the same ToString that endpoint records use, so the tests don't spell
// out how a chain is written. A whole page text is two such records joined by ";", endpoint 1's
// first.
std::string Record(const std::string& stream, bool readOnly, const Chain& chain) {
    BridgeEndpointConfig endpoint;
    endpoint.StreamSettings = stream;
    endpoint.ReadOnly = readOnly;
    endpoint.Transformers = chain;
    return endpoint.ToString();
}

// A text transformer that differs from the default in every field a record carries.
std::shared_ptr<ITransformer> EditedText(const char* from) {
    // The cast isn't checked at run time; it holds because type 1 creates a TransformerText.
    auto text = std::static_pointer_cast<TransformerText>(TransformerFactory::Create(1));
    TransformerTextSettings settings;
    settings.Enabled = true;
    settings.WaitForNewLine = true;
    settings.NewLineSeparator = "\r\n";
    // The pattern is the one value callers choose, which lets a test tell one edited transformer
    // from another.
    settings.Regex_Replace_From = from;
    settings.Regex_Replace_To = "b";
    text->ApplySettings(settings);
    return text;
}

class BridgePageTest : public fwtest::StreamPageFixture {
protected:
    BridgePageTest() : StreamPageFixture(GetCBridgeFactory()) {}
    // Index 0 is endpoint 1's record and index 1 is endpoint 2's. The split is at ";", while the
    // commas inside a record stay where they are.
    std::vector<std::string> Records() { return SplitSettings(Settings()); }
    // Reads the live check box, so a page must be open. Settings() shows what the page would
    // write, and the tests compare both views.
    bool Ticked(int id) { return IsDlgButtonChecked(page->GetWindowHandle(), id) == BST_CHECKED; }
};

TEST_F(BridgePageTest, WithoutATextThePageShowsTheDefaults) {
    const std::string defaults = Record("", false, DefaultChain());
    // Besides null and empty, these are a lone record, three records instead of two, and a good
    // first record followed by one that lacks its flag. The last shows that a text is taken whole
    // or not at all: endpoint 1 doesn't keep memory:x.
    for (const char* text :
         {static_cast<const char*>(nullptr), "", "memory:x", "a;b;c", "bridge_001,memory:x,1;memory:y"}) {
        SCOPED_TRACE(text ? text : "(none)");
        HWND window = Open(text);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(GetParent(window), frame);
        EXPECT_FALSE(Ticked(kReadOnly1));
        EXPECT_FALSE(Ticked(kReadOnly2));
        EXPECT_EQ(Text(kName1), "");
        EXPECT_EQ(Text(kName2), "");
        EXPECT_EQ(Settings(), defaults + ";" + defaults);
        Close();
    }
}

TEST_F(BridgePageTest, ADevicesTextComesBackUnchanged) {
    // Here the binary transformer comes first. The page has to keep the chain in this order and
    // not sort it into the default one.
    const Chain reversed = {TransformerFactory::Create(2), EditedText("a+")};
    const std::string texts[] = {
        Record("memory:bridge-page-a", true, {EditedText("x"), TransformerFactory::Create(2)}) + ";" +
            Record("file:/tmp/bridge-page.log", false, reversed),
        Record("tcp:127.0.0.1:9", false, DefaultChain()) + ";" + Record("tcp-listen:0", true, DefaultChain()),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        CBridge device;
        ASSERT_TRUE(device.SetSettings(text.c_str()));
        // The page is given the device's own rendering of the text, so a difference in either
        // direction of the trip fails the comparison. The device outlives the page here, which
        // keeps the returned pointer usable.
        Open(device.GetSettings());
        EXPECT_EQ(Settings(), text);
        Close();
    }
    // The loop compared only texts; this opening looks at the controls. The stream's prefix turns
    // into a readable name, so "memory:bridge-page-a" is shown as "Memory bridge-page-a".
    Open(texts[0].c_str());
    EXPECT_TRUE(Ticked(kReadOnly1));
    EXPECT_FALSE(Ticked(kReadOnly2));
    EXPECT_EQ(Text(kName1), "Memory bridge-page-a");
    EXPECT_EQ(Text(kName2), "File /tmp/bridge-page.log");
}

TEST_F(BridgePageTest, EmptyChainsGetATextAndABinaryTransformer) {
    // The second record is in the older form: stream settings and the read-only flag.
    Open("bridge_001,memory:bridge-page-b,0,;memory:bridge-page-c,1");
    EXPECT_EQ(Text(kName1), "Memory bridge-page-b");
    EXPECT_EQ(Text(kName2), "Memory bridge-page-c");
    EXPECT_FALSE(Ticked(kReadOnly1));
    EXPECT_TRUE(Ticked(kReadOnly2));
    // Both records are written back in the full current form. The first had an empty chain field
    // and the second none, yet each ends with the default chain while its own stream and flag
    // survive.
    EXPECT_EQ(Records(), (std::vector<std::string>{Record("memory:bridge-page-b", false, DefaultChain()),
                                                   Record("memory:bridge-page-c", true, DefaultChain())}));
}

TEST_F(BridgePageTest, EachReadOnlyBoxIsItsOwnEndpointsFlag) {
    HWND window = Open(nullptr);
    const std::vector<std::string> before = Records();
    // The flags go from 0,0 to 1,0 with this click, and the two later clicks take them to 0,1.
    // Each state is checked against both records, so a box wired to the wrong endpoint can't pass.
    ASSERT_TRUE(driver.Click(window, kReadOnly1));
    std::vector<std::string> after = Records();
    EXPECT_EQ(after[0], Record("", true, DefaultChain()));
    EXPECT_EQ(after[1], before[1]);
    ASSERT_TRUE(driver.Click(window, kReadOnly2));
    ASSERT_TRUE(driver.Click(window, kReadOnly1));
    after = Records();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], Record("", true, DefaultChain()));
}

TEST_F(BridgePageTest, EachGroupEditsItsOwnStream) {
    const std::string text = Record("memory:bridge-page-d", false, DefaultChain()) + ";" +
                             Record("memory:bridge-page-e", true, DefaultChain());
    HWND window = Open(text.c_str());
    // The answer is queued before the click, because the dialog opens and closes inside the click.
    AnswerStreamDialog("memory:bridge-page-f", IDOK);
    ASSERT_TRUE(driver.Click(window, kStream2));
    EXPECT_EQ(Text(kName1), "Memory bridge-page-d");
    EXPECT_EQ(Text(kName2), "Memory bridge-page-f");
    // Only the stream of endpoint 2 is replaced; its read-only flag stays set.
    EXPECT_EQ(Records(), (std::vector<std::string>{Record("memory:bridge-page-d", false, DefaultChain()),
                                                   Record("memory:bridge-page-f", true, DefaultChain())}));
    // Cancelled, and refused then cancelled: nothing changes.
    AnswerStreamDialog("memory:bridge-page-g", IDCANCEL);
    ASSERT_TRUE(driver.Click(window, kStream1));
    // A comma separates the fields of a record, so "memory:a,1" is refused with a message box. The
    // dialog stays open after that, which is why the same handler can go on to press Cancel.
    driver.AnswerNextDialog([](Driver& d, HWND dialog) {
        d.Type(dialog, streams::kStreamSettingsEdit, "memory:a,1");
        d.AnswerNextMessageBox(IDOK);
        d.Click(dialog, IDOK);
        d.Click(dialog, IDCANCEL);
    });
    ASSERT_TRUE(driver.Click(window, kStream1));
    EXPECT_EQ(Text(kName1), "Memory bridge-page-d");
    EXPECT_EQ(Records()[0], Record("memory:bridge-page-d", false, DefaultChain()));
    // One accepted, one cancelled and one refused dialog make three. The refusal adds a message
    // box but no further dialog.
    EXPECT_EQ(driver.Dialogs().size(), 3u);
    EXPECT_EQ(driver.MessageBoxes().size(), 1u);
    EXPECT_EQ(driver.Unanswered(), 0);
    // The device takes the text back as the page shows it.
    CBridge device;
    ASSERT_TRUE(device.SetSettings(page->GetSettingsString()));
    EXPECT_EQ(device.GetEndpoint2().StreamSettings, "memory:bridge-page-f");
    EXPECT_TRUE(device.GetEndpoint2().ReadOnly);
}

// Which transformers of the two chains are enabled, endpoint 1's first, as the device reads them.
std::vector<bool> EnabledTransformers(const char* settings) {
    CBridge device;
    // EXPECT is used because a fatal ASSERT can only stand in a function that returns void.
    EXPECT_TRUE(device.SetSettings(settings));
    std::vector<bool> enabled;
    // Pointers are listed because an initializer list can't hold references, and values would copy
    // the endpoints.
    for (const BridgeEndpointConfig* endpoint : {&device.GetEndpoint1(), &device.GetEndpoint2()})
        for (const auto& transformer : endpoint->Transformers)
            enabled.push_back(transformer->IsEnabled());
    return enabled;
}

TEST_F(BridgePageTest, EachTransformerButtonEditsTheChainGoingIntoItsStream) {
    // The expected flags cross over. Clicking kTextInto1 must set the third flag, endpoint 2's
    // text transformer, since that chain feeds stream 1; kBinaryInto2 must set the second,
    // endpoint 1's binary one.
    const struct {
        int button;
        std::vector<bool> enabled; // endpoint 1's text and binary, then endpoint 2's
    } cases[] = {
        {kTextInto1, {false, false, true, false}},
        {kBinaryInto1, {false, false, false, true}},
        {kTextInto2, {true, false, false, false}},
        {kBinaryInto2, {false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // A new page for each case starts with all four transformers disabled, so exactly one flag
        // may be set afterwards.
        HWND window = Open(nullptr);
        driver.AnswerNextDialog([](Driver& d, HWND dialog) {
            HWND grid = Driver::Item(dialog, GenericPropertiesDialog::IDC_PROPERTY_LIST);
            gridtest::Paint(grid);
            d.ClickAt(grid, gridtest::ValuePoint(grid, 0)); // "Enabled"
            d.Pick(gridtest::ChoiceBox(grid), "yes");
            d.Click(dialog, IDOK);
        });
        ASSERT_TRUE(driver.Click(window, c.button));
        EXPECT_EQ(EnabledTransformers(page->GetSettingsString()), c.enabled);
        Close();
    }
    // The driver's list runs on across the pages closed in the loop, hence four entries.
    EXPECT_EQ(driver.Dialogs(), std::vector<int>(4, GenericPropertiesDialog::IDD));
    EXPECT_EQ(driver.Unanswered(), 0);
}

TEST_F(BridgePageTest, ThePlaceInTheChainDecidesNotTheType) {
    // Endpoint 1's chain holds the binary transformer first: "Text transformer..." opens it.
    const std::string text =
        Record("memory:bridge-page-j", false, {TransformerFactory::Create(2), EditedText("z")}) + ";" +
        Record("memory:bridge-page-k", false, DefaultChain());
    HWND window = Open(text.c_str());
    std::vector<std::string> rows;
    // The handler fills rows by reference, which works because it runs during the click below,
    // while rows is still in scope.
    driver.AnswerNextDialog([&rows](Driver& d, HWND dialog) {
        HWND grid = Driver::Item(dialog, GenericPropertiesDialog::IDC_PROPERTY_LIST);
        for (const auto& row : gridtest::GridOf(grid)->items)
            rows.push_back(row->name);
        d.Click(dialog, IDOK);
    });
    ASSERT_TRUE(driver.Click(window, kTextInto2));
    // Stops the test before rows[2] is read if the dialog offers fewer rows. The third row's name
    // shows that the binary transformer's properties were opened.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2], "NewLineSeparator_Hex");
    EXPECT_EQ(Settings(), text); // OK on unchanged rows writes the same settings back
}

TEST_F(BridgePageTest, CancellingThePropertiesDialogChangesNothing) {
    HWND window = Open(nullptr);
    const std::string before = Settings();
    // The two buttons reach different chains and positions: endpoint 2's first transformer and
    // endpoint 1's second. The value is really changed to "yes" before Cancel, so an edit applied
    // too early would show in the text.
    for (int id : {kTextInto1, kBinaryInto2}) {
        driver.AnswerNextDialog([](Driver& d, HWND dialog) {
            HWND grid = Driver::Item(dialog, GenericPropertiesDialog::IDC_PROPERTY_LIST);
            gridtest::Paint(grid);
            d.ClickAt(grid, gridtest::ValuePoint(grid, 0));
            d.Pick(gridtest::ChoiceBox(grid), "yes");
            d.Click(dialog, IDCANCEL);
        });
        ASSERT_TRUE(driver.Click(window, id));
    }
    EXPECT_EQ(driver.Dialogs().size(), 2u);
    EXPECT_EQ(Settings(), before);
}

TEST_F(BridgePageTest, AButtonPastAShortChainDoesNothing) {
    const std::string text = Record("memory:bridge-page-h", false, {EditedText("q")}) + ";" +
                             Record("memory:bridge-page-i", false, {TransformerFactory::Create(2)});
    HWND window = Open(text.c_str());
    // Both chains hold one transformer, and these buttons ask for the second place. kBinaryInto1
    // opens nothing even though endpoint 2's only transformer is a binary one, because it stands
    // in the first place.
    for (int id : {kBinaryInto1, kBinaryInto2})
        ASSERT_TRUE(driver.Click(window, id));
    EXPECT_TRUE(driver.Dialogs().empty());
    EXPECT_EQ(driver.Unanswered(), 0);
    // Only an empty chain is filled with defaults; a chain of one is written back as it came.
    EXPECT_EQ(Settings(), text);
}

TEST_F(BridgePageTest, EnterAndEscapeLeaveThePageOpenAndUnchanged) {
    HWND window = Open(nullptr);
    const std::string before = Settings();
    // Dialog keyboard handling commonly turns Enter and Escape into OK and Cancel commands. A
    // settings page embedded in a host window must not close or change on either.
    ASSERT_TRUE(driver.PressEnter(GetDlgItem(window, kReadOnly1)));
    ASSERT_TRUE(driver.PressEscape(GetDlgItem(window, kReadOnly2)));
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(Settings(), before);
    EXPECT_TRUE(driver.Dialogs().empty());
}

TEST_F(BridgePageTest, ReleasingThePageDestroysItsWindow) {
    ExpectReleaseDestroysTheWindow();
}

} // namespace
