// Dialog templates kept as text in the resources (RT_DIALOG), and their parsed form.
#pragma once

#include "win/user.h"

#include <string>
#include <vector>

namespace fw::ui {

struct ControlTemplate {
    int id = 0;
    std::string className;
    std::string text;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
};

struct DialogTemplate {
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string caption;
    std::string className = "#32770";
    std::string fontFace;
    int pointSize = 8;
    std::vector<ControlTemplate> controls;
};

// Text form, one statement a line, "#" starts a comment:
//   DIALOG x y cx cy
//   STYLE WS_CHILD | DS_CONTROL        EXSTYLE ...        CAPTION "text"        FONT 8 "MS Shell Dlg"
//   CONTROL id Class "text" x y cx cy [STYLE-EXPRESSION]
// A control is WS_CHILD | WS_VISIBLE unless its expression says NOT WS_VISIBLE; WS_EX_ names go to
// its extended style. Ids may be numbers or IDOK, IDCANCEL, IDC_STATIC. In a text, "" is a quote, \n a
// line break, \t a tab and \\ a backslash.
bool ParseDialogTemplate(const char* text, size_t size, DialogTemplate& out, std::string& error);

// Dialog units to pixels for the fixed base units of the dialog font (6 x 13 pixels).
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

} // namespace fw::ui
