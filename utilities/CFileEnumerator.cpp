/*
 * Walks a folder tree by making each folder current in turn and searching it with a relative
 * pattern. Walk calls itself for subfolders and hands entries to OnFile, which switches to the
 * start folder for the callback and then back. Scope guards undo each directory change, since the
 * next relative lookup depends on the walked folder being current. A callback's refusal sets
 * m_stopped, which every level of the recursion checks.
 */
#include "utilities/CFileEnumerator.h"

#include <cstring>

namespace {

// GetCurrentDirectoryA answers 0 on failure and the size it needs when the buffer is too small, so
// a result of MAX_PATH or more also counts as failure.
bool CurrentDirectory(char (&folder)[MAX_PATH]) {
    const DWORD length = GetCurrentDirectoryA(MAX_PATH, folder);
    return length > 0 && length < MAX_PATH;
}

// Makes a folder current again when the scope ends, also while a callback's exception passes.
class CurrentDirectoryRestorer {
public:
    // Keeps the pointer, not a copy: the buffer must outlive the guard.
    explicit CurrentDirectoryRestorer(const char* folder) : m_folder(folder) {}
    ~CurrentDirectoryRestorer() { SetCurrentDirectoryA(m_folder); }

private:
    const char* m_folder;
};

class SearchCloser {
public:
    explicit SearchCloser(HANDLE search) : m_search(search) {}
    ~SearchCloser() {
        if (m_search != INVALID_HANDLE_VALUE)
            FindClose(m_search);
    }

private:
    HANDLE m_search;
};

} // namespace

CFileEnumerator::CFileEnumerator(const Callback& callback)
    : m_recursive(false), m_reportFolders(false), m_reportFiles(true), m_callback(callback),
      m_stopped(false) {
    char folder[MAX_PATH];
    if (CurrentDirectory(folder))
        m_startFolder = folder;
}

CFileEnumerator::~CFileEnumerator() = default;

void CFileEnumerator::Walk(const char* folder) {
    if (m_stopped)
        return;
    // A folder we could not come back to, or one too long to name, is not entered at all.
    char previous[MAX_PATH];
    if (!CurrentDirectory(previous))
        return;
    char walked[MAX_PATH];
    // Made absolute before the change of directory, because OnFile later returns to this path from
    // another folder.
    if (!_fullpath(walked, folder ? folder : "", sizeof walked) || !SetCurrentDirectoryA(walked))
        return;

    CurrentDirectoryRestorer restore(previous);

    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA("*.*", &entry);
    SearchCloser closer(search);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            // In a do-while, continue still evaluates the condition, so the search moves on to the
            // next entry.
            if (!std::strcmp(entry.cFileName, ".") || !std::strcmp(entry.cFileName, ".."))
                continue;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (m_reportFolders)
                    OnFile(&entry, walked);
                char subfolder[MAX_PATH];
                // Resolves the bare name against the current directory, which is the walked folder
                // at this point.
                if (m_recursive && _fullpath(subfolder, entry.cFileName, sizeof subfolder))
                    Walk(subfolder);
            } else if (m_reportFiles) {
                OnFile(&entry, walked);
            }
        } while (!m_stopped && FindNextFileA(search, &entry));
    }
}

// The full path is resolved before the switch to the start folder; afterwards the bare name would
// resolve against the wrong folder.
bool CFileEnumerator::OnFile(const WIN32_FIND_DATAA* entry, const char* walkedFolder) {
    char fullPath[MAX_PATH];
    // An entry whose full path does not fit is passed over; the walk goes on.
    if (!entry || !_fullpath(fullPath, entry->cFileName, sizeof fullPath))
        return true;
    bool goOn = true;
    {
        CurrentDirectoryRestorer restore(walkedFolder);
        if (!m_startFolder.empty())
            SetCurrentDirectoryA(m_startFolder.c_str());
        if (m_callback)
            goOn = m_callback(entry, fullPath);
    }
    // Stays set once the callback has answered false, so outer levels stop as the recursion
    // unwinds and later Walk calls on this object return at once.
    m_stopped = !goOn;
    return goOn;
}
