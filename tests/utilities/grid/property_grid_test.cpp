// The property grid inside the properties dialog, driven as a person would: clicks into value cells,
// typing, Enter and Escape, picks from drop-downs, the buttons' dialogs.
#include "CountedCustomValue.h"
#include "GridDriving.h"

#include "utilities/CItemColor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace gridtest;
using LumicUtilities::IPropertyListCtrlItem;

// Counts the listener's calls.
struct Listener : IPropertyListCtrlListener {
    // Row names in the order of the calls; a row changed twice appears twice.
    std::vector<std::string> changed;
    // Optional extra action inside the callback, used to change the grid while it is still
    // reporting.
    std::function<void()> then;
    void OnItemChanged(IPropertyListCtrlItem* row) override {
        // The name is copied before then runs, because then may empty the grid and row would no
        // longer be valid.
        changed.push_back(row->GetName());
        if (then)
            then();
    }
};

// Open fills the grid through the sink's init call, then sets grid and the listener and runs the
// test's steps while the dialog is open. Text and Value read the rows through grid, so they can be
// used inside those steps but not after Open has returned.
class PropertyGridTest : public ::testing::Test {
protected:
    // Adds rows through the grid itself when the dialog opens; rows(list) returns nothing.
    void Open(std::function<void(IPropertyListCtrl&)> rows, std::function<void(HWND dialog, HWND grid)> act) {
        // The function is captured by value because the sink keeps this lambda after Open has
        // returned.
        sink.init = [rows](ListRef list, CPropertyListCtrlMapper&) { rows(*list); };
        RunDialog(driver, sink, [&](HWND dialog, HWND grid) {
            this->grid = GridOf(grid);
            // Set after init has added the rows, so changed records what the test's own steps
            // cause and not the filling of the grid.
            this->grid->SetListener(&listener);
            Paint(grid);
            act(dialog, grid);
        });
    }
    // The kind is set before the value, so the value arrives at a row that already knows its kind.
    // This is how OfInt(1) on a Boolean row turns into a Bool in
    // IntValuesOnBooleanRowsBecomeBools.
    static IPropertyListCtrlItem* Row(IPropertyListCtrl& list, const char* name, PropertyValue value,
                                      PropertyEditorKind kind = PropertyEditorKind::Text) {
        IPropertyListCtrlItem* row = list.AddItem(name);
        row->SetEditorKind(static_cast<int>(kind));
        row->SetValue(std::move(value));
        return row;
    }
    // Reads the stored row directly, and so does Value. Unlike the grid's GetValue they do not end
    // an open edit, so what they show has already been taken over by the grid.
    std::string Text(int row) const { return grid->items[static_cast<size_t>(row)]->text; }
    const PropertyValue& Value(int row) const { return grid->items[static_cast<size_t>(row)]->value; }

    fw::ui::Driver driver;
    Sink sink;
    Listener listener;
    CPropertyListCtrl* grid = nullptr;
};

TEST_F(PropertyGridTest, EnterKeepsTheTypedTextAndEscapeRestoresItNeitherClosesTheDialog) {
    Open([](IPropertyListCtrl& list) { Row(list, "Name", PropertyValue("abc")); },
         [&](HWND dialog, HWND view) {
             ASSERT_TRUE(driver.ClickAt(view, ValuePoint(view, 0)));
             ASSERT_NE(EditBox(view), nullptr);
             driver.Type(EditBox(view), "xyz");
             driver.PressEnter(EditBox(view));
             // Enter and Escape would normally press a dialog's OK and Cancel. While an edit is
             // open they belong to it.
             EXPECT_TRUE(IsWindow(dialog));
             EXPECT_EQ(EditBox(view), nullptr);
             EXPECT_EQ(Value(0).stringValue, "xyz");

             // The second edit starts from "xyz", so Escape has to bring back that text and not
             // the original "abc".
             driver.ClickAt(view, ValuePoint(view, 0));
             driver.Type(EditBox(view), "dropped");
             driver.PressEscape(EditBox(view));
             EXPECT_TRUE(IsWindow(dialog));
             EXPECT_EQ(Value(0).stringValue, "xyz");
             EXPECT_EQ(Text(0), "xyz");
             EXPECT_EQ(listener.changed, std::vector<std::string>{"Name"}); // Escape tells nobody
         });
    // The cancel comes from RunDialog, which cancels a dialog that the steps left open. An "ok"
    // here would mean that Enter had reached the dialog.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"init", "cancel"}));
}

