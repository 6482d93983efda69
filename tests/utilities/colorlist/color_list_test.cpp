// The coloured list control: rows painted off screen in the owner's colours, columns, row height,
// and the memory context behind it.
#include "utilities/CColorListCtrl.h"
#include "utilities/CMemDC.h"

#include <fw/ui_driver.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using LumicUtilities::CColorListCtrl;
using LumicUtilities::CMemDC;

// Writes just the colours that are set, so an unset one keeps the value the control passed in. The
// rows asked about are kept in order.
struct Colors : CColorListCtrl::ICallback {
    std::optional<COLORREF> text, back;
    std::vector<int> asked;
    void GetRowColors(CColorListCtrl*, int item, COLORREF* textColor, COLORREF* backColor) override {
        asked.push_back(item);
        if (text)
            *textColor = *text;
        if (back)
            *backColor = *back;
    }
};

class ColorListTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "owner", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                    nullptr, nullptr));
    }
    void TearDown() override { parent.DestroyWindow(); }

    // A report list of three columns 50, 80 and 60 pixels wide with the rows given.
    void Make(const std::vector<std::string>& rows, float factor = 1.0f, bool size = true) {
        // Set before the window is made, so the first measuring of the rows already sees the
        // factor.
        list.rowHeightFactor = factor;
        const DWORD style = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED;
        if (size) {
            ASSERT_TRUE(list.Create(style, CRect(0, 0, 300, 200), &parent, 1019));
        } else {
            // A list that a dialog made and the object took over afterwards: it has seen no WM_SIZE.
            HWND made = CreateWindowExA(0, WC_LISTVIEWA, "", style, 0, 0, 300, 200, parent.m_hWnd,
                                        reinterpret_cast<HMENU>(1019), nullptr, nullptr);
            ASSERT_TRUE(list.SubclassWindow(made));
        }
        list.InsertColumn(0, "A", 0, 50);
        list.InsertColumn(1, "B", 0, 80);
        list.InsertColumn(2, "C", 0, 60);
        // Each cell's text is built from its row and column, so a drawn text identifies its cell.
        for (size_t i = 0; i < rows.size(); ++i) {
            list.InsertItem(static_cast<int>(i), rows[i].c_str());
            list.SetItemText(static_cast<int>(i), 1, (rows[i] + "-1").c_str());
            list.SetItemText(static_cast<int>(i), 2, (rows[i] + "-2").c_str());
        }
        // The height changes from 200 to 210 because a move to the same size would send no
        // WM_SIZE.
        if (size)
            list.MoveWindow(0, 0, 300, 210); // the first WM_SIZE sets the paint area
    }
    void Paint() {
        // Nothing is erased first, and UpdateWindow paints at once, so pixels and texts can be
        // read right after the call.
        list.Invalidate(FALSE);
        list.UpdateWindow();
    }
    CRect Row(int index) {
        CRect r;
        list.GetItemRect(index, &r, LVIR_BOUNDS);
        return r;
    }
    // The texts drawn on the list, in the order drawn.
    std::vector<fw::ui::DrawnText> Texts() { return fw::ui::WindowTexts(list.m_hWnd); }
    const fw::ui::DrawnText* TextOf(const std::string& text) {
        // Static, so that the returned pointer outlives the call. The next call replaces the
        // contents, so a pointer from an earlier call must not be used after it.
        static std::vector<fw::ui::DrawnText> kept;
        kept = Texts();
        for (const auto& t : kept)
            if (t.text == text)
                return &t;
        return nullptr;
    }

    CWnd parent;
    CColorListCtrl list;
};

TEST_F(ColorListTest, RowsTakeTheDefaultOrTheOwnersColours) {
    // A COLORREF holds blue, green and red from high to low, so 0x0000FF is red. An owner's
    // background also replaces the selection colour, which is why both rows expect the same value
    // in the last two cases.
    struct Case {
        const char* name;
        std::optional<COLORREF> text, back;
        COLORREF unselectedBack, selectedBack, textColor;
    } cases[] = {
        {"no callback", {}, {}, 0xFFFFFF, 0xC8FAC8, 0x000000},
        {"background only", {}, 0x123456, 0x123456, 0x123456, 0x000000},
        {"both", 0x0000FF, 0x00FF00, 0x00FF00, 0x00FF00, 0x0000FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Colors colors;
        colors.text = c.text;
        colors.back = c.back;
        Make({"one", "two"});
        if (c.text || c.back)
            list.callback = &colors;
        list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
        Paint();
        const CRect first = Row(0), second = Row(1);
        // The samples lie near opposite ends of the rows, the left one before the text begins at
        // 5, so the fill must span the full width.
        EXPECT_EQ(fw::ui::WindowPixel(list.m_hWnd, first.left + 2, first.top + 1), c.unselectedBack);
        EXPECT_EQ(fw::ui::WindowPixel(list.m_hWnd, second.right - 2, second.bottom - 1), c.selectedBack);
        ASSERT_NE(TextOf("two-2"), nullptr);
        EXPECT_EQ(TextOf("two-2")->color, c.textColor);
        if (list.callback) {
            // Two entries for six cells: the colours are fetched for the row and used for its
            // three columns.
            EXPECT_EQ(colors.asked, (std::vector<int>{0, 1})) << "asked once a row";
        }
        // The same list object is created again for the next case, so its window has to go first.
        list.DestroyWindow();
    }
}

TEST_F(ColorListTest, CellTextsStartFivePixelsIntoTheirColumnAndAreCutAtItsEdge) {
    Make({"a", std::string(40, 'w')});
    Paint();
    const int rowTop = Row(0).top;
    // The columns begin at 0, 50 and 130, so the texts begin at 5, 55 and 135.
    struct Case {
        const char* text;
        int left, right;
    } cases[] = {{"a", 5, 50}, {"a-1", 55, 130}, {"a-2", 135, 190}};
    for (const Case& c : cases) {
        const fw::ui::DrawnText* t = TextOf(c.text);
        ASSERT_NE(t, nullptr) << c.text;
        EXPECT_EQ(t->rect.left, c.left) << c.text;
        EXPECT_LE(t->rect.right, c.right) << c.text;
        EXPECT_GE(t->rect.top, rowTop) << "centred in its row";
        EXPECT_EQ(t->shown, c.text);
    }
    const fw::ui::DrawnText* cut = TextOf(std::string(40, 'w'));
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->rect.right, 50) << "cut at the column's right edge";
    // Fewer characters are shown than were set, so the text is really cut and not just given a
    // narrower rectangle.
    EXPECT_LT(cut->shown.size(), 40u);
    EXPECT_EQ(cut->shown.find("..."), std::string::npos) << "no ellipsis";
}

