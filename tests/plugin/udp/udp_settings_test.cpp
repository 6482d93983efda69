// Settings texts of both UDP devices: the remote-host list, its reset, display names, counts.
#include "plugin/devices/SimpleUdpManager/CSimpleUdpManager.h"
#include "plugin/devices/UdpManager/CUdpManager.h"
#include "plugin/devices/UdpManager/UdpSettingsText.h"
#include "plugin/udp/UdpFixture.h"

namespace {

using namespace udptest;

// Both devices are made through the plug-in factory with one shared recording host, so lines
// logged by either land in the same record. TearDown releases them while the host member still
// exists.
class UdpSettings : public ::testing::Test {
protected:
    void SetUp() override {
        GetPluginFactory(&host, 3)->CreateDevice(&udp);
        GetPluginFactory(&host, 4)->CreateDevice(&simple);
    }
    void TearDown() override {
        udp->Release();
        simple->Release();
        GetPluginFactory(nullptr, 99);
    }
    // The cast is unchecked and holds only while factory index 3 creates a CUdpManager. It opens
    // the fields that the device interface does not show.
    CUdpManager& Udp() { return *static_cast<CUdpManager*>(udp); }
    // Flattens the list in its own order, so a comparison checks order and duplicates too: host
    // "a.example" with port 1 becomes "a.example|1".
    std::vector<std::string> Hosts() {
        std::vector<std::string> hosts;
        for (const CUdpManager::ClientPtr& client : Udp().m_remoteHosts)
            hosts.push_back(client->Host + "|" + std::to_string(client->Port));
        return hosts;
    }

