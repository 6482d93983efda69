#pragma once

#include "common/CRefPtr.h"
#include "common/IDataStream.h"
#include "plugin/devices/CGenericPage.h"

#include <string>

// A Bridge page, "Device 1" or "Device 2": the name and the byte counters of one of its streams,
// refreshed once a second. Two pages exist in the process; they show the Bridge that showed them last.
class CPageInformationBridge : public CGenericPage {
public:
    enum { IDD = 148, IDC_TEXT = 1018, IDI_PAGE = 140 };
    static constexpr UINT_PTR kRefreshTimer = 38830;

    CPageInformationBridge();
    ~CPageInformationBridge() override;

    // The page of stream 1 or 2, made on first use and destroyed at unload.
    static CPageInformationBridge& Page(int number);

    // Binds the page to the stream, creates its window when it has none and hands it to the host.
    void Show(const CRefPtr<IDataStream>& shown, const char* title, HICON icon);
    void Hide();

    // The page's text for a stream (empty without one).
    static std::string Describe(IDataStream* shown);

    CRefPtr<IDataStream> stream;
    UINT_PTR refreshTimer = 0;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void Refresh() override;
};
