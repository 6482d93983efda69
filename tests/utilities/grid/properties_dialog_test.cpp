// The properties dialog and its mapper: variables bound to rows, written back on OK only.
#include "CountedCustomValue.h"
#include "GridDriving.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace gridtest;

class PropertiesDialogTest : public ::testing::Test {
protected:
    fw::ui::Driver driver;
    Sink sink;
};

TEST_F(PropertiesDialogTest, OkWritesTheEditedRowsBackBeforeTellingTheSinkCancelWritesNothing) {
    // Both endings run the same edits on fresh variables, so the difference in the results comes
    // from the button alone.
    for (const bool ok : {true, false}) {
        bool flag = true;
        std::string text = "abc";
        // Starts as the opposite of the expected false, so the check also fails if the sink's ok
        // function never runs.
        bool flagSeen = true;
        std::string textSeen;
        // The sink is shared by both rounds; without clearing, the second would also hold the
        // calls of the first.
        sink.calls.clear();
        sink.init = [&](ListRef, CPropertyListCtrlMapper& mapper) {
            mapper.Bind("Flag", &flag);
            mapper.Bind("Text", &text);
        };
        // Copies the variables at the moment of the call. Finding the edited values in the copies
        // proves that the mapper wrote them back before it told the sink.
        sink.ok = [&](ListRef, CPropertyListCtrlMapper&) {
            flagSeen = flag;
            textSeen = text;
        };
        RunDialog(driver, sink, [&](HWND dialog, HWND grid) {
            EXPECT_EQ(GridOf(grid)->items[0]->text, "yes");
            EXPECT_EQ(GridOf(grid)->items[1]->text, "abc");
            driver.ClickAt(grid, ValuePoint(grid, 0));
            driver.Pick(ChoiceBox(grid), "no");
            // Row 0 opened a choice box because it is a bool; this row opens an edit box.
            driver.ClickAt(grid, ValuePoint(grid, 1));
            driver.Type(EditBox(grid), "xyz"); // left open: OK takes it
            driver.Click(dialog, ok ? IDOK : IDCANCEL);
            EXPECT_FALSE(IsWindowVisible(dialog)); // ended: destroyed once the modal loop returns
        });
        if (ok) {
            EXPECT_EQ(sink.calls, (std::vector<std::string>{"init", "ok"}));
            EXPECT_FALSE(flagSeen);
            EXPECT_EQ(textSeen, "xyz");
            EXPECT_FALSE(flag);
            EXPECT_EQ(text, "xyz");
        } else {
            EXPECT_EQ(sink.calls, (std::vector<std::string>{"init", "cancel"}));
            EXPECT_TRUE(flag);
            EXPECT_EQ(text, "abc");
        }
    }
}

// The pointer resting on a cell shows its row's help text, on the value and on the name alike, cut to
// the 79 characters that the tip's own buffer holds; where there is no cell there is no tip.
TEST_F(PropertiesDialogTest, TheRowsHelpTextShowsAsATipWhereThePointerRests) {
    // 100 characters, longer than a tip shows, so the cut to 79 becomes visible.
    const std::string longHelp(100, 'h');
    bool flag = true;
    std::string text = "abc", plain = "p";
    sink.init = [&](ListRef, CPropertyListCtrlMapper& mapper) {
        mapper.Bind("Flag", &flag)->SetDescription("Switches the thing on");
        mapper.Bind("Text", &text)->SetDescription(longHelp.c_str());
        mapper.Bind("Plain", &plain);
    };
    using fw::ui::Driver;
    RunDialog(driver, sink, [&](HWND dialog, HWND grid) {
        // Nothing has been hovered yet, so the tips found later come from the Hover calls.
        EXPECT_EQ(Driver::ShownToolTip(), std::nullopt);
        ASSERT_TRUE(driver.Hover(grid, ValuePoint(grid, 1)));
        EXPECT_EQ(Driver::ShownToolTip(), longHelp.substr(0, 79));
        const std::string tree = Driver::Tree(dialog);
        EXPECT_NE(tree.find("tooltips_class32"), std::string::npos) << tree;
        ASSERT_TRUE(driver.Hover(grid, NamePoint(grid, 0)));
        EXPECT_EQ(Driver::ShownToolTip(), "Switches the thing on");
        ASSERT_TRUE(driver.Hover(grid, ValuePoint(grid, 0)));
        EXPECT_EQ(Driver::ShownToolTip(), "Switches the thing on");
        // Below the last row the hit test finds no cell; a row without help text has no tip to show.
        RECT client;
        GetClientRect(grid, &client);
        ASSERT_TRUE(driver.Hover(grid, POINT{10, client.bottom - 2}));
        EXPECT_EQ(Driver::ShownToolTip(), std::nullopt);
        // Brings a tip up again first. The missing tip over row 2 then shows that the old one was
        // taken away, not merely that none was there.
        ASSERT_TRUE(driver.Hover(grid, ValuePoint(grid, 1)));
        ASSERT_TRUE(driver.Hover(grid, NamePoint(grid, 2)));
        EXPECT_EQ(Driver::ShownToolTip(), std::nullopt);
        // Resting elsewhere in the dialog takes the tip away.
        ASSERT_TRUE(driver.Hover(grid, ValuePoint(grid, 1)));
        ASSERT_TRUE(driver.Hover(dialog, POINT{2, 2}));
        EXPECT_EQ(Driver::ShownToolTip(), std::nullopt);
    });
    EXPECT_EQ(Driver::ShownToolTip(), std::nullopt) << "the tip goes with the grid";
}

