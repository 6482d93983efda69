/*
 * Opens one device type's settings page outside any running configuration and prints its window
 * tree and settings string. RunPageCommand reads the arguments, fills the port table, loads the
 * plug-in, has the type's factory make a page inside a frame window, and prints what the page
 * reports. The ports come first because a page that fills a port list through the host reads that
 * table. Usage errors return 2, other failures 1.
 */
#include "host/PageCommand.h"

#include "host/HostConfig.h"
#include "host/HostLog.h"
#include "host/HostServices.h"
#include "host/PluginLoader.h"

#include <fw/ports.h>
#include <fw/ui.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

int PageUsage() {
    std::fprintf(stderr, "usage: ferrowind-host page TYPE [SETTINGS] [-c CONFIG]\n"
                         "  opens TYPE's settings page filled from SETTINGS, prints its windows and the\n"
                         "  settings it gives back; ports come from CONFIG's port and pair lines, or are\n"
                         "  the host's own virtual COM1 and COM2\n");
    return 2;
}

// The port and pair lines of a configuration fill the port table; its devices are not made.
bool MapPorts(const char* path) {
    std::string text, error;
    host::Config config;
    // The text is parsed only if the file could be read, so error holds the message of the step
    // that failed.
    bool ok = host::ReadConfigFile(path, &text, &error) && host::ParseConfig(text, &config, &error);
    for (size_t i = 0; ok && i < config.entries.size(); ++i) {
        // Stops at the first entry refused; mappings made before it remain. Device entries pass
        // through without effect.
        ok = host::ApplyPortEntry(config.entries[i], &error);
        if (!ok)
            error = "line " + std::to_string(config.entries[i].line) + ": " + error;
    }
    if (!ok)
        std::fprintf(stderr, "ferrowind-host: %s\n", error.c_str());
    return ok;
}

LRESULT CALLBACK FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The host's window that embeds the page.
HWND MakeFrame() {
    // The window class may be registered only once per process, so the result is kept in a static
    // and later calls reuse it.
    static const bool registered = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = FrameProc;
        c.lpszClassName = "FerrowindHostFrame";
        return RegisterClassA(&c) != 0;
    }();
    if (!registered)
        return nullptr;
    return CreateWindowExA(0, "FerrowindHostFrame", "ferrowind-host", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 640,
                           400, nullptr, nullptr, nullptr, nullptr);
}

} // namespace

int RunPageCommand(int argc, char** argv) {
    const char* type = nullptr;
    const char* settings = nullptr;
    const char* configPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        // The option may stand anywhere: "TYPE -c FILE SETTINGS" works like "TYPE SETTINGS -c
        // FILE". A third plain argument gets the usage text.
        if (std::strcmp(argv[i], "-c") == 0 && i + 1 < argc)
            configPath = argv[++i];
        else if (!type)
            type = argv[i];
        else if (!settings)
            settings = argv[i];
        else
            return PageUsage();
    }
    if (!type)
        return PageUsage();
    // With a configuration only its ports exist; the COM1 and COM2 pair is made just when none was
    // given.
    if (configPath ? !MapPorts(configPath) : !fw_CreateVirtualPair("COM1", "COM2"))
        return 1;

    // The log goes to stderr so that stdout carries only the window tree and the settings line.
    host::HostLog log(stderr);
    host::HostServices services(log);
    // Declared after services, so the plug-in is unloaded before the service object it was given
    // is destroyed.
    host::PluginLoader loader;
    std::string error;
    if (!loader.Load(&services, &error)) {
        std::fprintf(stderr, "ferrowind-host: %s\n", error.c_str());
        return 1;
    }
    IPelkDeviceFactory* factory = loader.FindType(type);
    if (!factory) {
        std::fprintf(stderr, "ferrowind-host: unknown device type \"%s\"\n", type);
        return 1;
    }
    HWND frame = MakeFrame();
    IPelkDeviceSettingsPage* page = nullptr;
    // settings is null when no SETTINGS argument was given.
    factory->CreateSettingsPage(&page, frame, settings);
    // A page without a window counts as no page, but it still has to be released.
    if (!page || !page->GetWindowHandle()) {
        std::fprintf(stderr, "ferrowind-host: the %s type offers no settings page\n", type);
        if (page)
            page->Release();
        DestroyWindow(frame);
        return 1;
    }
    HWND window = page->GetWindowHandle();
    ShowWindow(window, SW_SHOW);
    fw::ui::PumpMessages();
    std::fputs(fw::ui::DescribeWindowTree(window).c_str(), stdout);
    // The string is printed before the page is released, as the pointer comes from the page.
    std::printf("settings: %s\n", page->GetSettingsString());
    // The page goes before the frame that embeds it, and both before the loader's destructor
    // unloads the plug-in's code at return.
    page->Release();
    DestroyWindow(frame);
    return 0;
}