    fwtest::RecordingHost host;
    IPelkDevice* udp = nullptr;
    IPelkDevice* simple = nullptr;
};

// For a refused entry the host and port columns are fillers; they are compared only when reads is
// true.
struct EntryCase {
    const char* entry;
    bool reads;
    const char* host;
    int port;
};

TEST(RemoteHostEntry, ReadsLikeScanningHostBlankColonBlankNumber) {
    // A blank must stand before the colon but may be left out after it, so "host :5" reads and
    // "host: 5" does not. Tabs count as blanks, a sign is taken, text after the digits is ignored,
    // and a number too large for int stops at 2147483647.
    const EntryCase cases[] = {
        {"10.0.0.1 : 4444", true, "10.0.0.1", 4444},
        {"host :5", true, "host", 5},
        {"  host\t:\t-7 trailing", true, "host", -7},
        {"host : +12x", true, "host", 12},
        {"host : 99999999999", true, "host", 2147483647},
        {"host: 5", false, "", 0},
        {"host : ", false, "", 0},
        {"host 5", false, "", 0},
        {"", false, "", 0},
        {"   ", false, "", 0},
        {"a b : 5", false, "", 0},
        {"host : x5", false, "", 0},
    };
    for (const EntryCase& c : cases) {
        // No row expects these start values, so a reader that returns true without writing its
        // results fails.
        std::string host = "unchanged";
        int port = -99;
        EXPECT_EQ(ReadRemoteHostEntry(c.entry, host, port), c.reads) << c.entry;
        if (c.reads) {
            EXPECT_EQ(host, c.host) << c.entry;
            EXPECT_EQ(port, c.port) << c.entry;
        }
    }
    EXPECT_EQ(FormatRemoteHostEntry("h", 4444), "h : 4444");
}

TEST(RemoteHostEntry, HostTextBeyondTheFieldIsRefusedNotCut) {
    std::string host;
    int port = 0;
    const std::string longest(kMaxRemoteHostLength, 'h');
    EXPECT_TRUE(ReadRemoteHostEntry(longest + " : 1", host, port));
    EXPECT_EQ(host, longest);
    // One character more would not fit: refused, even where a cut host would run into the colon.
    EXPECT_FALSE(ReadRemoteHostEntry(longest + "h : 1", host, port));
    // The unbroken text is the longest host plus its colon, one character over the limit. Cut to
    // the limit, it would leave ": 1" behind, which looks like a proper rest.
    EXPECT_FALSE(ReadRemoteHostEntry(longest + ": 1", host, port));
}

TEST_F(UdpSettings, TextGivesPortsRecordHostsAndDisplayNames) {
    EXPECT_STREQ(udp->GetDisplayName(), "");
    EXPECT_EQ(udp->GetStatus(), 3);
    EXPECT_EQ(udp->GetActiveLinkCount(), 0);
    // Semicolons part the local port, the COM number, the serial record and the host list; commas
    // part the items inside the last two. The repeated host and port 65537, which is beyond 16
    // bits, are kept as given.
    const std::string text =
        "4444;7;v001,9600,7,2,1,1,0,5,6,7,8,9;a.example : 1,10.0.0.2 : 65537,a.example : 1";
    ASSERT_TRUE(udp->SetSettings(text.c_str()));
    EXPECT_STREQ(udp->GetSettings(), text.c_str());
    EXPECT_STREQ(udp->GetDisplayName(), "UdpManager: COM7 => UDP:4444");
    EXPECT_EQ(Hosts(), (std::vector<std::string>{"a.example|1", "10.0.0.2|65537", "a.example|1"}));
    EXPECT_EQ(Udp().m_localPort, 4444);
    EXPECT_EQ(Udp().m_serialSettings.BaudRate, 9600);
    EXPECT_EQ(Udp().m_serialSettings.Timeouts.WriteTotalTimeoutConstant, 9u);
    EXPECT_EQ(udp->GetStatus(), 0);
    // Three hosts are listed, yet the count is 1: it does not count list entries.
    EXPECT_EQ(udp->GetActiveLinkCount(), 1);
    EXPECT_TRUE(host.HasLine(3, "Settings applied"));
    EXPECT_TRUE(udp->IsSpyingSupported());
    EXPECT_FALSE(udp->ShowInformationPages(true));

    ASSERT_TRUE(simple->SetSettings(text.c_str()));
    EXPECT_STREQ(simple->GetDisplayName(), "SimpleUdpManager: COM7 => UDP:4444");
    EXPECT_STREQ(simple->GetSettings(), text.c_str());
    EXPECT_EQ(simple->GetStatus(), 0);
    EXPECT_EQ(simple->GetActiveLinkCount(), 1);
    EXPECT_TRUE(simple->IsSpyingSupported());

    // An empty list, further fields ignored, and "no port" (-1).
    ASSERT_TRUE(udp->SetSettings("0;-1;v001,9600,8,0,0,1,1,10,0,0,0,0;;extra"));
    // An empty fourth field is a list of no hosts, whereas a missing fourth field makes the text
    // fail.
    EXPECT_TRUE(Hosts().empty());
    EXPECT_STREQ(udp->GetDisplayName(), "UdpManager: COM-1 => UDP:0");
    EXPECT_EQ(udp->GetStatus(), 3);
    EXPECT_EQ(udp->GetActiveLinkCount(), 0);
}

// A refusal does not undo everything: the accepted text and the name made from it stay, while the
// host list is emptied and refilled up to the first bad entry.
TEST_F(UdpSettings, RefusedTextsKeepNameAndTextButTheListIsAlreadyReset) {
    const std::string good = "5000;3;v001,9600,8,0,0,1,1,10,0,0,0,0;h : 1,h : 2";
    ASSERT_TRUE(udp->SetSettings(good.c_str()));
    ASSERT_TRUE(simple->SetSettings(good.c_str()));
    struct Refused {
        const char* text;
        std::vector<std::string> hostsLeft;
    };
    // The first case runs while h : 1 and h : 2 are still listed, so its empty result shows that
    // the reset comes before the field count is checked. In the fourth, "y: 2" stops the reading,
    // so x stays and z is not reached.
    const Refused cases[] = {
        {"6000;4;v001,9600,8,0,0,1,1,10,0,0,0,0", {}},
        {"6000;4;v001,1,2;h : 1", {}},
        {"6000;4;v001,9600,8,0,0,1,1,10,0,0,0,0;x : 1,", {"x|1"}},
        {"6000;4;v001,9600,8,0,0,1,1,10,0,0,0,0;x : 1,y: 2,z : 3", {"x|1"}},
        {"6000;4;v001,9600,8,0,0,1,1,10,0,0,0,0;,x : 1", {}},
    };
    for (const Refused& c : cases) {
        EXPECT_FALSE(udp->SetSettings(c.text)) << c.text;
        EXPECT_EQ(Hosts(), c.hostsLeft) << c.text;
        EXPECT_STREQ(udp->GetSettings(), good.c_str());
        EXPECT_STREQ(udp->GetDisplayName(), "UdpManager: COM3 => UDP:5000");
        EXPECT_FALSE(simple->SetSettings(c.text)) << c.text;
        EXPECT_STREQ(simple->GetSettings(), good.c_str());
        EXPECT_STREQ(simple->GetDisplayName(), "SimpleUdpManager: COM3 => UDP:5000");
    }
    // Three fields: refused before anything is read.
    ASSERT_TRUE(udp->SetSettings(good.c_str()));
    // The good text was applied again first because the refused lists in the loop leave 6000 and 4
    // in these fields.
    EXPECT_FALSE(udp->SetSettings("6000;4;v001,9600,8,0,0,1,1,10,0,0,0,0"));
    EXPECT_EQ(Udp().m_localPort, 5000);
    EXPECT_EQ(Udp().m_serialPortNumber, 3);
    // A bad list: the ports were read first.
    EXPECT_FALSE(udp->SetSettings("7000;8;v001,9600,8,0,0,1,1,10,0,0,0,0;bad"));
    EXPECT_EQ(Udp().m_localPort, 7000);
    EXPECT_EQ(Udp().m_serialPortNumber, 8);
    // The status is 0 even with no host read, so the 3 seen for the empty list in the test before
    // does not come from the list alone.
    EXPECT_EQ(udp->GetStatus(), 0);
}

} // namespace
