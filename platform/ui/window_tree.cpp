// A window and its descendants as text, one line each, for tests and the host.
#include "fw/ui.h"
#include "ui/window.h"

#include <cstdio>

namespace fw::ui {

namespace {

// A text of several lines stays on its window's line.
std::string OneLine(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

void Describe(HWND handle, int depth, std::string& out) {
    WindowPtr w = Find(handle);
    if (!w)
        return;
    char place[96];
    std::snprintf(place, sizeof place, " (%d,%d %dx%d)", static_cast<int>(w->rect.left),
                  static_cast<int>(w->rect.top), static_cast<int>(w->rect.right - w->rect.left),
                  static_cast<int>(w->rect.bottom - w->rect.top));
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    line += w->className;
    if (w->style & WS_CHILD)
        line += " #" + std::to_string(w->id);
    line += place;
    std::string text = w->text;
    if (w->className == "Edit" && (w->style & ES_PASSWORD))
        text.assign(text.size(), '*');
    line += " \"" + OneLine(text) + "\"";
    if (!(w->style & WS_VISIBLE))
        line += " hidden";
    if (w->style & WS_DISABLED)
        line += " disabled";
    if (GetFocus() == handle)
        line += " focus";
    if (w->data)
        w->data->Describe(line);
    out += line;
    out += '\n';
    for (HWND child : std::vector<HWND>(w->children))
        Describe(child, depth + 1, out);
    // Pop-ups it owns and shows (a tool tip, a modal dialog) stand under it too.
    for (HWND top : TopLevelWindows())
        if (WindowPtr owned = Find(top); owned && owned->owner == handle && (owned->style & WS_VISIBLE))
            Describe(top, depth + 1, out);
}

} // namespace

std::string DescribeWindowTree(HWND root) {
    std::string out;
    Describe(root, 0, out);
    return out;
}

} // namespace fw::ui
