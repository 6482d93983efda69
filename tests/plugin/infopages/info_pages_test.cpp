// The information pages: the TcpServer's "Connections" page over loopback clients and the Bridge's
// "Device 1" and "Device 2" pages over in-process pipes, refreshed by their timers as the UI clock runs.
#include "platform/sockets/SocketTestSupport.h"
#include "plugin/PluginEntry.h"
#include "plugin/bridge/StreamTestPeer.h"
#include "plugin/devices/Bridge/CBridge.h"
#include "plugin/devices/Bridge/CPageInformationBridge.h"
#include "plugin/devices/TcpServer/CPageInformationTcpServer.h"
#include "plugin/devices/TcpServer/CTcpServer.h"
#include "plugin/devices/TcpServer/tClientInfo.h"
#include "support/RecordingHost.h"
#include "support/Wait.h"
#include "utilities/FormatSize.h"

#include <fw/ports.h>
#include <fw/ui_driver.h>
#include <win/listview_columns.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using fw::ui::Driver;

// Fills one field of the TcpServer's semicolon-separated settings; its own commas do not split it
// there.
constexpr const char* kSerialRecord = "v001,115200,8,0,0,0,0,10,0,0,0,0";

using fwtest::FreePort;

// A copy of one client's byte counts, taken under the list lock so that they can be compared after
// the lock is gone.
struct Counters {
    uint64_t received = 0;
    uint64_t sent = 0;
};

// Text beyond 1023 characters is cut; the zeroed buffer makes a window without text read as an
// empty string.
std::string Text(HWND window) {
    char text[1024] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

class InfoPagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        WSADATA wsa;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &wsa), 0);
        frame = CreateWindowExA(0, "Static", "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
        // Pages are created under the active window, so the frame must be active before a test
        // shows one.
        SetActiveWindow(frame);
    }
    void TearDown() override {
        // The order matters: clients close first, then each device hides its pages while it still
        // exists, stops and is released. The virtual ports are removed once no device uses them,
        // and the frame, as parent of the page windows, is destroyed after them.
        for (SOCKET s : clients)
            if (s != INVALID_SOCKET)
                closesocket(s);
        for (IPelkDevice* d : devices) {
            d->ShowInformationPages(false);
            d->Stop();
            d->Release();
        }
        for (const std::string& name : ports)
            fw_RemovePort(name.c_str());
        DestroyWindow(frame);
        WSACleanup();
    }

    // A running TcpServer on one end of a virtual pair, listening on a free loopback port.
    CTcpServer* StartServer() {
        static std::atomic<int> next{70};
        const int com = next++;
        const int peer = 100 + com;
        const std::string comName = "COM" + std::to_string(com), peerName = "COM" + std::to_string(peer);
        EXPECT_TRUE(fw_CreateVirtualPair(comName.c_str(), peerName.c_str()));
        ports.push_back(comName);
        ports.push_back(peerName);
        IPelkDevice* device = nullptr;
        GetPluginFactory(&host, 0)->CreateDevice(&device);
        devices.push_back(device);
        // A fresh port again when another program took it after it was picked.
        u_short port = 0;
        for (int attempt = 1;; ++attempt) {
            port = FreePort();
            const std::string settings =
                std::to_string(port) + ";" + std::to_string(com) + ";" + kSerialRecord + ";0;127.0.0.1;0;0;0";
            EXPECT_TRUE(device->SetSettings(settings.c_str()));
            const bool started = device->Start();
            if (started || attempt == fwtest::kPortTries || !fwtest::LastErrorIsPortTaken()) {
                EXPECT_TRUE(started);
                break;
            }
        }
        dataPorts.push_back(port);
        peerPorts.push_back(peerName);
        return static_cast<CTcpServer*>(device);
    }
    SOCKET Connect(CTcpServer* server, size_t serverIndex) {
        const int before = server->GetActiveLinkCount();
        SOCKET s = fwtest::ConnectToLoopback(dataPorts[serverIndex]);
        clients.push_back(s);
        EXPECT_TRUE(fwtest::WaitUntil([&] { return server->GetActiveLinkCount() == before + 1; }));
        return s;
    }
    void Disconnect(CTcpServer* server, SOCKET& s) {
        const int before = server->GetActiveLinkCount();
        closesocket(s);
        for (SOCKET& c : clients)
            if (c == s)
                c = INVALID_SOCKET;
        s = INVALID_SOCKET;
        EXPECT_TRUE(fwtest::WaitUntil([&] { return server->GetActiveLinkCount() == before - 1; }));
    }

    static HWND List(HWND page) { return GetDlgItem(page, CPageInformationTcpServer::IDC_LIST); }
    // Asks the list itself for what it shows in one cell; a cell it does not fill reads as an
    // empty string because the buffer starts zeroed.
    static std::string Cell(HWND list, int row, int column) {
        char text[256] = {};
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    static int Rows(HWND list) { return static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); }
    // The list allows a single selection, so the first selected row is the only one; -1 means that
    // none is selected.
    static int Selected(HWND list) {
        for (int i = 0; i < Rows(list); ++i)
            if (SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED))
                return i;
        return -1;
    }
    // Searches from the newest announcement back, because the host records every one and a page
    // that is shown again appears several times under the same title.
    HWND LastPage(const std::string& title) {
        const auto pages = host.InformationPages();
        for (auto it = pages.rbegin(); it != pages.rend(); ++it)
            if (it->title == title)
                return it->page;
        return nullptr;
    }
    // A running server with two data clients, its page shown.
    void ShowWithTwoClients(CTcpServer*& server, SOCKET& second, HWND& page, HWND& list) {
        // The results come back through references because ASSERT_TRUE needs a function that
        // returns void. A failed ASSERT leaves just this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        server = StartServer();
        Connect(server, 0);
        second = Connect(server, 0);
        // Shown after both clients are connected, so the page's first refresh already lists two
        // rows.
        ASSERT_TRUE(server->ShowInformationPages(true));
        page = LastPage("Connections");
        list = List(page);
    }
    // The host gives the page its place, as it does when it puts the page under a tab.
    void Place(HWND page, int width, int height) {
        MoveWindow(page, 0, 0, width, height, TRUE);
        ShowWindow(page, SW_SHOW);
        // Lets the driver run without moving the clock, so no further timer interval passes.
        driver.AdvanceTime(0);
    }

    Driver driver;
    fwtest::RecordingHost host;
    HWND frame = nullptr;
    std::vector<IPelkDevice*> devices;
    std::vector<std::string> ports;
    std::vector<u_short> dataPorts;
    std::vector<std::string> peerPorts;
    std::vector<SOCKET> clients;
};

