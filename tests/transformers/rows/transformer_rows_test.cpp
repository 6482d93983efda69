// The transformers' rows in the properties dialog: which rows, in which order, with which editors, and
// when an edit reaches the settings.
#include "transformers/TransformerBinary.h"
#include "transformers/TransformerText.h"
#include "utilities/grid/GridDriving.h"

#include "common/SettingsString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace gridtest;

// A row's values copied out of the grid, so tests can compare them after the dialog and its rows
// are gone.
struct Shown {
    std::string name;
    PropertyEditorKind kind;
    std::string text;
    std::string help;
};

// Opens the dialog on the transformer, lets act drive it, and collects the rows as they were shown.
template <class T>
std::vector<Shown> Open(fw::ui::Driver& driver, T& transformer,
                        const std::function<void(HWND dialog, HWND grid)>& act = nullptr) {
    std::vector<Shown> shown;
    // The answer is registered before DoModal, which does not return until the dialog has closed.
    // The lambda runs during that call, so capturing the locals by reference is sound.
    driver.AnswerNextDialog([&](fw::ui::Driver& d, HWND dialog) {
        HWND grid = fw::ui::Driver::Item(dialog, GenericPropertiesDialog::IDC_PROPERTY_LIST);
        Paint(grid);
        // The rows are copied before act runs, so the result holds the values from before an edit,
        // never those after it.
        for (const auto& row : GridOf(grid)->items)
            shown.push_back({row->name, row->editorKind, row->text, row->description});
        if (act)
            act(dialog, grid);
        // When act has already closed the dialog with OK or Cancel, there is nothing left to
        // click. Otherwise Cancel ends it here, since DoModal would go on waiting and the test
        // would hang.
        if (IsWindowVisible(dialog))
            d.Click(dialog, IDCANCEL);
    });
    // Makes this module's MFC state current until the function returns, so the dialog is created
    // and run under it.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    GenericPropertiesDialog dialog(&transformer, nullptr);
    dialog.DoModal();
    return shown;
}

// Answers the index of the first row with the name, or -1, so a test can confirm that a fixed row
// number still means the row it expects.
int Row(const std::vector<Shown>& rows, const std::string& name) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void ExpectRows(const std::vector<Shown>& rows, const std::vector<Shown>& expected) {
    // Guards the indexing below when the counts differ. A fatal assertion leaves only this helper,
    // so the calling test runs on after it.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // The name is compared without a label, while the later checks print it to tell which row
        // differs. Order matters, because row i is compared only with expected row i.
        EXPECT_EQ(rows[i].name, expected[i].name);
        EXPECT_EQ(rows[i].kind, expected[i].kind) << rows[i].name;
        EXPECT_EQ(rows[i].text, expected[i].text) << rows[i].name;
        EXPECT_EQ(rows[i].help, expected[i].help) << rows[i].name;
    }
}

constexpr auto kBool = PropertyEditorKind::Boolean;
constexpr auto kText = PropertyEditorKind::Text;

TEST(TransformerRows, TheTextTransformerShowsItsSevenRows) {
    fw::ui::Driver driver;
    auto transformer = std::make_shared<TransformerText>();
    // Nothing drives the dialog here, so Open cancels it. The expected values are therefore the
    // defaults of a newly made transformer, and changing a default, a help text or the row order
    // means changing this list.
    ExpectRows(
        Open(driver, *transformer),
        {{"Enabled", kBool, "no", "Is transformer enabled?"},
         {"WaitForNewLine", kBool, "no", "If enabled, the data will be buffered until new line is detected."},
         {"IsNewLineSeparatorInHexFormat", kBool, "no",
          "If enabled, 'NewLineSeparator' value is in hex (0x11 0x12 0x13, or 11 12 13 etc)."},
         {"RemoveLineSeparatorsAfterScan", kBool, "no",
          "If enabled, 'NewLineSeparator' will be removed after new line is detected."},
         {"NewLineSeparator", kText, "\n",
          "New line separator. Will be used as lines delimiter if 'WaitForNewLine' is enabled."},
         {"Regex_Replace_From", kText, "", "Regex expression to replace from. If empty, ignored."},
         {"Regex_Replace_To", kText, "", "Regex expression to replace with."}});
}

TEST(TransformerRows, TheBinaryTransformerShowsItsFiveRows) {
    fw::ui::Driver driver;
    auto transformer = std::make_shared<TransformerBinary>();
    // The default separator is shown as hex text, "0x0A", where the text transformer's row holds
    // the newline character itself. Help texts are compared letter for letter, so their spelling
    // must match the transformer's.
    ExpectRows(
        Open(driver, *transformer),
        {{"Enabled", kBool, "no", "Is transformer enabled?"},
         {"WaitForNewLine", kBool, "no", "If enabled, the data will be buffered until new line is received."},
         {"NewLineSeparator_Hex", kText, "0x0A",
          "IIf enabled, the data will be buffered until new line is detected. In hex format (0xaa 0xbb or "
          "AABB etc)."},
         {"Binary_Replace_From_Hex", kText, "", "Replace data from these bytes (hex format)."},
         {"Binary_Replace_To_Hex", kText, "", "Replace data with these bytes (hex format)."}});
}