TEST_F(PropertyGridTest, TypedTextIsReadIntoTheRowsTypeAndShownNormalised) {
    Open(
        [](IPropertyListCtrl& list) {
            Row(list, "Count", PropertyValue::OfInt(5));
            PropertyValue uint;
            uint.type = PropertyValueType::UInt;
            Row(list, "Unsigned", uint);
        },
        [&](HWND, HWND view) {
            driver.ClickAt(view, ValuePoint(view, 0));
            // Reading stops at the first character that is not a digit, so the value is 12, and
            // the shown text is rebuilt from the value as "12".
            driver.Type(EditBox(view), "12abc");
            driver.ClickAt(view, ValuePoint(view, 1)); // ends the first edit, starts the second
            EXPECT_EQ(Value(0).intValue, 12);
            EXPECT_EQ(Text(0), "12");
            // A negative number wraps into the unsigned 32-bit range: -1 becomes 4294967296 - 1 =
            // 4294967295.
            driver.Type(EditBox(view), "-1");
            // A client's read ends the edit first and so sees the typed text.
            EXPECT_EQ(grid->GetValue("Unsigned").uintValue, 4294967295u);
            EXPECT_EQ(Text(1), "4294967295");
            EXPECT_EQ(EditBox(view), nullptr);
        });
}

TEST_F(PropertyGridTest, BooleanRowsOfferNoThenYesAndAPickTakesEffectAtOnce) {
    Open(
        [](IPropertyListCtrl& list) {
            Row(list, "Flag", PropertyValue::OfBool(true), PropertyEditorKind::Text); // Bool wins
            Row(list, "Word", PropertyValue("maybe"), PropertyEditorKind::Boolean);
        },
        [&](HWND, HWND view) {
            driver.ClickAt(view, ValuePoint(view, 0));
            EXPECT_EQ(EditBox(view), nullptr);
            ASSERT_NE(ChoiceBox(view), nullptr);
            EXPECT_EQ(Items(ChoiceBox(view)), (std::vector<std::string>{"no", "yes"}));
            // The list is in the order no, yes, so index 1 is the entry for true.
            EXPECT_EQ(SendMessageA(ChoiceBox(view), CB_GETCURSEL, 0, 0), 1);
            EXPECT_FALSE(grid->items[0]->editor->hasButton);
            driver.Pick(ChoiceBox(view), "no");
            // The pick closes the drop-down by itself; no click elsewhere is needed to store the
            // value.
            EXPECT_EQ(ChoiceBox(view), nullptr);
            EXPECT_EQ(Value(0), PropertyValue::OfBool(false));
            EXPECT_EQ(Text(0), "no");

            // A String row of the Boolean kind stores the word as its text.
            driver.ClickAt(view, ValuePoint(view, 1));
            driver.Pick(ChoiceBox(view), "yes");
            EXPECT_EQ(Value(1), PropertyValue("yes"));
            EXPECT_EQ(listener.changed, (std::vector<std::string>{"Flag", "Word"}));
        });
}