TEST_F(InfoPagesTest, ConnectionsPageShowsTheColumnsAndNoRowsWithoutClients) {
    CTcpServer* server = StartServer();
    EXPECT_TRUE(server->ShowInformationPages(true));
    ASSERT_EQ(host.InformationPages().size(), 1u);
    const auto announced = host.InformationPages()[0];
    EXPECT_EQ(announced.title, "Connections");
    ASSERT_TRUE(IsWindow(announced.page));
    EXPECT_NE(announced.icon, nullptr);
    EXPECT_EQ(GetParent(announced.page), frame) << "the page is made under the active window";

    HWND list = List(announced.page);
    EXPECT_EQ(Rows(list), 0);
    const std::string tree = Driver::Tree(list);
    EXPECT_NE(tree.find("columns=[\"Host\"="), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"Recvd\"="), std::string::npos);
    EXPECT_NE(tree.find("\"Sent\"="), std::string::npos);
    EXPECT_NE(tree.find("\"Connected\"="), std::string::npos);
    // Compares the whole style word, so an extra bit fails the test just as a missing one does.
    EXPECT_EQ(GetWindowLongA(list, GWL_STYLE),
              static_cast<LONG>(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
                                LVS_OWNERDRAWFIXED));
    EXPECT_EQ(SendMessageA(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x21);

    // Resizing the page stretches the list and gives the columns 30/20/20/30 % of it again.
    Place(announced.page, 600, 300);
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 600) << "the list follows the page's edges";
    const int w = client.right;
    // For a width of 600 this gives 180, 120, 120 and 180, which fill the list exactly. The
    // divisions are whole-number ones, in the same order as the percentages above.
    const int expected[] = {w * 30 / 100, w * 20 / 100, w * 20 / 100, w * 30 / 100};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(c), 0), expected[c]) << c;
}

