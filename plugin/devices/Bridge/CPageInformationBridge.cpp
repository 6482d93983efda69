/*
 * Shows a stream's name and traffic in a text control. Show binds a page to a stream, creates its
 * window if needed and passes it to the host; OnInitDialog fills the text and starts the timer
 * whose id WindowProc hands to RefreshingWindowProc.
 */
#include "plugin/devices/Bridge/CPageInformationBridge.h"

#include "plugin/FirstUse.h"
#include "plugin/PluginHost.h"
#include "utilities/FormatSize.h"

#ifndef ANTIALIASED_QUALITY
#define ANTIALIASED_QUALITY 4
#endif

namespace {
// Both pages share one font, made by the first of them to be initialised.
CFont& SharedFont() {
    return FirstUse<CFont, CPageInformationBridge>();
}
// Serve only as template arguments, so they need no definition; they keep the two pages apart as
// separate FirstUse objects.
struct FirstPage;
struct SecondPage;
} // namespace

CPageInformationBridge::CPageInformationBridge() {}

CPageInformationBridge::~CPageInformationBridge() {}

CPageInformationBridge& CPageInformationBridge::Page(int number) {
    CPageInformationBridge& first = FirstUse<CPageInformationBridge, FirstPage>();
    CPageInformationBridge& second = FirstUse<CPageInformationBridge, SecondPage>();
    // A number other than 2 gives the first page.
    return number == 2 ? second : first;
}

void CPageInformationBridge::Show(const CRefPtr<IDataStream>& shown, const char* title, HICON icon) {
    // Set before the window is created, because OnInitDialog describes the stream at once.
    stream = shown;
    if (!m_hWnd)
        CreatePage(IDD);
    if (IPluginHost* host = GetPluginHost())
        host->AddInformationPage(title, m_hWnd, icon);
}

void CPageInformationBridge::Hide() {
    // Only the window goes; the page keeps its reference to the stream until Show binds another.
    if (m_hWnd)
        DestroyWindow();
}

std::string CPageInformationBridge::Describe(IDataStream* shown) {
    if (!shown)
        return std::string();
    // Passing a null pointer to %s is undefined, so a missing name becomes an empty one.
    const char* name = shown->GetName();
    return FormatText("  Device   : %s\r\n", name ? name : "") +
           FormatText("  Sent     : %s\r\n",
                      FormatSize(static_cast<int64_t>(shown->GetBytesSent())).c_str()) +
           FormatText("  Received : %s\r\n",
                      FormatSize(static_cast<int64_t>(shown->GetBytesReceived())).c_str());
}

BOOL CPageInformationBridge::OnInitDialog() {
    CGenericPage::OnInitDialog();
    CFont& font = SharedFont();
    if (!font.GetSafeHandle())
        font.CreateFont(16, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Courier New");
    // WM_SETFONT does not hand over ownership: the font must outlive the control, which the shared
    // one does.
    SendDlgItemMessage(IDC_TEXT, WM_SETFONT, reinterpret_cast<WPARAM>(font.GetSafeHandle()), TRUE);
    layout.StretchControl(IDC_TEXT);
    Refresh();
    refreshTimer = SetTimer(kRefreshTimer, 1000, nullptr);
    return TRUE;
}

void CPageInformationBridge::Refresh() {
    // An exception must not escape into the Windows code that dispatches the message.
    try {
        SetDlgItemText(IDC_TEXT, Describe(stream.Get()).c_str());
    } catch (...) {
        // A text that could not be made: the next tick tries again.
    }
}

LRESULT CPageInformationBridge::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return RefreshingWindowProc(message, wParam, lParam, refreshTimer);
}
