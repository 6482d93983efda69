// Unloading the built plug-in: the class library shuts down first, then what was made on first use
// goes, newest first, and the application object last.
#include "common/IPelkDevice.h"
#include "common/IPelkDeviceFactory.h"
#include "plugin/devices/Bridge/CPageInformationBridge.h"
#include "support/RecordingHost.h"
#include "support/Subprocess.h"

#include <afxwin.h>
#include <commctrl.h>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Entry = IPelkDeviceFactory* (*)(IPluginHost*, int);

// GetObjectA returns 0 for a handle that no longer names a GDI object. The buffer has room for a
// bitmap's or a font's description, and its content is not used.
bool Alive(HGDIOBJ object) {
    unsigned char buffer[256];
    return GetObjectA(object, sizeof buffer, buffer) != 0;
}

// What stood when an information page's window went.
struct Seen {
    std::string page;
    bool resourcesKept;
    bool application;
    bool earlyPicture;
    bool latePicture;
    bool font;
};

// The handles are noted before the unload, because the plug-in cannot be asked for them while it
// is going. Each destroyed page adds one entry to seen, so its order is the order of destruction.
struct Watch {
    HBITMAP earlyPicture = nullptr;
    HBITMAP latePicture = nullptr;
    HFONT font = nullptr;
    std::vector<Seen> seen;
};

struct WatchedPage {
    Watch* watch;
    std::string title;
};

// Runs ahead of the page's own window procedure and takes its snapshot before passing WM_DESTROY
// on. The code belongs to the test program, so it stays callable while the plug-in is being
// unloaded.
LRESULT CALLBACK WatchPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    if (message == WM_DESTROY) {
        const auto* watched = reinterpret_cast<const WatchedPage*>(data);
        Watch& watch = *watched->watch;
        auto* module = reinterpret_cast<HMODULE>(GetWindowLongPtrA(page, GWLP_HINSTANCE));
        // Finding the page's dialog template serves as the probe for the class library: it is
        // found before the unload and no longer once the library has shut down.
        const bool resources =
            FindResourceA(module, MAKEINTRESOURCE(CPageInformationBridge::IDD), RT_DIALOG) != nullptr;
        watch.seen.push_back(Seen{watched->title, resources, AfxGetApp() != nullptr,
                                  Alive(watch.earlyPicture), Alive(watch.latePicture), Alive(watch.font)});
    }
    return DefSubclassProc(page, message, wParam, lParam);
}

TEST(PluginUnload, TheLibraryShutsDownFirstThenFirstUseObjectsGoNewestFirstThenTheApplication) {
    // Only with no application object beforehand does the one found after dlopen prove that
    // loading the plug-in made it.
    ASSERT_EQ(AfxGetApp(), nullptr) << "this program has no application object of its own";
    void* module = dlopen((fwtest::BinDir() + "/Ferrowind.plg").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    ASSERT_NE(AfxGetApp(), nullptr);
    auto entry = reinterpret_cast<Entry>(dlsym(module, "GetPluginFactory"));
    ASSERT_NE(entry, nullptr);

    // First used in this order: the TcpServer's factory and picture, the Bridge's factory, its two
    // information pages and their font, then the UDP Manager's factory and picture.
    fwtest::RecordingHost host;
    HWND frame = CreateWindowExA(0, "Static", "host", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr,
                                 nullptr, nullptr);
    SetActiveWindow(frame); // the pages are made under the host's active window
    Watch watch;
    // The order of the calls from here on is the input of the test. Moving a first use across the
    // making of the pages changes which objects must still be alive when the pages go.
    watch.earlyPicture = entry(&host, 0)->GetPicture();
    IPelkDevice* bridge = nullptr;
    entry(&host, 5)->CreateDevice(&bridge);
    ASSERT_NE(bridge, nullptr);
    ASSERT_TRUE(bridge->ShowInformationPages(true));
    bridge->Release(); // the pages stay
    watch.latePicture = entry(&host, 3)->GetPicture();
    const auto pages = host.InformationPages();
    ASSERT_EQ(pages.size(), 2u);
    // The font is asked of the first page's text control, since the page is reached here only as a
    // window.
    watch.font = reinterpret_cast<HFONT>(
        SendDlgItemMessageA(pages[0].page, CPageInformationBridge::IDC_TEXT, WM_GETFONT, 0, 0));
    std::vector<WatchedPage> watched;
    for (const auto& page : pages)
        watched.push_back(WatchedPage{&watch, page.title});
    // Subclassing waits until the vector is complete: a later push_back could move the elements
    // and leave the pages holding stale addresses.
    for (size_t i = 0; i < pages.size(); ++i) {
        ASSERT_TRUE(IsWindow(pages[i].page));
        HMODULE plugin = reinterpret_cast<HMODULE>(GetWindowLongPtrA(pages[i].page, GWLP_HINSTANCE));
        // The template must be found now, or its absence at the end would prove nothing. The check
        // of the three handles below serves the same purpose.
        ASSERT_NE(FindResourceA(plugin, MAKEINTRESOURCE(CPageInformationBridge::IDD), RT_DIALOG), nullptr);
        SetWindowSubclass(pages[i].page, WatchPage, 0, reinterpret_cast<DWORD_PTR>(&watched[i]));
    }
    ASSERT_TRUE(Alive(watch.earlyPicture) && Alive(watch.latePicture) && Alive(watch.font));

    // The pages are destroyed inside this call, so both snapshots exist when it returns.
    ASSERT_EQ(dlclose(module), 0);

    ASSERT_EQ(watch.seen.size(), 2u);
    // "Device 2" comes first because its page was made second.
    EXPECT_EQ(watch.seen[0].page, "Device 2");
    EXPECT_EQ(watch.seen[1].page, "Device 1");
    for (const Seen& s : watch.seen) {
        SCOPED_TRACE(s.page);
        EXPECT_FALSE(s.resourcesKept) << "the class library's shutdown comes first";
        EXPECT_FALSE(s.latePicture) << "made after the pages, so gone before them";
        EXPECT_FALSE(s.font) << "made after the pages, so gone before them";
        EXPECT_TRUE(s.earlyPicture) << "made before the pages, so still there";
        EXPECT_TRUE(s.application);
    }
    // Alive in both snapshots and gone now: this picture went between the last page and the end of
    // dlclose.
    EXPECT_FALSE(Alive(watch.earlyPicture));
    EXPECT_EQ(AfxGetApp(), nullptr) << "the application object goes last";
    DestroyWindow(frame);
}

} // namespace