TEST_F(InfoPagesTest, RowsShowEachClientsTrafficAfterTheNextTick) {
    CTcpServer* server = nullptr;
    SOCKET second = INVALID_SOCKET;
    HWND page = nullptr, list = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowWithTwoClients(server, second, page, list));
    ASSERT_EQ(Rows(list), 2);
    EXPECT_EQ(Selected(list), 0) << "the first refresh selects row 0";
    EXPECT_EQ(Cell(list, 0, 1), FormatSize(0));
    // Connected just now: the wall clock's second may have turned since.
    EXPECT_THAT(Cell(list, 0, 3), ::testing::AnyOf("0d, 00:00:00", "0d, 00:00:01"));
    EXPECT_EQ(Cell(list, 0, 0).rfind("127.0.0.1", 0), 0u) << Cell(list, 0, 0);

    // 1536 bytes from the second client to the port, 5 from the port to both clients.
    const std::string upload(1536, 'u');
    ASSERT_EQ(send(second, upload.data(), static_cast<int>(upload.size()), 0), 1536);
    // Opens the other end of the server's virtual pair: bytes written here reach the server
    // through its COM port, and it passes them on to its clients.
    HANDLE peer = CreateFileA(peerPorts[0].c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    ASSERT_NE(peer, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(peer, "hello", 5, &written, nullptr));
    auto counters = [&](size_t index) {
        Counters c;
        // Holds the client list steady while the record behind userData is read; a client without
        // a record counts as zero. The lock ends with each call, so it is not held between
        // WaitUntil's tries.
        LumicUtilities::CSocketManager::ListLock lock(*server);
        const auto* record = static_cast<const tClientInfo*>(server->m_clients[index].userData);
        c.received = record ? record->received.load() : 0;
        c.sent = record ? record->sent.load() : 0;
        return c;
    };
    // Device threads update the counters in real time. The clock is advanced only after the
    // awaited counts are there, so the refresh has new numbers to show.
    ASSERT_TRUE(fwtest::WaitUntil([&] { return counters(1).received == 1536 && counters(0).sent == 5; }));
    EXPECT_EQ(Cell(list, 1, 1), FormatSize(0)) << "nothing changes before the timer fires";

    // One second on the UI clock brings the next refresh, which copies the counters into the
    // cells.
    driver.AdvanceTime(1000);
    EXPECT_EQ(Cell(list, 1, 1), FormatSize(1536));
    EXPECT_EQ(Cell(list, 0, 2), FormatSize(5));
    EXPECT_EQ(Cell(list, 1, 2), FormatSize(5));
    CloseHandle(peer);
}

TEST_F(InfoPagesTest, TheChosenRowStaysSelectedWhileItIsListedAndOnlyItIsPaintedFocused) {
    CTcpServer* server = nullptr;
    SOCKET second = INVALID_SOCKET;
    HWND page = nullptr, list = nullptr;
    ASSERT_NO_FATAL_FAILURE(ShowWithTwoClients(server, second, page, list));
    Place(page, 500, 300);

    RECT row{};
    SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
    // Clicks row 1 because the first refresh already selects row 0; a refresh that put the
    // selection back to the first row would be noticed. The point is 20 pixels in from the left,
    // at half the row's height.
    ASSERT_TRUE(driver.ClickAt(list, POINT{row.left + 20, (row.top + row.bottom) / 2}));
    driver.AdvanceTime(1000);
    EXPECT_EQ(Selected(list), 1) << "a selected second row stays selected across refreshes";

    // Forces a repaint at once, so that the pixels read below show the present selection.
    InvalidateRect(list, nullptr, FALSE);
    UpdateWindow(list);
    RECT top{};
    SendMessageA(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&top));
    EXPECT_EQ(fw::ui::WindowPixel(list, row.left + 2, row.top + 2),
              CPageInformationTcpServer::kFocusedBackground);
    EXPECT_EQ(fw::ui::WindowPixel(list, top.left + 2, top.top + 2), 0xFFFFFFu)
        << "other rows keep the default";

    // The selected row had index 1 and only index 0 is left. The refresh drops the selection and
    // does not move it to the remaining client.
    Disconnect(server, second);
    driver.AdvanceTime(1000);
    EXPECT_EQ(Rows(list), 1);
    EXPECT_EQ(Selected(list), -1) << "the list shrank below the selected row";
}

