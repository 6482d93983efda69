#pragma once

#include <afxtempl.h>
#include <afxwin.h>

#include <cstdint>

namespace LumicUtilities {

// Keeps chosen controls of a dialog attached to its edges while it is resized, and fits child
// dialogs that sit in a tab control into the tab's display area.
class CAlignManager {
public:
    enum Anchor { Top = 0, Bottom = 1, Left = 2, Right = 3, Center = 4 };

    struct WindowControl {
        CString className;
        CString text;
        int32_t id = 0;
        HWND hwnd = nullptr;
        RECT control{};      // at recording, in the client coordinates of the window's own parent
        RECT parentClient{}; // the client rectangle of the dialog at recording
        int32_t anchorTop = 0;
        int32_t anchorBottom = 0;
        int32_t anchorLeft = 0;
        int32_t anchorRight = 0;
        bool enabled = false;
    };

    // Where a record goes in the current client rectangle: its computed edges, and the position and
    // size handed to SetWindowPos.
    struct Placement {
        RECT edges;
        int x, y, width, height;
    };

    CAlignManager();
    virtual ~CAlignManager();

    // Hand to EnumChildWindows with the manager's address: records every descendant of the dialog.
    static BOOL CALLBACK EnumChildProc(HWND window, LPARAM manager);
    void Align();
    WindowControl GetControl(unsigned id);
    void SetControl(unsigned id, WindowControl record);
    void StretchControl(unsigned id);
    static void FitToTab(HWND window);
    static void FitToTab(CWnd* window) { FitToTab(window ? window->m_hWnd : nullptr); }

    // The layout rules on their own.
    static Placement Place(const WindowControl& record, const RECT& current);
    static RECT TabDisplayArea(const RECT& client, int tabCount, const RECT& firstTab, int rows, DWORD style);

    CArray<WindowControl, WindowControl> records;
    CWnd* parent;
    bool fitTabs;

private:
    INT_PTR FindRecord(unsigned id, bool skipComboInner) const;
    static void FitIntoTab(HWND window, HWND tab);
};

} // namespace LumicUtilities
