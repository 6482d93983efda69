// Reads dialog templates from their text form.
#include "ui/dialog_template.h"
#include "win/commctrl.h"
#include "win/kernel.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace fw::ui {

namespace {

// Turns the text of a dialog template into a DialogTemplate, one statement a line.
// ParseDialogTemplate takes a line, Tokenize cuts it into words and quoted strings, and the first
// word picks the statement, whose arguments go through Int, Styles and IdNames into the result.
// Style names resolve through a table built on first use, and the spelling of a name decides which
// of the two style words it changes. The first line that does not read ends the parse with a
// numbered message, so the result counts only when the call returns true.
#define FW_NAME(n)                                                                                           \
    { #n, static_cast < DWORD>(n) }
// The macro quotes each constant before it is expanded, so the key is the spelling and the value
// is the number. Some names stand for 0, such as WS_OVERLAPPED and SS_LEFT: they change nothing,
// with or without NOT. Button types are numbers, not single bits: BS_DEFPUSHBUTTON (1) |
// BS_CHECKBOX (2) gives 3, which is BS_AUTOCHECKBOX.
const std::map<std::string, DWORD>& StyleNames() {
    static const std::map<std::string, DWORD> names = {
        FW_NAME(WS_OVERLAPPED),
        FW_NAME(WS_POPUP),
        FW_NAME(WS_CHILD),
        FW_NAME(WS_VISIBLE),
        FW_NAME(WS_DISABLED),
        FW_NAME(WS_CLIPSIBLINGS),
        FW_NAME(WS_CLIPCHILDREN),
        FW_NAME(WS_CAPTION),
        FW_NAME(WS_BORDER),
        FW_NAME(WS_DLGFRAME),
        FW_NAME(WS_VSCROLL),
        FW_NAME(WS_HSCROLL),
        FW_NAME(WS_SYSMENU),
        FW_NAME(WS_THICKFRAME),
        FW_NAME(WS_GROUP),
        FW_NAME(WS_TABSTOP),
        FW_NAME(WS_MINIMIZEBOX),
        FW_NAME(WS_MAXIMIZEBOX),
        FW_NAME(WS_EX_DLGMODALFRAME),
        FW_NAME(WS_EX_NOPARENTNOTIFY),
        FW_NAME(WS_EX_TOPMOST),
        FW_NAME(WS_EX_TRANSPARENT),
        FW_NAME(WS_EX_TOOLWINDOW),
        FW_NAME(WS_EX_WINDOWEDGE),
        FW_NAME(WS_EX_CLIENTEDGE),
        FW_NAME(WS_EX_CONTROLPARENT),
        FW_NAME(WS_EX_STATICEDGE),
        FW_NAME(DS_ABSALIGN),
        FW_NAME(DS_SYSMODAL),
        FW_NAME(DS_LOCALEDIT),
        FW_NAME(DS_SETFONT),
        FW_NAME(DS_MODALFRAME),
        FW_NAME(DS_NOIDLEMSG),
        FW_NAME(DS_SETFOREGROUND),
        FW_NAME(DS_3DLOOK),
        FW_NAME(DS_FIXEDSYS),
        FW_NAME(DS_NOFAILCREATE),
        FW_NAME(DS_CONTROL),
        FW_NAME(DS_CENTER),
        FW_NAME(DS_CENTERMOUSE),
        FW_NAME(DS_CONTEXTHELP),
        FW_NAME(DS_SHELLFONT),
        FW_NAME(SS_LEFT),
        FW_NAME(SS_CENTER),
        FW_NAME(SS_RIGHT),
        FW_NAME(SS_ICON),
        FW_NAME(SS_BLACKRECT),
        FW_NAME(SS_GRAYRECT),
        FW_NAME(SS_WHITERECT),
        FW_NAME(SS_BLACKFRAME),
        FW_NAME(SS_ETCHEDFRAME),
        FW_NAME(SS_ETCHEDHORZ),
        FW_NAME(SS_BITMAP),
        FW_NAME(SS_LEFTNOWORDWRAP),
        FW_NAME(SS_OWNERDRAW),
        FW_NAME(SS_SIMPLE),
        FW_NAME(SS_NOPREFIX),
        FW_NAME(SS_NOTIFY),
        FW_NAME(SS_CENTERIMAGE),
        FW_NAME(SS_SUNKEN),
        FW_NAME(BS_PUSHBUTTON),
        FW_NAME(BS_DEFPUSHBUTTON),
        FW_NAME(BS_CHECKBOX),
        FW_NAME(BS_AUTOCHECKBOX),
        FW_NAME(BS_RADIOBUTTON),
        FW_NAME(BS_3STATE),
        FW_NAME(BS_AUTO3STATE),
        FW_NAME(BS_GROUPBOX),
        FW_NAME(BS_AUTORADIOBUTTON),
        FW_NAME(BS_OWNERDRAW),
        FW_NAME(BS_LEFTTEXT),
        FW_NAME(BS_LEFT),
        FW_NAME(BS_RIGHT),
        FW_NAME(BS_CENTER),
        FW_NAME(BS_MULTILINE),
        FW_NAME(BS_NOTIFY),
        FW_NAME(BS_FLAT),
        FW_NAME(ES_LEFT),
        FW_NAME(ES_CENTER),
        FW_NAME(ES_RIGHT),
        FW_NAME(ES_MULTILINE),
        FW_NAME(ES_UPPERCASE),
        FW_NAME(ES_LOWERCASE),
        FW_NAME(ES_PASSWORD),
        FW_NAME(ES_AUTOVSCROLL),
        FW_NAME(ES_AUTOHSCROLL),
        FW_NAME(ES_NOHIDESEL),
        FW_NAME(ES_READONLY),
        FW_NAME(ES_WANTRETURN),
        FW_NAME(ES_NUMBER),
        FW_NAME(CBS_SIMPLE),
        FW_NAME(CBS_DROPDOWN),
        FW_NAME(CBS_DROPDOWNLIST),
        FW_NAME(CBS_OWNERDRAWFIXED),
        FW_NAME(CBS_OWNERDRAWVARIABLE),
        FW_NAME(CBS_AUTOHSCROLL),
        FW_NAME(CBS_SORT),
        FW_NAME(CBS_HASSTRINGS),
        FW_NAME(CBS_NOINTEGRALHEIGHT),
        FW_NAME(LBS_NOTIFY),
        FW_NAME(LBS_SORT),
        FW_NAME(LBS_NOINTEGRALHEIGHT),
        FW_NAME(LBS_STANDARD),
        FW_NAME(TCS_BOTTOM),
        FW_NAME(TCS_VERTICAL),
        FW_NAME(TCS_MULTILINE),
        FW_NAME(TCS_BUTTONS),
        FW_NAME(TCS_FIXEDWIDTH),
        FW_NAME(TCS_TABS),
        FW_NAME(TCS_SINGLELINE),
        FW_NAME(TCS_FOCUSNEVER),
        FW_NAME(TCS_TOOLTIPS),
        FW_NAME(TCS_RAGGEDRIGHT),
        FW_NAME(UDS_WRAP),
        FW_NAME(UDS_SETBUDDYINT),
        FW_NAME(UDS_ALIGNRIGHT),
        FW_NAME(UDS_ALIGNLEFT),
        FW_NAME(UDS_AUTOBUDDY),
        FW_NAME(UDS_ARROWKEYS),
        FW_NAME(UDS_HORZ),
        FW_NAME(UDS_NOTHOUSANDS),
    };
    return names;
}
#undef FW_NAME

// Control ids that may be written as names; any other id has to be a number. IDC_STATIC is -1 and
// may be shared by many controls, so it does not identify one.
const std::map<std::string, int>& IdNames() {
    static const std::map<std::string, int> names = {{"IDOK", IDOK},     {"IDCANCEL", IDCANCEL},
                                                     {"IDC_STATIC", -1}, {"IDYES", IDYES},
                                                     {"IDNO", IDNO},     {"IDHELP", IDHELP}};
    return names;
}

// Splits a line into words and quoted strings (a quote inside is written "", a line break \n).
bool Tokenize(const std::string& line, std::vector<std::string>& tokens, std::vector<bool>& quoted) {
    // Both vectors grow together, so quoted[i] tells whether tokens[i] came from quotes. They must
    // be empty on entry, because the comment test below looks at tokens.
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#' && tokens.empty()) {
            // "#" opens a comment only before the first token. Later in a line it is part of a
            // word, which is what lets CLASS #32770 be read.
            break;
        } else if (c == '"') {
            std::string s;
            ++i;
            for (;;) {
                // The line ended inside a string. A string cannot run on to the next line; a break
                // in it is written as \n.
                if (i >= line.size())
                    return false;
                if (line[i] == '"') {
                    // A doubled quote stays in the string, a single one ends it: "a ""b""" gives a
                    // "b". An empty pair of quotes gives an empty token that still counts as
                    // quoted.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        s += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                // As in resource scripts: \n starts a new line, \t is a tab, \\ a backslash.
                if (line[i] == '\\' && i + 1 < line.size() &&
                    (line[i + 1] == 'n' || line[i + 1] == 't' || line[i + 1] == '\\')) {
                    s += line[i + 1] == 'n' ? '\n' : line[i + 1] == 't' ? '\t' : '\\';
                    i += 2;
                    continue;
                }
                // A backslash before any other character is kept as it is, so \d stays two
                // characters. Before a quote it does not escape: the quote still ends the string
                // or starts a doubled one.
                s += line[i++];
            }
            tokens.push_back(s);
            quoted.push_back(true);
        } else if (c == '|') {
            tokens.push_back("|");
            quoted.push_back(false);
            ++i;
        } else {
            // A word also ends at "|" or a quote, so A|B gives three tokens without any spaces.
            size_t j = i;
            while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j])) && line[j] != '|' &&
                   line[j] != '"')
                ++j;
            tokens.push_back(line.substr(i, j - i));
            quoted.push_back(false);
            i = j;
        }
    }
    return true;
}

