#pragma once

#include <windows.h>

#include <string>

// What the Bridge and Spy pages share for a stream: its name shown in a static, and its settings
// edited in the stream library's own dialog. The streams made here are never opened.

// Shows the name of the stream that the settings make.
void ShowStreamName(HWND page, int nameId, const std::string& settings);
// The library's dialog over the page: confirmed, the settings and the shown name become the chosen
// stream's and the result is true; cancelled, nothing changes.
bool EditStreamSettingsOnPage(HWND page, int nameId, std::string& settings);