TEST_F(PropertyGridTest, ADropDownLeftWithoutAChoiceKeepsTheRowsValue) {
    Open(
        [](IPropertyListCtrl& list) {
            // "custom" is not among the two choices, so the drop-down opens with nothing selected.
            // Ending it in that state must not replace the value with the first choice or with an
            // empty one.
            IPropertyListCtrlItem* row = Row(list, "Mode", PropertyValue("custom"));
            row->AddChoice(PropertyValue("fast"));
            row->AddChoice(PropertyValue("slow"));
            IPropertyListCtrlItem* twice = Row(list, "Twice", PropertyValue("same"));
            twice->AddChoice(PropertyValue("same"));
            twice->AddChoice(PropertyValue("same"));
        },
        [&](HWND, HWND view) {
            driver.ClickAt(view, ValuePoint(view, 0));
            ASSERT_NE(ChoiceBox(view), nullptr);
            EXPECT_EQ(SendMessageA(ChoiceBox(view), CB_GETCURSEL, 0, 0), CB_ERR);
            // A click on the name ends the drop-down without a pick.
            driver.ClickAt(view, NamePoint(view, 0));
            EXPECT_EQ(Value(0).stringValue, "custom");

            // Two choices with the same text: the later one is selected.
            driver.ClickAt(view, ValuePoint(view, 1));
            EXPECT_EQ(SendMessageA(ChoiceBox(view), CB_GETCURSEL, 0, 0), 1);
        });
}

TEST_F(PropertyGridTest, AColourRowsSwatchOpensTheColourDialogAtItsColour) {
    Open([](IPropertyListCtrl& list) { Row(list, "Colour", PropertyValue::OfColor(RGB(0, 0, 255))); },
         [&](HWND, HWND view) {
             // On a colour row the swatch sits where other rows have their button, so ButtonPoint
             // hits it.
             const POINT swatch = ButtonPoint(view, 0);
             EXPECT_EQ(fw::ui::WindowPixel(view, swatch.x, swatch.y), RGB(0, 0, 255));
             fw::ui::ModalRequest seen;
             auto previous = fw::ui::SetResponder([&](fw::ui::ModalRequest& request) -> INT_PTR {
                 // The request is copied before its colour is overwritten, so seen.color is the
                 // colour the dialog opened with and not the answer.
                 seen = request;
                 request.color = RGB(255, 0, 0);
                 return IDOK;
             });
             driver.ClickAt(view, swatch);
             // Put back at once, because the temporary responder refers to local variables of this
             // lambda.
             fw::ui::SetResponder(std::move(previous));
             EXPECT_EQ(seen.kind, fw::ui::ModalKind::Color);
             EXPECT_EQ(seen.color, RGB(0, 0, 255));
             EXPECT_EQ(Value(0), PropertyValue::OfColor(RGB(255, 0, 0)));
             // The text form is red, green and blue in decimal, separated by spaces.
             EXPECT_EQ(Text(0), "255 0 0");
             EXPECT_EQ(EditBox(view), nullptr); // the button never opens the edit box
             EXPECT_EQ(fw::ui::WindowPixel(view, swatch.x, swatch.y), RGB(255, 0, 0));
             EXPECT_EQ(listener.changed, std::vector<std::string>{"Colour"});
         });
}

TEST_F(PropertyGridTest, AColourRowWithFixedChoicesNeverOpensTheColourDialog) {
    Open(
        [](IPropertyListCtrl& list) {
            IPropertyListCtrlItem* row = Row(list, "Colour", PropertyValue::OfColor(RGB(1, 2, 3)));
            // Adding a choice limits the row to its list, so its swatch no longer leads to the
            // free colour dialog.
            row->AddChoice(PropertyValue::OfColor(RGB(1, 2, 3)));
        },
        [&](HWND, HWND view) {
            // Queued as a probe: one answer left over afterwards means that no colour dialog asked
            // for it.
            driver.AnswerNextColor(RGB(9, 9, 9));
            driver.ClickAt(view, ButtonPoint(view, 0));
            EXPECT_EQ(driver.UnusedAnswers(), 1u);
            // The static_cast is valid because a row with a Color value has a CItemColor as its
            // editor.
            EXPECT_TRUE(static_cast<LumicUtilities::CItemColor&>(*grid->items[0]->editor).fixedChoices);
            EXPECT_EQ(Value(0).colorValue, RGB(1, 2, 3));
        });
}

