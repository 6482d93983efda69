// The shell's folder browser, headless: a modal dialog with the title, a tree whose text is the
// selected folder, OK and Cancel. The responder answers it (ModalKind::Folder): with IDOK and a path
// the browser selects that path and presses OK as a person would; it may also act on the window itself.
#include "fw/resources.h"
#include "fw/ui.h"
#include "ui/tree_view.h"
#include "ui/window.h"
#include "win/directories.h"
#include "win/shlobj.h"
#include "win/treeview.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace fw::ui {

namespace {

// Runs a folder chooser without a person at the screen and returns the choice as an item list, a
// small block that holds a path. SHBrowseForFolderA builds the dialog from a text template, lets
// the caller's callback set a starting folder, asks the responder and reads the outcome from the
// window. Selections requested by message, from the callback or the responder, pass through
// BrowseProc, which refuses what is not a folder under the root. The other shell functions convert
// between paths and item lists and provide the allocator that frees them.
constexpr unsigned kBrowseTemplate = 1;

const char kBrowseText[] = "DIALOG 0 0 200 200\n"
                           "STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\n"
                           "CAPTION \"Browse For Folder\"\n"
                           "FONT 8 \"MS Shell Dlg\"\n"
                           "CONTROL 14146 Static \"\" 7 7 186 16\n"
                           "CONTROL 14145 SysTreeView32 \"\" 7 28 186 140 WS_BORDER | WS_TABSTOP\n"
                           "CONTROL IDOK Button \"OK\" 88 178 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP\n"
                           "CONTROL IDCANCEL Button \"Cancel\" 143 178 50 14 WS_TABSTOP\n";

HMODULE Module() {
    // Static because the registered module may refer to the table later. The length leaves out the
    // literal's terminating zero.
    static const FW_RESOURCE_ENTRY entries[] = {{nullptr, 5, kBrowseTemplate,
                                                 reinterpret_cast<const unsigned char*>(kBrowseText),
                                                 static_cast<unsigned>(sizeof kBrowseText - 1)}};
    static const HMODULE module = fw_RegisterModule("shell32", entries, 1);
    return module;
}

// The shell's task allocator is the C heap.
class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    // The allocator is a static object that is not deleted through its count, so fixed numbers do:
    // an extra or missing Release changes nothing.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // A size of 0 is raised to 1 so that a null result means failure only. In Realloc the same
    // step keeps a size of 0 from possibly freeing the block.
    void* Alloc(SIZE_T size) override { return std::malloc(size ? size : 1); }
    void* Realloc(void* block, SIZE_T size) override { return std::realloc(block, size ? size : 1); }
    void Free(void* block) override { std::free(block); }
};

TaskAllocator& Allocator() {
    static TaskAllocator allocator;
    return allocator;
}