bool Number(const std::string& word, long& value) {
    if (word.empty())
        return false;
    char* end = nullptr;
    // Base 0 takes 0x10 as 16, 010 as 8 and -1 as it stands. The whole word must be used up: 12px
    // stops at p and is refused, and a word without digits stops at its first character.
    value = std::strtol(word.c_str(), &end, 0);
    return end && *end == '\0';
}

// NAME | NAME | 0x10 | NOT NAME, from tokens[from] on.
bool Styles(const std::vector<std::string>& tokens, size_t from, DWORD& style, DWORD& exStyle,
            std::string& error) {
    // NOT holds for the next value only. Values are applied from left to right on top of what the
    // caller passed in: WS_CHILD | WS_VISIBLE (0x50000000) with NOT WS_VISIBLE | WS_TABSTOP
    // becomes 0x40000000, then 0x40010000. With nothing from the start index on, both words stay
    // unchanged.
    bool negate = false;
    for (size_t i = from; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t == "|")
            continue;
        if (t == "NOT") {
            negate = true;
            continue;
        }
        long number = 0;
        DWORD value = 0;
        // The prefix is tested on the spelling because the bits of normal and extended styles
        // overlap. A plain number has no prefix and so goes to the normal style.
        bool extended = t.rfind("WS_EX_", 0) == 0;
        if (Number(t, number)) {
            value = static_cast<DWORD>(number);
        } else {
            auto it = StyleNames().find(t);
            if (it == StyleNames().end()) {
                error = "unknown style " + t;
                return false;
            }
            value = it->second;
        }
        DWORD& target = extended ? exStyle : style;
        if (negate)
            target &= ~value;
        else
            target |= value;
        negate = false;
    }
    return true;
}