TEST_F(PropertyGridTest, AFilePathButtonMakesAStringRowOfTheChosenPath) {
    Open(
        [](IPropertyListCtrl& list) {
            // The row starts as an Int, so the first accepted path changes its type to String as
            // well as its value. The cancelled round before it has to keep both.
            Row(list, "Script", PropertyValue::OfInt(3), PropertyEditorKind::FilePath);
        },
        [&](HWND, HWND view) {
            driver.AnswerNextFile("/data/scripts/run.lua", false);
            driver.ClickAt(view, ButtonPoint(view, 0));
            EXPECT_EQ(Value(0), PropertyValue::OfInt(3)); // cancelled: unchanged
            driver.AnswerNextFile("/data/scripts/run.lua");
            driver.ClickAt(view, ButtonPoint(view, 0));
            EXPECT_EQ(Value(0), PropertyValue("/data/scripts/run.lua"));
            EXPECT_EQ(Text(0), "/data/scripts/run.lua");
            EXPECT_EQ(EditBox(view), nullptr);
            EXPECT_EQ(driver.UnusedAnswers(), 0u);
        });
}

TEST_F(PropertyGridTest, ReadOnlyRowsOpenNothing) {
    Open(
        [](IPropertyListCtrl& list) {
            Row(list, "Fixed", PropertyValue("x"))->SetReadOnly(true);
            Row(list, "File", PropertyValue("y"), PropertyEditorKind::FilePath)->SetReadOnly(true);
        },
        [&](HWND, HWND view) {
            // Would be taken by a file dialog if the button of the read-only row opened one. The
            // later count of 1 shows that none did.
            driver.AnswerNextFile("/z");
            driver.ClickAt(view, ValuePoint(view, 0));
            driver.ClickAt(view, ButtonPoint(view, 1));
            EXPECT_EQ(EditBox(view), nullptr);
            EXPECT_EQ(driver.UnusedAnswers(), 1u);
            EXPECT_EQ(Value(1).stringValue, "y");
        });
}

TEST_F(PropertyGridTest, ClicksOnNamesSelectAndEndTheEditRightClicksEditToo) {
    Open(
        [](IPropertyListCtrl& list) {
            Row(list, "First", PropertyValue("1"));
            Row(list, "Second", PropertyValue("2"));
        },
        [&](HWND, HWND view) {
            // The last argument makes this a right click, which opens the edit just as a left
            // click does.
            driver.ClickAt(view, ValuePoint(view, 0), true);
            ASSERT_NE(EditBox(view), nullptr);
            driver.Type(EditBox(view), "one");
            // Clicking another row's name does three things at once: it ends the edit and keeps
            // "one", selects the clicked row, and opens no new edit.
            driver.ClickAt(view, NamePoint(view, 1));
            EXPECT_EQ(EditBox(view), nullptr);
            EXPECT_EQ(Value(0).stringValue, "one");
            // The message returns just the state bits that the mask asks for, so the result can be
            // compared with the flag itself.
            EXPECT_EQ(SendMessageA(view, LVM_GETITEMSTATE, 1, LVIS_SELECTED), LVIS_SELECTED);
            // -1 stands for no row being edited.
            EXPECT_EQ(grid->editIndex, -1);
        });
}

TEST_F(PropertyGridTest, AValueColumnNarrowerThanFivePixelsCannotBeEdited) {
    Open([](IPropertyListCtrl& list) { Row(list, "Name", PropertyValue("abc")); },
         [&](HWND, HWND view) {
             RECT client;
             GetClientRect(view, &client);
             // In a client area 300 wide, 400 / 300 is 1, so names get 99 percent and values 300 *
             // 1 / 100 = 3 pixels. The ASSERT below guards the step for other widths.
             grid->SetNameColumnPercent(100 - 400 / client.right); // leaves a value column of 3 pixels
             ASSERT_LT(ColumnWidth(view, 1), 5);
             const RECT r = RowRect(view, 0);
             // ValuePoint lies 15 pixels into the column and would miss one this narrow, so the
             // click goes one pixel past its left edge.
             driver.ClickAt(view, POINT{r.left + ColumnWidth(view, 0) + 1, (r.top + r.bottom) / 2});
             EXPECT_EQ(EditBox(view), nullptr);
         });
}

