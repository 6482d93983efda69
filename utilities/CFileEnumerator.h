#pragma once

#include <windows.h>

#include <boost/function.hpp>
#include <string>

// Walks a folder, optionally its subfolders, and tells a callback of each entry with its full path.
// The callback runs with the enumerator's start folder current; returning false ends the whole walk.
// The walk changes the process's current directory while it runs and sets it back afterwards.
class CFileEnumerator {
public:
    typedef boost::function<bool(const WIN32_FIND_DATAA* entry, const char* fullPath)> Callback;

    explicit CFileEnumerator(const Callback& callback);
    ~CFileEnumerator();

    void Walk(const char* folder);
    bool OnFile(const WIN32_FIND_DATAA* entry, const char* walkedFolder);

    bool m_recursive;
    bool m_reportFolders;
    bool m_reportFiles;

private:
    CFileEnumerator(const CFileEnumerator&) = delete;
    CFileEnumerator& operator=(const CFileEnumerator&) = delete;

    std::string m_startFolder;
    Callback m_callback;
    bool m_stopped;
};