bool Int(const std::vector<std::string>& tokens, size_t at, int& value) {
    long number = 0;
    // The range test comes first, so a short line fails here instead of reading past the tokens.
    // On failure the value keeps its default.
    if (at >= tokens.size() || !Number(tokens[at], number))
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace

int DialogUnitsToPixelsX(int units) {
    // A horizontal unit is a quarter of the 6-pixel base width. MulDiv rounds to the nearest
    // pixel: 50 units give 75, 7 units give 10.5 and so 11.
    return MulDiv(units, 6, 4);
}
int DialogUnitsToPixelsY(int units) {
    // A vertical unit is an eighth of the 13-pixel base height: 14 units give 22.75 and so 23.
    return MulDiv(units, 13, 8);
}

bool ParseDialogTemplate(const char* text, size_t size, DialogTemplate& out, std::string& error) {
    // Starts from the defaults, so nothing of an earlier template survives. The error string is
    // not cleared here; it has to come in empty, since a failed line reports what it finds in it.
    out = DialogTemplate{};
    std::istringstream in(std::string(text, size));
    std::string line;
    int number = 0;
    bool sawDialog = false;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in a message matches the line in the
        // text.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> t;
        std::vector<bool> quoted;
        if (!Tokenize(line, t, quoted)) {
            error = "line " + std::to_string(number) + ": unterminated text";
            return false;
        }
        if (t.empty())
            continue;
        const std::string& key = t[0];
        bool ok = true;
        if (key == "DIALOG") {
            ok = t.size() == 5 && Int(t, 1, out.x) && Int(t, 2, out.y) && Int(t, 3, out.cx) &&
                 Int(t, 4, out.cy);
            // DIALOG may stand anywhere among the statements, but one must be present; a later one
            // overwrites the rectangle.
            sawDialog = ok;
        } else if (key == "STYLE") {
            // Styles adds to what is there, so several STYLE lines add up. A WS_EX_ name is
            // accepted here too and lands in the extended style.
            ok = Styles(t, 1, out.style, out.exStyle, error);
        } else if (key == "EXSTYLE") {
            DWORD ignored = 0;
            // Anything without the WS_EX_ prefix lands in the spare word, and a bit left there
            // fails the line.
            ok = Styles(t, 1, ignored, out.exStyle, error) && ignored == 0;
        } else if (key == "CAPTION") {
            ok = t.size() == 2 && quoted[1];
            if (ok)
                out.caption = t[1];
        } else if (key == "CLASS") {
            ok = t.size() == 2;
            if (ok)
                out.className = t[1];
        } else if (key == "FONT") {
            ok = t.size() == 3 && Int(t, 1, out.pointSize) && quoted[2];
            if (ok)
                out.fontFace = t[2];
        } else if (key == "CONTROL") {
            ControlTemplate c;
            c.style = WS_CHILD | WS_VISIBLE;
            // CONTROL IDOK Button "OK" 10 20 50 14 fills tokens 0 to 7, and a style expression
            // starts at 8. With exactly eight tokens the defaults above stand.
            ok = t.size() >= 8 && quoted[3];
            if (ok) {
                auto id = IdNames().find(t[1]);
                if (id != IdNames().end())
                    c.id = id->second;
                else
                    ok = Int(t, 1, c.id);
            }
            ok = ok && Int(t, 4, c.x) && Int(t, 5, c.y) && Int(t, 6, c.cx) && Int(t, 7, c.cy) &&
                 Styles(t, 8, c.style, c.exStyle, error);
            if (ok) {
                c.className = t[2];
                c.text = t[3];
                // Put back in case the expression said NOT WS_CHILD: a control lives inside its
                // dialog.
                c.style |= WS_CHILD;
                out.controls.push_back(c);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": " + (error.empty() ? "cannot read " + key : error);
            return false;
        }
    }
    if (!sawDialog) {
        error = "no DIALOG line";
        return false;
    }
    return true;
}

} // namespace fw::ui