TEST_F(PropertyGridTest, ACustomRowsButtonRunsTheObjectsEditAndShowsItsText) {
    // Has a button but is not editable as text, so a click on the value opens nothing and the
    // button is the one way in.
    CountedCustomValue object("first", true, false);
    Open([&](IPropertyListCtrl& list) { Row(list, "Custom", PropertyValue::OfCustom(&object)); },
         [&](HWND, HWND view) {
             EXPECT_EQ(Text(0), "first");
             driver.ClickAt(view, ValuePoint(view, 0)); // not editable as text
             EXPECT_EQ(EditBox(view), nullptr);
             driver.ClickAt(view, ButtonPoint(view, 0));
             EXPECT_EQ(object.edits, 1);
             // The row asks the object for its text again after Edit, although the value still
             // refers to the same object.
             EXPECT_EQ(Text(0), "edited 1");
             EXPECT_EQ(Value(0).customValue, &object);
         });
    // The object lives on this stack frame, so the grid has to have dropped its references by the
    // time Open returns.
    EXPECT_EQ(object.references, 0);
}

TEST_F(PropertyGridTest, ClientCallsByName) {
    Open(
        [](IPropertyListCtrl& list) {
            Row(list, "Same", PropertyValue("first"));
            Row(list, "Same", PropertyValue("second"));
            Row(list, "Flag", PropertyValue::OfBool(false), PropertyEditorKind::Boolean);
        },
        [&](HWND, HWND view) {
            // A missing name gives a reference to one shared empty value. The address comparison
            // below shows that two different missing names get the same object.
            const PropertyValue& none = grid->GetValue("missing");
            EXPECT_EQ(none.type, PropertyValueType::None);
            EXPECT_EQ(&none, &grid->GetValue("other missing"));
            // With two rows of one name, GetValue and FindItem both take the first.
            EXPECT_EQ(grid->GetValue("Same").stringValue, "first");
            EXPECT_EQ(grid->FindItem("Same"), grid->items[0].get());

            // An unknown name is ignored; SetProperty does not add a row for it.
            grid->SetProperty("missing", PropertyValue("x"));
            EXPECT_EQ(grid->items.size(), 3u);
            EXPECT_EQ(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0), 3);
            // SetProperty converts the Int to the Bool of a Boolean row and renews the shown text
            // at once, which SetValue alone does not do.
            grid->SetProperty("Flag", PropertyValue::OfInt(1));
            EXPECT_EQ(Value(2), PropertyValue::OfBool(true));
            EXPECT_EQ(Text(2), "yes");

            // SetValue alone leaves the shown text until UpdateText or Refresh.
            grid->FindItem("Same")->SetValue(PropertyValue("changed"));
            EXPECT_EQ(Text(0), "first");
            grid->Refresh();
            EXPECT_EQ(Text(0), "changed");
        });
}

TEST_F(PropertyGridTest, IntValuesOnBooleanRowsBecomeBools) {
    Open(
        [](IPropertyListCtrl& list) {
            // Only 1 becomes true. 2 turns into false just as 0 does, so this is not the usual
            // rule that any nonzero number is true.
            Row(list, "One", PropertyValue::OfInt(1), PropertyEditorKind::Boolean);
            Row(list, "Two", PropertyValue::OfInt(2), PropertyEditorKind::Boolean);
            Row(list, "Zero", PropertyValue::OfInt(0), PropertyEditorKind::Boolean);
            // The same Int on a row of the Text kind stays an Int, so the conversion depends on
            // the kind and not on the value.
            Row(list, "Text", PropertyValue::OfInt(1));
            IPropertyListCtrlItem* choose = Row(list, "Choose", PropertyValue("a"));
            choose->AddChoice(PropertyValue("a"));
            choose->AddChoice(PropertyValue("b"));
            // Choices are counted from 0, so 1 is "b".
            choose->SelectChoice(1);
            choose->SelectChoice(7); // outside the choices: nothing happens
        },
        [&](HWND, HWND) {
            EXPECT_EQ(Value(0), PropertyValue::OfBool(true));
            EXPECT_EQ(Value(1), PropertyValue::OfBool(false));
            EXPECT_EQ(Value(2), PropertyValue::OfBool(false));
            EXPECT_EQ(Value(3), PropertyValue::OfInt(1));
            EXPECT_EQ(Value(4), PropertyValue("b"));
            EXPECT_EQ(grid->items[4]->FindChoiceIndex(), 1);
        });
}

