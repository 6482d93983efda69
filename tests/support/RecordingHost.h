// A host for tests: records log lines (from any thread), answers GetDevice from a list, translates
// through an optional table.
#pragma once

#include "common/IPluginHost.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace fwtest {

// One recorded Log call. The text is a copy, so it stays valid after the caller's buffer is gone.
struct LogLine {
    int level;
    std::string text;
};

class RecordingHost : public IPluginHost {
public:
    int EditCommSettings(HWND, CommPortSettings*) override { return 0; }
    int FillComPortCombo(HWND, int) override { return 0; }
    int Reserved3() override { return 0; }
    int Log(const char* text, int level) override {
        std::lock_guard<std::mutex> guard(mutex_);
        // A null text is stored as an empty string, because building a std::string from a null
        // pointer is undefined.
        lines_.push_back({level, text ? text : ""});
        return 0;
    }
    int AddInformationPage(const char* title, HWND page, HICON icon) override {
        std::lock_guard<std::mutex> guard(mutex_);
        pages_.push_back({title ? title : "", page, icon});
        return 0;
    }
    int Reserved6() override { return 0; }
    int LocalizeDialog(HWND) override { return 0; }
    const char* Translate(const char* text) override {
        // A null text is looked up as "", and without an entry the caller gets its own pointer
        // back, null included. A hit points into the map's string, so it lasts only until that
        // entry is changed or erased. No lock is taken here: fill the table before other threads
        // translate.
        auto it = translations_.find(text ? text : "");
        return it == translations_.end() ? text : it->second.c_str();
    }
    int Reserved9() override { return 0; }
    CRefPtr<IPelkDevice> GetDevice(int index) override {
        std::lock_guard<std::mutex> guard(mutex_);
        // The sign is tested before the cast, which would turn -1 into a huge index. With two
        // devices, 0 and 1 answer and 2 gives an empty pointer.
        if (index < 0 || static_cast<size_t>(index) >= devices_.size())
            return CRefPtr<IPelkDevice>();
        return CRefPtr<IPelkDevice>(devices_[static_cast<size_t>(index)]);
    }

    std::vector<LogLine> Lines() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }
    bool HasLine(int level, const std::string& text) const {
        // Searches the copy that Lines() returns. Holding mutex_ here as well would lock it twice
        // on one thread, which std::mutex does not allow.
        for (const LogLine& line : Lines())
            if (line.level == level && line.text == text)
                return true;
        return false;
    }
    bool HasLineContaining(const std::string& part) const {
        for (const LogLine& line : Lines())
            if (line.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    void ClearLines() {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.clear();
    }
    // Devices are not owned; the test keeps them alive.
    void SetDevices(std::vector<IPelkDevice*> devices) {
        std::lock_guard<std::mutex> guard(mutex_);
        devices_ = std::move(devices);
    }
    // The information pages the plug-in announced, in order.
    struct InformationPage {
        std::string title;
        HWND page;
        HICON icon;
    };
    std::vector<InformationPage> InformationPages() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return pages_;
    }
    std::map<std::string, std::string> translations_;

private:
    // Mutable so that the const readers can lock it. It guards the three vectors below, but not
    // translations_.
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
    std::vector<IPelkDevice*> devices_;
    std::vector<InformationPage> pages_;
};

} // namespace fwtest