TEST_F(PropertiesDialogTest, EscapeCancelsTheDialogWhenNoEditIsOpen) {
    bool flag = false;
    sink.init = [&](ListRef, CPropertyListCtrlMapper& mapper) { mapper.Bind("Flag", &flag); };
    RunDialog(driver, sink, [&](HWND dialog, HWND) {
        // The key goes to the OK button, so no edit box is there to take Escape for itself and the
        // dialog gets it.
        driver.PressEscape(fw::ui::Driver::Item(dialog, IDOK));
        EXPECT_FALSE(IsWindowVisible(dialog)); // ended: destroyed once the modal loop returns
    });
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"init", "cancel"}));
}

TEST_F(PropertiesDialogTest, ASinkThatBindsNothingGetsAnEmptyGridHalfForNames) {
    RunDialog(driver, sink, [&](HWND dialog, HWND grid) {
        EXPECT_EQ(SendMessageA(grid, LVM_GETITEMCOUNT, 0, 0), 0);
        RECT client;
        GetClientRect(grid, &client);
        // Both widths are rounded down: a client area 201 wide gives 100 and 100, and one pixel
        // belongs to neither column.
        EXPECT_EQ(ColumnWidth(grid, 0), client.right * 50 / 100);
        EXPECT_EQ(ColumnWidth(grid, 1), client.right * 50 / 100);
        char caption[64];
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, "Properties");
        driver.Click(dialog, IDOK);
    });
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"init", "ok"}));
}

// The second Bind returns the existing row, points its entry at b and shows b's value at once. On
// OK the pick of "no" therefore goes to b, which started as true.
TEST_F(PropertiesDialogTest, BindingANameTwiceKeepsOneEntryBoundToTheLaterVariable) {
    bool a = false, b = true;
    sink.init = [&](ListRef list, CPropertyListCtrlMapper& mapper) {
        auto* first = mapper.Bind("Enabled", &a);
        auto* second = mapper.Bind("Enabled", &b);
        EXPECT_EQ(first, second);
        // Two entries for one row would write the same value into both variables on OK.
        ASSERT_EQ(mapper.entries.size(), 1u);
        EXPECT_EQ(mapper.entries[0].variable, &b);
        EXPECT_EQ(list->GetValue("Enabled"), PropertyValue::OfBool(true));
    };
    RunDialog(driver, sink, [&](HWND dialog, HWND grid) {
        EXPECT_EQ(SendMessageA(grid, LVM_GETITEMCOUNT, 0, 0), 1);
        driver.ClickAt(grid, ValuePoint(grid, 0));
        driver.Pick(ChoiceBox(grid), "no");
        driver.Click(dialog, IDOK);
    });
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
}

TEST_F(PropertiesDialogTest, AVariableWhoseRowVanishedKeepsItsValueOnOk) {
    std::string kept = "kept";
    sink.init = [&](ListRef list, CPropertyListCtrlMapper& mapper) {
        mapper.Bind("Gone", &kept);
        // Leaves the mapper with an entry whose row is gone. OK has to pass over it, as writing
        // the empty value of a missing row would wipe the variable.
        list->RemoveAll();
    };
    RunDialog(driver, sink, [&](HWND dialog, HWND) { driver.Click(dialog, IDOK); });
    EXPECT_EQ(kept, "kept");
}