TEST_F(InfoPagesTest, ConnectedTimeIsShownInDaysHoursMinutesAndSeconds) {
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit, so a wrong divisor shows up in its own
    // place. The 100-day case shows that days are neither wrapped nor cut to two digits.
    struct Case {
        int64_t seconds;
        const char* shown;
    } cases[] = {
        {0, "0d, 00:00:00"}, {90061, "1d, 01:01:01"}, {100 * 86400, "100d, 00:00:00"}, {59, "0d, 00:00:59"}};
    for (const Case& c : cases)
        EXPECT_EQ(CPageInformationTcpServer::FormatConnectedTime(c.seconds), c.shown) << c.seconds;
}

// The TcpServers share one page object, which points at the server that showed it last. Showing
// another server announces the same window again, and its rows are checked after the next tick;
// one client against two tells the servers apart. A hide destroys the window but not the page
// object, so the next show makes a new window with a new timer.
TEST_F(InfoPagesTest, TheOnePageFollowsTheServerThatShowedItLastAndAHideMakesANewWindow) {
    CTcpServer* one = StartServer();
    CTcpServer* two = StartServer();
    Connect(one, 0);
    Connect(two, 1);
    Connect(two, 1);
    ASSERT_TRUE(one->ShowInformationPages(true));
    HWND page = LastPage("Connections");
    EXPECT_EQ(Rows(List(page)), 1);
    ASSERT_TRUE(two->ShowInformationPages(true));
    EXPECT_EQ(LastPage("Connections"), page) << "the window that exists is announced again";
    driver.AdvanceTime(1000);
    EXPECT_EQ(Rows(List(page)), 2);
    ASSERT_TRUE(one->ShowInformationPages(true));
    driver.AdvanceTime(1000);
    EXPECT_EQ(Rows(List(page)), 1);
    // Three calls have shown the page so far, and each was announced, though they share a single
    // window.
    EXPECT_EQ(host.InformationPages().size(), 3u);

    CPageInformationTcpServer& object = CPageInformationTcpServer::Instance();
    const HGDIOBJ font = object.font.GetSafeHandle();
    EXPECT_TRUE(one->ShowInformationPages(false));
    EXPECT_FALSE(IsWindow(page));
    EXPECT_TRUE(one->ShowInformationPages(true));
    HWND again = LastPage("Connections");
    EXPECT_TRUE(IsWindow(again));
    EXPECT_NE(again, page);
    EXPECT_EQ(host.InformationPages().size(), 4u);
    EXPECT_EQ(object.font.GetSafeHandle(), font) << "the page object and its font stay";
    driver.AdvanceTime(1000);
    EXPECT_EQ(Rows(List(again)), 1) << "the new window has its own timer";
}

TEST_F(InfoPagesTest, AServerThatGoesAwayTakesItsPageWindowAlong) {
    CTcpServer* server = StartServer();
    Connect(server, 0);
    ASSERT_TRUE(server->ShowInformationPages(true));
    HWND page = LastPage("Connections");
    ASSERT_TRUE(IsWindow(page));
    // Released while its page is shown: no later tick may read the freed device.
    server->Stop();
    server->Release();
    // Emptied so that TearDown does not hide, stop and release the freed device again.
    devices.clear();
    EXPECT_FALSE(IsWindow(page));
    // The page object lives on after its window, so it has to let go of the server too, or it
    // would keep a pointer to a freed device.
    EXPECT_EQ(CPageInformationTcpServer::Instance().server, nullptr);
    driver.AdvanceTime(3000);
}

// Adds the Bridge, which has two pages, one for each stream. A page shows its text in a single
// control, so the tests compare that text as a whole.
class BridgePagesTest : public InfoPagesTest {
protected:
    IPelkDevice* MakeBridge(const std::string& first, const std::string& second) {
        IPelkDevice* device = nullptr;
        GetPluginFactory(&host, 5)->CreateDevice(&device);
        devices.push_back(device);
        // The device is configured but not started, so its streams exist unopened; a test that
        // wants traffic calls Start itself.
        EXPECT_TRUE(device->SetSettings((first + ";" + second).c_str()));
        return device;
    }
    static std::string PageText(HWND page) {
        return Text(GetDlgItem(page, CPageInformationBridge::IDC_TEXT));
    }
    // Builds the complete text, so labels, spacing, order and line ends are tested along with the
    // numbers. Sent means bytes the Bridge wrote to the stream, and Received means bytes it read
    // from it.
    static std::string Expected(const std::string& name, uint64_t sent, uint64_t received) {
        return "  Device   : " + name + "\r\n  Sent     : " + FormatSize(static_cast<int64_t>(sent)) +
               "\r\n  Received : " + FormatSize(static_cast<int64_t>(received)) + "\r\n";
    }
};

