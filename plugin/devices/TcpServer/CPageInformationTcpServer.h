#pragma once

#include "plugin/devices/CGenericPage.h"
#include "utilities/CColorListCtrl.h"

#include <cstdint>
#include <string>

class CTcpServer;

// The TcpServer's "Connections" page: one row per connected client with its traffic and connection
// time, refreshed once a second. One page exists in the process; it shows the server that showed it last.
class CPageInformationTcpServer : public CGenericPage, public LumicUtilities::CColorListCtrl::ICallback {
public:
    enum { IDD = 136, IDC_LIST = 1019, IDI_PAGE = 139 };
    static constexpr UINT_PTR kRefreshTimer = 38829;
    static constexpr COLORREF kFocusedBackground = 0xFFC8C8;

    CPageInformationTcpServer();
    ~CPageInformationTcpServer() override;

    // The one page, made on first use and destroyed at unload.
    static CPageInformationTcpServer& Instance();

    // Binds the page to the server, creates its window when it has none and hands it to the host.
    void Show(CTcpServer* device);
    // Destroys the window; the page stays bound.
    void Hide();
    // A server that goes away takes the page's window with it when the page shows that server, so that
    // no refresh reaches a destroyed device.
    static void Forget(CTcpServer* device);

    void GetRowColors(LumicUtilities::CColorListCtrl* list, int item, COLORREF* textColor,
                      COLORREF* backColor) override;

    // "%dd, %02d:%02d:%02d" of a number of seconds.
    static std::string FormatConnectedTime(int64_t seconds);

    CTcpServer* server = nullptr;
    CFont font;
    LumicUtilities::CColorListCtrl list;
    UINT_PTR refreshTimer = 0;
    bool firstRefresh = false;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void Refresh() override;

private:
    void SetColumnWidths();
};
