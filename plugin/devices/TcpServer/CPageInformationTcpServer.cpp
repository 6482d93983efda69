/*
 * Shows a live table of one server's data connections, rebuilt from that server's client list.
 * Show binds a server and creates the window, whose set-up fills the list and starts a one-second
 * timer for further refreshes. The window and the page object have separate lives: Hide destroys
 * only the window, while the font and the bound server stay for the next Show. A server has to
 * call Forget before it is destroyed, because Refresh walks its client list through a plain
 * pointer.
 */
#include "plugin/devices/TcpServer/CPageInformationTcpServer.h"

#include "plugin/FirstUse.h"
#include "plugin/PluginHost.h"
#include "plugin/devices/TcpServer/CTcpServer.h"
#include "plugin/devices/TcpServer/tClientInfo.h"
#include "utilities/FormatSize.h"

#include <win/listview_columns.h>

#include <ctime>

#ifndef ANTIALIASED_QUALITY
#define ANTIALIASED_QUALITY 4
#endif

CPageInformationTcpServer::CPageInformationTcpServer() {}

CPageInformationTcpServer::~CPageInformationTcpServer() {}

namespace {
// Set once the page exists: a server going away must not make it.
CPageInformationTcpServer* gPage = nullptr;
} // namespace

CPageInformationTcpServer& CPageInformationTcpServer::Instance() {
    CPageInformationTcpServer& page = FirstUse<CPageInformationTcpServer>();
    gPage = &page;
    return page;
}

void CPageInformationTcpServer::Show(CTcpServer* device) {
    // Makes this module's resources current for the icon and the dialog template, so it has to
    // come before both are looked up.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    HICON icon =
        ::LoadIconW(AfxGetResourceHandle(), reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(IDI_PAGE)));
    // Bound before the window is made, because OnInitDialog already calls Refresh. If the window
    // exists, the next refresh simply lists the new server.
    server = device;
    if (!m_hWnd)
        CreatePage(IDD);
    if (IPluginHost* host = GetPluginHost())
        host->AddInformationPage("Connections", m_hWnd, icon);
}

void CPageInformationTcpServer::Hide() {
    if (m_hWnd)
        DestroyWindow();
}

void CPageInformationTcpServer::Forget(CTcpServer* device) {
    if (!gPage || gPage->server != device)
        return;
    gPage->Hide();
    gPage->server = nullptr;
}

void CPageInformationTcpServer::DoDataExchange(CDataExchange* dx) {
    CGenericPage::DoDataExchange(dx);
    DDX_Control(dx, IDC_LIST, list);
}

BOOL CPageInformationTcpServer::OnInitDialog() {
    CGenericPage::OnInitDialog();
    firstRefresh = true;
    ::SetWindowLongA(list.m_hWnd, GWL_STYLE,
                     WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                         LVS_OWNERDRAWFIXED);
    list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    list.rowHeightFactor = 2.0f;
    list.callback = this;
    // The page outlives its windows, so the font may already exist from an earlier one. The
    // control does not own it, which is why it is a member.
    if (!font.GetSafeHandle())
        font.CreateFont(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                        "Times New Roman");
    list.SetFont(&font, TRUE);

    list.DeleteAllItems();
    while (list.SendMessage(LVM_DELETECOLUMN, 0))
        ;
    list.InsertColumn(0, "Host");
    list.InsertColumn(1, "Recvd");
    list.InsertColumn(2, "Sent");
    // The fourth column lands at index 3, where SetColumnWidths and Refresh address it.
    list.InsertColumn(9, "Connected");
    SetColumnWidths();
    layout.StretchControl(IDC_LIST);

    refreshTimer = SetTimer(kRefreshTimer, 1000, nullptr);
    Refresh();
    return TRUE;
}

// The shares add up to 100 percent and each division rounds down, so the columns never exceed the
// client width: 333 pixels give 99, 66, 66 and 99, together 330.
void CPageInformationTcpServer::SetColumnWidths() {
    if (!list.m_hWnd)
        return;
    CRect client;
    list.GetClientRect(&client);
    const int w = client.Width();
    list.SetColumnWidth(0, w * 30 / 100);
    list.SetColumnWidth(1, w * 20 / 100);
    list.SetColumnWidth(2, w * 20 / 100);
    list.SetColumnWidth(3, w * 30 / 100);
}

// Each unit is the total in that unit less what the next larger one covers: 93784 seconds give 1
// day, 26 - 24 = 2 hours, 1563 - 1560 = 3 minutes and 4 seconds, shown as "1d, 02:03:04".
std::string CPageInformationTcpServer::FormatConnectedTime(int64_t e) {
    const int days = static_cast<int>(e / 86400);
    const int hours = static_cast<int>(e / 3600 - 24 * (e / 86400));
    const int minutes = static_cast<int>(e / 60 - 60 * (e / 3600));
    const int seconds = static_cast<int>(e - 60 * (e / 60));
    return FormatText("%dd, %02d:%02d:%02d", days, hours, minutes, seconds);
}

void CPageInformationTcpServer::Refresh() {
    try {
        int selection = static_cast<int>(list.SendMessage(LVM_GETSELECTIONMARK));
        // The mark is -1 when no row was chosen. Only the first refresh of a new window then picks
        // row 0; later ones leave the list unselected.
        if (selection == -1 && firstRefresh)
            selection = 0;
        firstRefresh = false;
        list.DeleteAllItems();
        if (!server)
            return;
        const int64_t now = static_cast<int64_t>(std::time(nullptr));
        {
            // The records stay valid while the list lock is held: a leaving client's record is taken
            // off its entry under this lock before it is freed.
            LumicUtilities::CSocketManager::ListLock lock(*server);
            int row = 0;
            for (const LumicUtilities::SocketEntry& entry : server->m_clients) {
                const auto* client = static_cast<const tClientInfo*>(entry.userData);
                if (entry.state == 0 || !client)
                    continue;
                list.InsertItem(row, client->host.c_str());
                list.SetItemText(row, 1, FormatSize(static_cast<int64_t>(client->received.load())).c_str());
                list.SetItemText(row, 2, FormatSize(static_cast<int64_t>(client->sent.load())).c_str());
                list.SetItemText(row, 3, FormatConnectedTime(now - client->connectTime).c_str());
                // Advances only for listed clients, so skipped entries leave no gap in the row
                // numbers.
                ++row;
            }
        }
        if (selection != -1 && list.GetItemCount() > selection)
            list.SetItemState(selection, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    } catch (...) {
        // A text that could not be made: the page stays as far as it got until the next tick.
    }
}

void CPageInformationTcpServer::GetRowColors(LumicUtilities::CColorListCtrl* colorList, int item, COLORREF*,
                                             COLORREF* backColor) {
    // Follows the focus, which Refresh restores together with the selection. A COLORREF holds blue
    // in its high byte, so 0xFFC8C8 is a light blue.
    if (colorList && backColor && (colorList->GetItemState(item, LVIS_FOCUSED) & LVIS_FOCUSED))
        *backColor = kFocusedBackground;
}

LRESULT CPageInformationTcpServer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The base handles the message first, so the widths are measured afterwards. A WM_SIZE that
    // comes before the list is attached is ignored by SetColumnWidths.
    const LRESULT result = RefreshingWindowProc(message, wParam, lParam, refreshTimer);
    if (message == WM_SIZE)
        SetColumnWidths();
    return result;
}