TEST_F(BridgePagesTest, EachPageShowsItsStreamsNameAndCountersAfterTraffic) {
    const std::string pipe1 = fwtest::UniquePipe("info1"), pipe2 = fwtest::UniquePipe("info2");
    IPelkDevice* bridge = MakeBridge(pipe1, pipe2);
    ASSERT_TRUE(bridge->ShowInformationPages(true));
    const auto pages = host.InformationPages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].title, "Device 1");
    EXPECT_EQ(pages[1].title, "Device 2");
    EXPECT_EQ(pages[0].icon, pages[1].icon);
    EXPECT_NE(pages[0].icon, nullptr);
    // Read after the pages are shown, because showing them is what ties each page to its stream.
    const std::string name1 = CPageInformationBridge::Page(1).stream->GetName();
    const std::string name2 = CPageInformationBridge::Page(2).stream->GetName();
    EXPECT_EQ(PageText(pages[0].page), Expected(name1, 0, 0)) << "streams never opened show their counters";
    EXPECT_EQ(PageText(pages[1].page), Expected(name2, 0, 0));

    fwtest::StreamPeer peer1(pipe1), peer2(pipe2);
    ASSERT_TRUE(bridge->Start());
    const std::string chunk(1536, 'x');
    peer1.Write(chunk);
    ASSERT_TRUE(peer2.WaitForReceived(chunk));
    // The data can reach the peer before the stream has counted it, so the counter gets its own
    // wait before the clock moves.
    ASSERT_TRUE(
        fwtest::WaitUntil([&] { return CPageInformationBridge::Page(2).stream->GetBytesSent() == 1536; }));
    driver.AdvanceTime(1000);
    // The 1536 bytes come in through stream 1 and go out through stream 2, so they count as
    // received on the first page and as sent on the second.
    EXPECT_EQ(PageText(pages[0].page), Expected(name1, 0, 1536));
    EXPECT_EQ(PageText(pages[1].page), Expected(name2, 1536, 0));

    // Resizing a page stretches its text.
    Place(pages[0].page, 500, 400);
    RECT text{};
    GetWindowRect(GetDlgItem(pages[0].page, CPageInformationBridge::IDC_TEXT), &text);
    EXPECT_GT(text.right - text.left, 400);
}

TEST_F(BridgePagesTest, PagesKeepTheirStreamsAfterTheBridgeIsGoneAndTheNextBridgeTakesThemOver) {
    const std::string pipe1 = fwtest::UniquePipe("keep1"), pipe2 = fwtest::UniquePipe("keep2");
    IPelkDevice* first = MakeBridge(pipe1, pipe2);
    ASSERT_TRUE(first->ShowInformationPages(true));
    HWND page1 = LastPage("Device 1");
    const std::string name = CPageInformationBridge::Page(1).stream->GetName();
    first->Stop();
    first->Release();
    devices.clear();
    // A tick after the release still refreshes the page, which reads from the stream it holds and
    // not from the device.
    driver.AdvanceTime(1000);
    EXPECT_EQ(PageText(page1), Expected(name, 0, 0)) << "the stream outlives the device that showed it";

    // Uses other pipe names, so the new streams have other names too. With both counters still at
    // 0, the name is what shows that the page has changed streams.
    IPelkDevice* second = MakeBridge(fwtest::UniquePipe("next1"), fwtest::UniquePipe("next2"));
    ASSERT_TRUE(second->ShowInformationPages(true));
    EXPECT_EQ(LastPage("Device 1"), page1);
    driver.AdvanceTime(1000);
    EXPECT_NE(PageText(page1), Expected(name, 0, 0));
    EXPECT_EQ(PageText(page1), Expected(CPageInformationBridge::Page(1).stream->GetName(), 0, 0));

    EXPECT_TRUE(second->ShowInformationPages(false));
    EXPECT_FALSE(IsWindow(page1));
    EXPECT_TRUE(CPageInformationBridge::Page(1).stream) << "the stream reference stays while hidden";
}

} // namespace