TEST(TransformerRows, OkEnablesAtOnceCancelChangesNothing) {
    // Both runs make the same edit and differ only in the closing button, so any difference in the
    // outcome comes from OK or Cancel.
    for (const bool ok : {false, true}) {
        fw::ui::Driver driver;
        auto transformer = std::make_shared<TransformerText>();
        const std::string before = transformer->SaveSettings();
        Open(driver, *transformer, [&](HWND dialog, HWND grid) {
            // Row 0 is "Enabled". Clicking its value brings up the choice box that the next line
            // picks from.
            driver.ClickAt(grid, ValuePoint(grid, 0));
            driver.Pick(ChoiceBox(grid), "yes");
            driver.Click(dialog, ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(transformer->IsEnabled(), ok);
        const std::vector<std::string> fields = SplitSettings(transformer->SaveSettings().c_str(), ";");
        // Stops the test before fields[1] is read from a record that is too short.
        ASSERT_GE(fields.size(), 2u);
        // Field 0 comes ahead of the flag, so "Enabled" is field 1, saved as "1" or "0".
        EXPECT_EQ(fields[1], ok ? "1" : "0");
        if (!ok) {
            // After Cancel the whole record must match, not just the flag.
            EXPECT_EQ(transformer->SaveSettings(), before);
        }
    }
}

TEST(TransformerRows, ANewSeparatorIsSavedAtOnceButAppliedOnlyByLoading) {
    fw::ui::Driver driver;
    auto transformer = std::make_shared<TransformerText>();
    // Loading its own saved record first means the separator remembered below is one that a load
    // put into effect. The later comparison then shows that the edit alone leaves it alone.
    transformer->LoadSettings(transformer->SaveSettings().c_str());
    const std::string effective = transformer->GetEffectiveSeparator();
    std::vector<Shown> rows;
    rows = Open(driver, *transformer, [&](HWND dialog, HWND grid) {
        const int row = 4; // NewLineSeparator
        driver.ClickAt(grid, ValuePoint(grid, row));
        driver.Type(EditBox(grid), "|");
        // Enter hands the typed text to the row before OK closes the dialog.
        driver.PressEnter(EditBox(grid));
        driver.Click(dialog, IDOK);
    });
    // Confirms that the fixed row number used in the lambda was the separator's. The rows were
    // collected before the edit, so the check can come after the dialog.
    ASSERT_EQ(Row(rows, "NewLineSeparator"), 4);
    EXPECT_EQ(transformer->GetSettings().NewLineSeparator, "|");
    // The setting already reads "|", yet the separator in use is still the one from the load
    // above.
    EXPECT_EQ(transformer->GetEffectiveSeparator(), effective);

    auto loaded = std::make_shared<TransformerText>();
    loaded->LoadSettings(transformer->SaveSettings().c_str());
    EXPECT_EQ(loaded->GetSettings().NewLineSeparator, "|");
}

// A ";" or "@" typed into a row would split the record or the list; the record keeps every field.
TEST(TransformerRows, TypedBinaryTextKeepsTheRecordInPlace) {
    fw::ui::Driver driver;
    auto transformer = std::make_shared<TransformerBinary>();
    Open(driver, *transformer, [&](HWND dialog, HWND grid) {
        // Row 2 is the separator and row 3 the bytes to replace, in the order the five-row test
        // checks.
        driver.ClickAt(grid, ValuePoint(grid, 2));
        driver.Type(EditBox(grid), "0x0D;0x0A");
        driver.PressEnter(EditBox(grid));
        driver.ClickAt(grid, ValuePoint(grid, 3));
        driver.Type(EditBox(grid), "41@42");
        driver.PressEnter(EditBox(grid));
        driver.Click(dialog, IDOK);
    });
    // In memory the settings keep the text exactly as typed. Only the saved record differs.
    EXPECT_EQ(transformer->GetSettings().NewLineSeparator_Hex, "0x0D;0x0A");
    EXPECT_EQ(transformer->GetSettings().Binary_Replace_From_Hex, "41@42");
    // Saving puts a space where ";" or "@" was typed: "0x0D;0x0A" becomes "0x0D 0x0A" and "41@42"
    // becomes "41 42". The record keeps its five separators, so the empty last field still falls
    // to the replacement bytes.
    EXPECT_EQ(transformer->SaveSettings(), "bin_v001;0;0;0x0D 0x0A;41 42;");

    // A second object reads the record back, which shows that the spaces still part the bytes: two
    // for the separator, two to replace and none to replace them with.
    TransformerBinary loaded;
    loaded.LoadSettings(transformer->SaveSettings().c_str());
    EXPECT_EQ(loaded.GetSettings().SeparatorBytes, (std::vector<uint8_t>{0x0D, 0x0A}));
    EXPECT_EQ(loaded.GetSettings().ReplaceFromBytes, (std::vector<uint8_t>{0x41, 0x42}));
    EXPECT_TRUE(loaded.GetSettings().ReplaceToBytes.empty());
}

} // namespace