// The grid is deleted with the dialog: a row pointer's grid window no longer exists afterwards.
TEST_F(PropertiesDialogTest, TheGridLivesAsLongAsTheDialogObject) {
    HWND seen = nullptr;
    // Lives on the test's stack and is declared before the dialog runs, so it outlives the grid
    // that refers to it.
    CountedCustomValue object;
    sink.init = [&](ListRef list, CPropertyListCtrlMapper&) {
        list->AddItem("Custom")->SetValue(PropertyValue::OfCustom(&object));
    };
    RunDialog(driver, sink, [&](HWND dialog, HWND grid) {
        seen = grid;
        EXPECT_GT(object.references, 0);
        driver.Click(dialog, IDOK);
    });
    EXPECT_FALSE(IsWindow(seen));
    // Zero means that each reference taken by the row and by copies of the value was given back
    // when the grid went.
    EXPECT_EQ(object.references, 0);
}

// The mapper's conversions between values and variables of every type.
TEST(PropertyMapper, MovesEveryTypeBetweenValueAndVariable) {
    LumicUtilities::CPropertyListCtrlMapper mapper;
    // The variable arrives by value: its type picks the conversion under test and its content is
    // the starting value to be overwritten. On the way back only the type is set in back, because
    // VariableToValue needs it to know how to read the pointer.
    auto roundTrip = [&](PropertyValue value, auto variable, auto expected) {
        EXPECT_TRUE(mapper.ValueToVariable(&variable, value));
        EXPECT_EQ(variable, expected);
        PropertyValue back;
        back.type = value.type;
        EXPECT_TRUE(mapper.VariableToValue(&variable, back));
        EXPECT_EQ(back, value);
    };
    roundTrip(PropertyValue::OfBool(true), false, true);
    roundTrip(PropertyValue::OfInt(-7), int32_t{0}, int32_t{-7});
    PropertyValue u;
    u.type = PropertyValueType::UInt;
    // Above 2147483647, so a detour through a signed 32-bit integer would be at risk of showing up
    // as a different number.
    u.uintValue = 4000000000u;
    roundTrip(u, uint32_t{0}, 4000000000u);
    PropertyValue ul;
    ul.type = PropertyValueType::ULong;
    ul.ulongValue = 5;
    roundTrip(ul, uint32_t{0}, 5u);
    PropertyValue f;
    f.type = PropertyValueType::Float;
    // 1.5 and the 2.25 below have exact binary forms, so the round trip can be compared for
    // equality.
    f.floatValue = 1.5f;
    roundTrip(f, 0.0f, 1.5f);
    PropertyValue d;
    d.type = PropertyValueType::Double;
    d.doubleValue = 2.25;
    roundTrip(d, 0.0, 2.25);
    roundTrip(PropertyValue("text"), std::string(), std::string("text"));
    roundTrip(PropertyValue::OfColor(RGB(1, 2, 3)), COLORREF{0}, RGB(1, 2, 3));

    // A default value and a type number outside the known ones are both refused, and a refusal
    // must not touch the variable.
    int32_t untouched = 42;
    EXPECT_FALSE(mapper.ValueToVariable(&untouched, PropertyValue()));
    PropertyValue unknown;
    unknown.type = static_cast<PropertyValueType>(12);
    EXPECT_FALSE(mapper.ValueToVariable(&untouched, unknown));
    EXPECT_FALSE(mapper.VariableToValue(&untouched, unknown));
    EXPECT_EQ(untouched, 42);
}

// The counts follow the holders. With one and variable, first stands at 2; once second replaces it
// in variable, only one is left. The temporary value for second dies with its statement, so
// variable and back make 2 there. Leaving the block frees one and back, which brings first to 0
// and second to 1.
TEST(PropertyMapper, CustomVariablesHoldACountedReference) {
    LumicUtilities::CPropertyListCtrlMapper mapper;
    CountedCustomValue first, second;
    IPropertyCustomValue* variable = nullptr;
    {
        const PropertyValue one = PropertyValue::OfCustom(&first);
        EXPECT_TRUE(mapper.ValueToVariable(&variable, one));
        EXPECT_EQ(first.references, 2);
        EXPECT_TRUE(mapper.ValueToVariable(&variable, one)); // the same object again stays alive
        EXPECT_EQ(first.references, 2);
        EXPECT_TRUE(mapper.ValueToVariable(&variable, PropertyValue::OfCustom(&second)));
        EXPECT_EQ(variable, &second);
        PropertyValue back;
        back.type = PropertyValueType::Custom;
        EXPECT_TRUE(mapper.VariableToValue(&variable, back));
        EXPECT_EQ(back.customValue, &second);
        EXPECT_EQ(second.references, 2);
    }
    EXPECT_EQ(first.references, 0);
    // The variable is a plain pointer that does not release by itself, so whoever owns it has to
    // give its reference back.
    variable->Release();
    EXPECT_EQ(second.references, 0);
    EXPECT_EQ(mapper.FindEntry("x"), nullptr);
}

} // namespace
