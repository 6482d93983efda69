#pragma once

#include "common/IPluginHost.h"

#include <cstdarg>
#include <string>

// The process-wide host slot that GetPluginFactory fills, and the guarded ways to reach the host.
IPluginHost* GetPluginHost();
void SetPluginHost(IPluginHost* host);

// One line of the host's log; nothing happens while no host is stored.
void PluginLog(int level, const std::string& text);
// printf into one line of the host's log. A line that fits a stack buffer costs no allocation, so the
// per-chunk trace lines cost little when the host does not show them.
void PluginLogFormat(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The host's translation of a format, used only when its conversions match the original's
// (a translation that adds, drops or reorders a conversion would misread the arguments).
const char* TranslateFormat(const char* format);

// printf into a string.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatTextV(const char* format, va_list args);