TEST_F(PropertyGridTest, TipsShowTheRowsHelpTextCutTo79Characters) {
    const std::string help(100, 'h');
    Open(
        [&](IPropertyListCtrl& list) {
            Row(list, "Helped", PropertyValue("x"))->SetDescription(help.c_str());
            Row(list, "Plain", PropertyValue("y"));
        },
        [&](HWND, HWND view) {
            TOOLINFOA tool{};
            // The tool id packs the cell as row * 1024 + column + 1. Row 0, column 1 gives 2, and
            // row 1, column 0 gives 1025. The added 1 keeps the first cell from having the id 0,
            // and -1 means no cell.
            const INT_PTR id = grid->OnToolHitTest(CPoint(ValuePoint(view, 0)), &tool);
            EXPECT_EQ(id, 0 * 1024 + 1 + 1);
            // The hit test gives no text itself. This marker makes the tip ask for it with
            // TTN_NEEDTEXT, so the text is looked up when it is needed.
            EXPECT_EQ(tool.lpszText, LPSTR_TEXTCALLBACKA);
            EXPECT_EQ(grid->OnToolHitTest(CPoint(NamePoint(view, 1)), nullptr), 1 * 1024 + 0 + 1);
            EXPECT_EQ(grid->OnToolHitTest(CPoint(5, 400), nullptr), -1);

            // Sends the question a tip control would ask. The info parameter is generic so that
            // the narrow and the wide structure go through the same steps, and the answer is in
            // lpszText when SendMessageA returns.
            auto ask = [&](UINT code, UINT_PTR toolId, auto& info) {
                info.hdr = NMHDR{view, toolId, code};
                SendMessageA(view, WM_NOTIFY, toolId, reinterpret_cast<LPARAM>(&info));
            };
            NMTTDISPINFOA narrow{};
            ask(TTN_NEEDTEXTA, static_cast<UINT_PTR>(id), narrow);
            EXPECT_EQ(std::string(narrow.lpszText), help.substr(0, 79));
            NMTTDISPINFOW wide{};
            ask(TTN_NEEDTEXTW, static_cast<UINT_PTR>(id), wide);
            EXPECT_EQ(std::wstring(wide.lpszText), std::wstring(79, L'h'));
            NMTTDISPINFOA plain{};
            // The name cell of row 1, which has no help text. lpszText starts as null, so the grid
            // has to point it at an empty string.
            ask(TTN_NEEDTEXTA, 1024 + 1, plain);
            EXPECT_EQ(std::string(plain.lpszText), "");
            // A tip asked for after its row is gone shows nothing.
            grid->RemoveAll();
            // The id still names row 0, which no longer exists, so the grid has to check the row
            // number against its current rows before it reads a help text.
            NMTTDISPINFOA stale{};
            ask(TTN_NEEDTEXTA, static_cast<UINT_PTR>(id), stale);
            EXPECT_EQ(std::string(stale.lpszText), "");
        });
}