TEST_F(ColorListTest, RowHeightIsTheFontsLineHeightTimesTheFactor) {
    // The default font is 13 pixels high with no external leading.
    struct Case {
        // The product is cut to a whole number: 13 x 1.5 = 19.5 gives 19.
        float factor;
        int height;
    } cases[] = {{2.0f, 26}, {1.0f, 13}, {1.5f, 19}};
    for (const Case& c : cases) {
        Make({"row"}, c.factor);
        EXPECT_EQ(Row(0).Height(), c.height) << c.factor;
        list.DestroyWindow();
    }
    // A new font measures the rows again.
    CFont font;
    font.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Times New Roman");
    Make({"row"}, 2.0f);
    list.SetFont(&font);
    // A line height of 14 times 2; the height measured for the old font would have been 26.
    EXPECT_EQ(Row(0).Height(), 28);
}

TEST_F(ColorListTest, PaintsNothingBeforeItsFirstSizeAndEachPaintIsOneCopy) {
    // Takes over a finished window, so the object has missed the size message sent at creation.
    Make({"row"}, 1.0f, false);
    Paint();
    EXPECT_TRUE(Texts().empty()) << "the paint area is empty until WM_SIZE";

    list.MoveWindow(0, 0, 300, 210);
    // Counted just before painting, so that the drawings made by moving the list are left out.
    const int before = fw::ui::WindowDrawings(list.m_hWnd);
    Paint();
    EXPECT_EQ(fw::ui::WindowDrawings(list.m_hWnd), before + 1) << "drawn off screen, copied once";
    ASSERT_NE(TextOf("row"), nullptr);
    // The header covers everything above the first row, and the rows must leave that strip alone.
    const CRect header(0, 0, 300, Row(0).top);
    EXPECT_GT(header.Height(), 0);
    EXPECT_EQ(fw::ui::WindowPixel(list.m_hWnd, 10, 5), 0xFFFFFFu) << "the header row is not painted over";

    // Erasing the background does nothing: what was painted stays.
    const COLORREF row = fw::ui::WindowPixel(list.m_hWnd, 3, Row(0).top + 1);
    HDC dc = GetDC(list.m_hWnd);
    // The result 1 tells the system that the background is dealt with, so it does not erase it
    // either.
    EXPECT_EQ(list.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)), 1);
    ReleaseDC(list.m_hWnd, dc);
    EXPECT_EQ(fw::ui::WindowPixel(list.m_hWnd, 3, Row(0).top + 1), row);
    EXPECT_NE(TextOf("row"), nullptr);
}

TEST(MemDCTest, DrawsOffScreenAndCopiesItsAreaToTheTargetWhenDestroyed) {
    HWND window = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 60, nullptr, nullptr,
                                  nullptr, nullptr);
    {
        // The inner block releases the target's device context before the window is destroyed.
        CClientDC target(CWnd::FromHandle(window));
        // The memory context takes this colour for its area, which makes the copied rectangle
        // stand out from the white window.
        SetBkColor(target.m_hDC, 0x00FF00);
        const CRect area(10, 10, 50, 30);
        {
            // The copy happens in the destructor, so the end of this block is the moment at which
            // the window changes.
            CMemDC memory(&target, &area);
            // Logical coordinates are the target's: the area's corner is (10, 10).
            memory.FillSolidRect(CRect(20, 15, 30, 25), 0x0000FF);
            CRect text(12, 12, 48, 28);
            memory.DrawText("mem", -1, &text, DT_SINGLELINE);
            EXPECT_EQ(fw::ui::WindowPixel(window, 25, 20), 0xFFFFFFu) << "nothing reaches the window yet";
        }
        EXPECT_EQ(fw::ui::WindowPixel(window, 11, 11), 0x00FF00u)
            << "the area starts in the background colour";
        EXPECT_EQ(fw::ui::WindowPixel(window, 25, 20), 0x0000FFu);
        EXPECT_EQ(fw::ui::WindowPixel(window, 5, 5), 0xFFFFFFu) << "outside the area nothing changes";
        const auto texts = fw::ui::WindowTexts(window);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, "mem");
        // The text lands at 12, as given, and not at 2 or 22, so the area's corner is neither lost
        // nor added twice.
        EXPECT_EQ(texts[0].rect.left, 12);
        EXPECT_EQ(texts[0].rect.top, 12);
    }
    DestroyWindow(window);
}

} // namespace
