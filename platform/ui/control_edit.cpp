// The edit control: one line or several, typed character by character, with a selection and a limit.
#include "ui/window.h"

#include <algorithm>
#include <cctype>

namespace fw::ui {

namespace {

// Edits the text of a window through a selection held as two offsets, where equal offsets mean a
// plain caret. Typing, deleting and EM_REPLACESEL go through Replace, which enforces the limit,
// and then Changed, which marks the text modified and notifies the parent. WM_SETTEXT takes its
// own path and clears the modified mark. The offsets can fall out of range or order, so Order has
// to run before they are used to cut the text.
struct EditData : ControlData {
    size_t selStart = 0;
    size_t selEnd = 0;
    size_t limit = 30000;
    bool modified = false;
};

void Changed(Window& w) {
    EditData& d = DataOf<EditData>(w);
    d.modified = true;
    InvalidateRect(w.handle, nullptr, TRUE);
    NotifyParent(w, EN_UPDATE);
    // The parent may destroy the window while handling EN_UPDATE, so it is checked again before
    // the second notice.
    if (IsWindow(w.handle))
        NotifyParent(w, EN_CHANGE);
}

void Order(EditData& d, const std::string& text) {
    // Clamps first, then swaps: with 5 characters, offsets 9 and 2 become 5 and 2, then 2 and 5.
    d.selStart = std::min(d.selStart, text.size());
    d.selEnd = std::min(d.selEnd, text.size());
    if (d.selStart > d.selEnd)
        std::swap(d.selStart, d.selEnd);
}

// Replaces the selection; false when the limit leaves no room (the text is then unchanged).
bool Replace(Window& w, const std::string& with) {
    EditData& d = DataOf<EditData>(w);
    Order(d, w.text);
    // Counts the characters outside the selection, since the selected ones give up their room.
    // With 8 characters, 3 of them selected, and a limit of 10, 5 are kept and at most 5 can go
    // in.
    const size_t kept = w.text.size() - (d.selEnd - d.selStart);
    std::string insert = with;
    if (kept + insert.size() > d.limit) {
        // EM_LIMITTEXT can set a limit below the present length, and the unsigned subtraction
        // would then wrap round, hence the test.
        insert.resize(d.limit > kept ? d.limit - kept : 0);
        if (insert.size() < with.size())
            NotifyParent(w, EN_MAXTEXT);
        // A selection is still removed even when nothing fits in its place, and that counts as a
        // change.
        if (insert.empty() && d.selStart == d.selEnd)
            return false;
    }
    w.text.replace(d.selStart, d.selEnd - d.selStart, insert);
    d.selStart = d.selEnd = d.selStart + insert.size();
    return true;
}

void TypeChar(Window& w, char c) {
    EditData& d = DataOf<EditData>(w);
    if (w.style & ES_READONLY)
        return;
    Order(d, w.text);
    if (c == '\b') {
        if (d.selStart == d.selEnd) {
            if (d.selStart == 0)
                return;
            // Backspace without a selection selects the character before the caret, so Replace can
            // delete it like any other selection.
            --d.selStart;
        }
        Replace(w, "");
        Changed(w);
        return;
    }
    std::string insert(1, c);
    if (c == '\r') {
        if (!(w.style & ES_MULTILINE))
            return;
        insert = "\r\n";
    } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        return;
    }
    // Backspace has already been handled above, so it still works in a digits-only field.
    if ((w.style & ES_NUMBER) && !std::isdigit(static_cast<unsigned char>(c)))
        return; // refused, as Windows does
    if (w.style & ES_UPPERCASE)
        insert[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (w.style & ES_LOWERCASE)
        insert[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (Replace(w, insert))
        Changed(w);
}

} // namespace

LRESULT CALLBACK EditProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowPtr w = Find(handle);
    if (!w)
        return 0;
    EditData& d = DataOf<EditData>(*w);
    switch (message) {
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        // Claims all keys from the dialog, so that Enter can reach the edit and start a new line.
        if ((w->style & ES_MULTILINE) && (w->style & ES_WANTRETURN))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETTEXT: {
        std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // The limit is not applied here; it restrains only what goes through Replace.
        w->text = text;
        d.selStart = d.selEnd = 0;
        d.modified = false;
        InvalidateRect(handle, nullptr, TRUE);
        NotifyParent(*w, EN_UPDATE);
        if (IsWindow(handle))
            NotifyParent(*w, EN_CHANGE);
        return TRUE;
    }
    case WM_CHAR:
        TypeChar(*w, static_cast<char>(wParam));
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_DELETE && !(w->style & ES_READONLY)) {
            Order(d, w->text);
            // Delete with a bare caret selects the character after it; at the end of the text
            // there is none and nothing is sent.
            if (d.selStart == d.selEnd && d.selEnd < w->text.size())
                ++d.selEnd;
            if (d.selStart != d.selEnd) {
                Replace(*w, "");
                Changed(*w);
            }
        } else if (wParam == VK_END) {
            d.selStart = d.selEnd = w->text.size();
        } else if (wParam == VK_HOME) {
            d.selStart = d.selEnd = 0;
        }
        return 0;
    case EM_SETSEL: {
        // The cast through int brings back the sign of a -1 that was passed as an unsigned WPARAM.
        const long start = static_cast<long>(static_cast<int>(wParam));
        const long end = static_cast<long>(static_cast<int>(lParam));
        if (start < 0) {
            // A negative start drops the selection and leaves the caret at its end.
            d.selStart = d.selEnd = std::min(d.selEnd, w->text.size());
            return 0;
        }
        d.selStart = static_cast<size_t>(start);
        // A negative end means the end of the text, so 0 and -1 select everything.
        d.selEnd = end < 0 ? w->text.size() : static_cast<size_t>(end);
        Order(d, w->text);
        return 0;
    }
    case EM_GETSEL:
        Order(d, w->text);
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(d.selStart);
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(d.selEnd);
        // The packed result has 16 bits for each offset; offsets above 65535 come through whole
        // only by the pointers.
        return MAKELONG(d.selStart, d.selEnd);
    case EM_REPLACESEL:
        // ES_READONLY is not tested here: it stops typing and the Delete key, not the program's
        // own replacements.
        if (Replace(*w, lParam ? reinterpret_cast<const char*>(lParam) : ""))
            Changed(*w);
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the largest limit. Text already longer than a new limit is not cut.
        d.limit = wParam ? static_cast<size_t>(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(d.limit);
    case EM_SETREADONLY:
        if (wParam)
            w->style |= ES_READONLY;
        else
            w->style &= ~ES_READONLY;
        return TRUE;
    case EM_GETMODIFY:
        return d.modified ? TRUE : FALSE;
    case EM_SETMODIFY:
        d.modified = wParam != 0;
        return 0;
    case EM_GETLINECOUNT:
        // Empty text counts as one line, and "a\r\nb" as two.
        return 1 + std::count(w->text.begin(), w->text.end(), '\n');
    case EM_SCROLLCARET:
    case EM_SCROLL:
        return TRUE;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

} // namespace fw::ui