// Paths in the POSIX form the folder functions use: "\" is "/", no doubled or trailing separator.
std::string NormalPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        const char s = c == '\\' ? '/' : c;
        // Compares with the output, after conversion, so mixed separators collapse too: "\a\/b\"
        // becomes "/a/b/" here and "/a/b" after the last step.
        if (s == '/' && !out.empty() && out.back() == '/')
            continue;
        out += s;
    }
    // A lone "/" is kept, since removing it would turn the root into the empty path.
    if (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

// An item list of one item that carries its path; the empty text is the desktop (no path).
LPITEMIDLIST MakeItemList(const std::string& path) {
    // For "/tmp" the item is 2 + 4 + 1 = 7 bytes: its size, the text and a zero. The closing empty
    // size field brings the block to 9. An empty path has just that closing field.
    const size_t item = path.empty() ? 0 : sizeof(USHORT) + path.size() + 1;
    auto* bytes = static_cast<BYTE*>(Allocator().Alloc(item + sizeof(USHORT)));
    if (!bytes)
        return nullptr;
    const USHORT cb = static_cast<USHORT>(item);
    std::memcpy(bytes, &cb, sizeof cb);
    if (item)
        std::memcpy(bytes + sizeof(USHORT), path.c_str(), path.size() + 1);
    const USHORT end = 0;
    // Copied as bytes because the offset can be odd, as with 7 for "/tmp", where a direct USHORT
    // store would be misaligned.
    std::memcpy(bytes + item, &end, sizeof end);
    return reinterpret_cast<LPITEMIDLIST>(bytes);
}

std::string PathOf(LPCITEMIDLIST list) {
    if (!list)
        return {};
    USHORT cb = 0;
    std::memcpy(&cb, list, sizeof cb);
    // A size that covers no more than its own field carries no text; this includes the closing
    // field of an empty list.
    if (cb <= sizeof(USHORT))
        return {};
    const char* text = reinterpret_cast<const char*>(list) + sizeof(USHORT);
    // The item's size bounds the search for the terminator, so text without one is not read past
    // the item.
    return std::string(text, strnlen(text, cb - sizeof(USHORT)));
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

class DesktopFolder final : public IShellFolder {
public:
    HRESULT QueryInterface(REFIID, void** object) override {
        if (object)
            *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT ParseDisplayName(HWND, void*, LPWSTR name, ULONG* eaten, LPITEMIDLIST* list,
                             ULONG* attributes) override {
        if (!list)
            return E_POINTER;
        *list = nullptr;
        if (!name)
            return E_INVALIDARG;
        std::string narrow;
        for (const WCHAR* c = name; *c; ++c)
            narrow += static_cast<char>(*c);
        const std::string path = NormalPath(narrow);
        if (path.empty() || !IsFolder(path))
            return E_INVALIDARG;
        *list = MakeItemList(path);
        // Counts the characters of the name as given, before separators are normalised.
        if (eaten)
            *eaten = static_cast<ULONG>(narrow.size());
        if (attributes)
            *attributes = 0;
        return *list ? S_OK : E_OUTOFMEMORY;
    }
};

// What the browser keeps while it runs.
struct Browse {
    LPBROWSEINFOA info = nullptr;
    std::string root;      // empty: the whole file system
    std::string selection; // the selected folder; empty: the desktop, which has no path
};

// The character after the root must be a separator: with root "/a/b", "/a/b/c" passes and "/a/bc"
// does not. The root "/" is handled first because it already ends in the separator.
bool UnderRoot(const Browse& browse, const std::string& path) {
    if (browse.root.empty() || browse.root == "/")
        return true;
    return path == browse.root ||
           (path.size() > browse.root.size() && path.compare(0, browse.root.size(), browse.root) == 0 &&
            path[browse.root.size()] == '/');
}

void Notify(HWND dialog, const Browse& browse, UINT message, LPARAM param) {
    if (browse.info->lpfn)
        browse.info->lpfn(dialog, message, param, browse.info->lParam);
}

void Select(HWND dialog, Browse& browse, const std::string& path) {
    // Stored before the callback runs. A callback that selects another folder re-enters this
    // function, and its choice stands, as nothing below changes the selection again.
    browse.selection = path;
    SetWindowTextA(GetDlgItem(dialog, FW_BROWSE_TREE_ID), path.c_str());
    LPITEMIDLIST list = MakeItemList(path);
    Notify(dialog, browse, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(list));
    // The list lives only for the callback, which must copy what it wants to keep.
    Allocator().Free(list);
}

INT_PTR CALLBACK BrowseProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null until WM_INITDIALOG has stored the pointer, so a selection message that comes earlier
    // is ignored.
    auto* browse = reinterpret_cast<Browse*>(GetWindowLongPtrA(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        browse = reinterpret_cast<Browse*>(lParam);
        SetDlgItemTextA(dialog, FW_BROWSE_TITLE_ID, browse->info->lpszTitle ? browse->info->lpszTitle : "");
        return TRUE;
    case BFFM_SETSELECTIONA: {
        if (!browse || !lParam)
            return TRUE;
        // wParam tells the two forms apart: nonzero for a path string, zero for an item list.
        const std::string path = wParam ? NormalPath(reinterpret_cast<LPCSTR>(lParam))
                                        : PathOf(reinterpret_cast<LPCITEMIDLIST>(lParam));
        // Only what the tree shows can be selected: folders below the root.
        if (!path.empty() && IsFolder(path) && UnderRoot(*browse, path))
            Select(dialog, *browse, path);
        return TRUE;
    }
    case BFFM_ENABLEOK:
        EnableWindow(GetDlgItem(dialog, IDOK), lParam != 0);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

// Gives the last component: "/a/b" becomes "b". For "/" nothing follows the separator, so the
// whole path is returned.
std::string DisplayName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.empty() ? path : name;
}

} // namespace

} // namespace fw::ui

using namespace fw::ui;

HRESULT SHGetMalloc(LPMALLOC* allocator) {
    if (!allocator)
        return E_POINTER;
    *allocator = &Allocator();
    return S_OK;
}

HRESULT SHGetDesktopFolder(LPSHELLFOLDER* folder) {
    if (!folder)
        return E_POINTER;
    static DesktopFolder desktop;
    *folder = &desktop;
    return S_OK;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
    if (!path)
        return FALSE;
    // Emptied first, so a failed call leaves an empty string in the buffer.
    path[0] = '\0';
    const std::string text = PathOf(list);
    // The buffer is taken to hold MAX_PATH characters including the terminator, so the longest
    // path that fits has MAX_PATH - 1. The desktop has no path and fails too.
    if (text.empty() || text.size() >= MAX_PATH)
        return FALSE;
    std::memcpy(path, text.c_str(), text.size() + 1);
    return TRUE;
}

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info) {
    if (!info)
        return nullptr;
    // Must come before the dialog is created, because the template contains a control of this
    // class.
    EnsureTreeViewClass();
    Browse browse;
    browse.info = info;
    browse.root = PathOf(info->pidlRoot);
    HWND dialog = CreateDialogParamA(Module(), MAKEINTRESOURCE(kBrowseTemplate), info->hwndOwner, BrowseProc,
                                     reinterpret_cast<LPARAM>(&browse));
    if (!dialog)
        return nullptr;
    // Keeps the window object alive, so its result can still be read after the callback or the
    // responder has destroyed the window.
    WindowPtr w = Find(dialog);
    ShowWindow(dialog, SW_SHOW);
    // Remembered so that an owner that was already disabled is not enabled at the end.
    const bool ownerWasEnabled = info->hwndOwner && IsWindowEnabled(info->hwndOwner);
    if (ownerWasEnabled)
        EnableWindow(info->hwndOwner, FALSE);

    Notify(dialog, browse, BFFM_INITIALIZED, 0);
    // The callback may have chosen a folder or closed the dialog during the notification above;
    // the default applies only if neither happened.
    if (browse.selection.empty() && IsWindow(dialog)) {
        // The browser opens on the root, or on the desktop, which is no file-system folder.
        if (!browse.root.empty())
            Select(dialog, browse, browse.root);
        else
            Select(dialog, browse, std::string());
    }

    bool chosen = false;
    if (IsWindow(dialog) && !w->dialogEnded) {
        ModalRequest request;
        request.kind = ModalKind::Folder;
        request.window = dialog;
        request.text = GetDlgItem(dialog, FW_BROWSE_TITLE_ID)
                           ? Find(GetDlgItem(dialog, FW_BROWSE_TITLE_ID))->text
                           : std::string();
        request.path = browse.selection;
        const std::string offered = request.path;
        const INT_PTR answer = AskModal(request, "folder browser");
        // Lets messages the responder posted, such as a click, take effect before the dialog's
        // state is examined.
        PumpMessages();
        if (!w->dialogEnded && IsWindow(dialog) && answer == IDOK) {
            // A path the responder left as offered means OK on whatever is selected now.
            const bool moved = request.path != offered;
            // Goes through the dialog's own message, so the folder and root checks apply and the
            // callback can enable or disable OK before the button is tested below.
            if (moved)
                SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE,
                             reinterpret_cast<LPARAM>(request.path.c_str()));
            HWND ok = GetDlgItem(dialog, IDOK);
            // The dialog ignores a path it refuses, so a refusal shows only as a selection that
            // differs from the request.
            if (moved && NormalPath(request.path) != browse.selection)
                Complain("the folder browser cannot select \"%s\"", request.path.c_str());
            else if (!IsWindowEnabled(ok))
                Complain("the folder browser's OK is disabled for \"%s\"", request.path.c_str());
            else
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
        }
        // Read from the window and not from the answer, so OK counts whether it was pressed here
        // or by the responder itself.
        chosen = w->dialogEnded && w->endResult == IDOK;
    }
    // The owner is enabled before the dialog goes away; a disabled owner could not take the
    // activation back.
    if (ownerWasEnabled)
        EnableWindow(info->hwndOwner, TRUE);
    DestroyWindow(dialog);
    if (!chosen)
        return nullptr;
    if (info->pszDisplayName)
        CopyOut(DisplayName(browse.selection), info->pszDisplayName, MAX_PATH);
    info->iImage = 3; // the closed-folder image
    // The caller owns the list and frees it with the allocator from SHGetMalloc.
    return MakeItemList(browse.selection);
}