TEST_F(PropertyGridTest, RowsRemovedWhileEditedOrByTheListenerLeaveNothingDangling) {
    Open(
        [](IPropertyListCtrl& list) {
            Row(list, "A", PropertyValue("a"));
            Row(list, "B", PropertyValue("b"));
        },
        [&](HWND, HWND view) {
            driver.ClickAt(view, ValuePoint(view, 0));
            driver.Type(EditBox(view), "typed");
            // RemoveAll first ends the open edit, which stores the typed text and tells the
            // listener about "A", and then deletes the rows. In the opposite order the edit would
            // write into a deleted row.
            grid->RemoveAll();
            EXPECT_EQ(EditBox(view), nullptr);
            EXPECT_EQ(SendMessageA(view, LVM_GETITEMCOUNT, 0, 0), 0);
            EXPECT_EQ(listener.changed, std::vector<std::string>{"A"});

            // New rows can be added while the dialog is open; they are painted before they are
            // clicked.
            Row(*grid, "C", PropertyValue("c"));
            Row(*grid, "D", PropertyValue("d"));
            Paint(view);
            // Empties the grid from inside the change report, so the code that ends the edit must
            // not touch its row again after the listener returns.
            listener.then = [&] { grid->RemoveAll(); };
            // Nothing is typed in this edit. That the grid still ends up empty shows that the
            // listener is told even when the text stayed the same.
            driver.ClickAt(view, ValuePoint(view, 0));
            driver.ClickAt(view, ValuePoint(view, 1)); // the listener empties the grid meanwhile
            EXPECT_TRUE(grid->items.empty());
            // The second click was aimed at row 1, which vanished while the first edit was ending,
            // so no edit may open for it.
            EXPECT_EQ(EditBox(view), nullptr);
        });
}

TEST_F(PropertyGridTest, SelectedRowsShowABoldHighlightedName) {
    Open([](IPropertyListCtrl& list) { Row(list, "Name", PropertyValue("value")); },
         [&](HWND, HWND view) {
             // Selects the row without opening an edit, so both cells are painted in their plain
             // form.
             driver.ClickAt(view, NamePoint(view, 0));
             Paint(view);
             const POINT name = NamePoint(view, 0), value = ValuePoint(view, 0);
             EXPECT_EQ(fw::ui::WindowPixel(view, name.x, name.y), GetSysColor(COLOR_HIGHLIGHT));
             // 100 pixels further right lies beyond the short text, so this is the cell's
             // background. The highlight covers the name cell and leaves the value cell in the
             // window colour.
             EXPECT_EQ(fw::ui::WindowPixel(view, value.x + 100, value.y), GetSysColor(COLOR_WINDOW));
             bool shown = false;
             // One drawn text equal to "value" is enough; other texts in the grid are ignored.
             for (const fw::ui::DrawnText& text : fw::ui::WindowTexts(view))
                 shown |= text.text == "value";
             EXPECT_TRUE(shown);
         });
}

// Column widths of a grid made over a list of a plain window.
struct WidthCase {
    // Width of the client area, not of the window. name and value are the expected column widths
    // in pixels.
    int width;
    int percent;
    int name;
    int value;
};

class ColumnWidths : public ::testing::TestWithParam<WidthCase> {};

// Builds the grid without the dialog: a plain list control is created first and then taken over by
// subclassing, so that its width can be chosen freely.
TEST_P(ColumnWidths, FollowTheNameShare) {
    const WidthCase& c = GetParam();
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "host", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                                nullptr, nullptr));
    CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, c.width, 200,
                    parent.m_hWnd, reinterpret_cast<HMENU>(1019), nullptr, nullptr);
    // Allocated on the heap because its reference count owns it: the list reference takes it over
    // here and its Reset deletes it. A grid on the stack would be deleted wrongly.
    auto* made = new CPropertyListCtrl();
    ListRef list(made);
    ASSERT_TRUE(made->SubclassDlgItem(1019, &parent));
    made->Init();
    RECT client;
    // The frame makes the client area narrower than the window. If a window 300 wide has a client
    // area of 296, the resize below goes to 300 + 4 = 304 and the client area becomes 300.
    made->GetClientRect(&client);
    // Resize so that the client area is exactly the case's width.
    made->SetWindowPos(nullptr, 0, 0, c.width + (c.width - client.right), 200, SWP_NOMOVE | SWP_NOZORDER);
    // 30 is the share the grid starts with. Leaving the call out for it tests that default, and
    // also that the columns follow a resize made after Init.
    if (c.percent != 30)
        list->SetNameColumnPercent(c.percent);
    EXPECT_EQ(made->GetColumnWidth(0), c.name);
    EXPECT_EQ(made->GetColumnWidth(1), c.value);
    EXPECT_EQ(made->GetStyle(), 0x5080C40Du);
    EXPECT_EQ(made->GetExtendedStyle(), 0x21u);
    list.Reset(); // the last reference deletes the grid and its window
    EXPECT_EQ(GetWindow(parent.m_hWnd, GW_CHILD), nullptr);
}

