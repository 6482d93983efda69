#include "plugin/PluginHost.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
std::atomic<IPluginHost*> g_host{nullptr};

// The conversions of a format, flags and widths dropped: "%5.2f %s %%" gives "fs".
std::string Conversions(const char* format) {
    std::string kinds;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && std::strchr("-+ #0123456789.*hlLqjzt", *p))
            ++p;
        if (!*p)
            break;
        kinds += *p;
    }
    return kinds;
}
} // namespace

IPluginHost* GetPluginHost() {
    // Pairs with the release store below: a thread that sees the pointer also sees what was
    // written before it was stored.
    return g_host.load(std::memory_order_acquire);
}
void SetPluginHost(IPluginHost* host) {
    g_host.store(host, std::memory_order_release);
}

void PluginLog(int level, const std::string& text) {
    if (IPluginHost* host = GetPluginHost())
        host->Log(text.c_str(), level);
}

void PluginLogFormat(int level, const char* format, ...) {
    IPluginHost* host = GetPluginHost();
    if (!host)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (needed < 0)
        line[0] = '\0';
    if (needed < static_cast<int>(sizeof line))
        host->Log(line, level);
    else
        host->Log(FormatTextV(format, copy).c_str(), level);
    va_end(copy);
}

const char* TranslateFormat(const char* format) {
    IPluginHost* host = GetPluginHost();
    if (!host)
        return format;
    const char* translated = host->Translate(format);
    // A translation must take the same arguments in the same order. For "%s: %d" the kinds are
    // "sd"; a translation giving "ds" would misread the arguments, so the original is used.
    if (!translated || Conversions(translated) != Conversions(format))
        return format;
    return translated;
}

std::string FormatTextV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // Measures on a copy, because vsnprintf uses up the list it is given and the second call needs
    // it intact.
    int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (needed <= 0)
        return std::string();
    std::string text(static_cast<size_t>(needed), '\0');
    // The extra one is for the terminator: "COM%d" with 12 needs 5 characters and a limit of 6.
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

std::string FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = FormatTextV(format, args);
    va_end(args);
    return text;
}