// 201 at 50 percent gives 100 and 100, since both columns are rounded down. 130 percent is limited
// to 100, which leaves a value column of width 0.
INSTANTIATE_TEST_SUITE_P(Table, ColumnWidths,
                         ::testing::Values(WidthCase{300, 30, 90, 210}, WidthCase{300, 50, 150, 150},
                                           WidthCase{201, 50, 100, 100}, WidthCase{200, 130, 200, 0}));

} // namespace

namespace {

TEST_F(PropertyGridTest, TheEditBoxCentresItsLineInTheTallerRow) {
    Open([](IPropertyListCtrl& list) { Row(list, "Name", PropertyValue("abc")); },
         [&](HWND, HWND view) {
             driver.ClickAt(view, ValuePoint(view, 0));
             HWND edit = EditBox(view);
             ASSERT_NE(edit, nullptr);
             RECT window;
             GetWindowRect(edit, &window);
             RECT client;
             GetClientRect(edit, &client);
             const int height = window.bottom - window.top, width = window.right - window.left;
             // With FALSE as its first parameter, WM_NCCALCSIZE takes a single rectangle: the
             // window's goes in and the client area comes out. Starting at 0, 0 makes the result
             // relative to the edit box.
             RECT proposed{0, 0, width, height};
             SendMessageA(edit, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&proposed));
             // 13 is the height of one text line. What remains of the height is halved and rounded
             // down.
             const int line = 13, margin = (client.bottom - line) / 2;
             EXPECT_EQ(proposed.top, margin);
             EXPECT_EQ(proposed.bottom, height - margin);
             EXPECT_EQ(proposed.left, 1);
             EXPECT_EQ(proposed.right, width - 1);
             // The line's middle is the row's middle.
             EXPECT_LE(std::abs((proposed.top + proposed.bottom) - height), 1);
             auto* box = dynamic_cast<LumicUtilities::CVEdit*>(CWnd::FromHandlePermanent(edit));
             ASSERT_NE(box, nullptr);
             // The band takes the remainder, so an odd pixel ends up here: with client.bottom at
             // 18, margin is 5 / 2 = 2 and this band is 18 - 13 - 2 = 3 high.
             EXPECT_EQ(box->upperBand.bottom - box->upperBand.top, client.bottom - line - margin);
             EXPECT_EQ(box->lowerBand.bottom, height - 1);
         });
}

} // namespace

namespace {

TEST_F(PropertyGridTest, AFolderPathButtonOpensTheFolderDialogTitledSelectFolder) {
    const std::string folder = ::testing::TempDir();
    Open(
        [](IPropertyListCtrl& list) {
            Row(list, "Folder", PropertyValue("x"), PropertyEditorKind::FolderPath);
        },
        [&](HWND, HWND view) {
            std::string title;
            // Stands in for the folder browser. Any other kind of request is cancelled, so a wrong
            // dialog would leave title empty and the row unchanged.
            auto previous = fw::ui::SetResponder([&](fw::ui::ModalRequest& request) -> INT_PTR {
                if (request.kind != fw::ui::ModalKind::Folder)
                    return IDCANCEL;
                title = request.text;
                // The answer goes back through the request; IDOK tells the dialog to use this
                // path.
                request.path = folder;
                return IDOK;
            });
            driver.ClickAt(view, ButtonPoint(view, 0));
            fw::ui::SetResponder(std::move(previous));
            EXPECT_EQ(title, "Select folder");
            EXPECT_EQ(Value(0).type, PropertyValueType::String);
            // The checks ask for a changed text that agrees with the stored String value, not for
            // one exact spelling of the path.
            EXPECT_NE(Text(0), "x");
            EXPECT_EQ(Text(0), Value(0).stringValue);
        });
}

} // namespace
