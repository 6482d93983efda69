/*
 * Runs the shell's folder browser and adds a button to it for making folders. DoModal blocks
 * inside SHBrowseForFolderA, which reports back through the static BrowseCallback; that forwards
 * each event to the instance handed over as lParam. The first event attaches this object to the
 * browse window, so WindowProc can see the button's clicks, and later selection events keep
 * currentPath up to date. OnCreateFolder builds on currentPath, and DoModal leaves the final
 * choice in path.
 */
#include "utilities/CDirDialog.h"

#include "utilities/CInputBox.h"

#include <shlobj.h>
#include <win/treeview.h>

#include <cstdio>
#include <vector>

namespace LumicUtilities {

namespace {

constexpr size_t kDisplayNameSize = 5000;

// The item list and the allocator it came from, freed and released together.
struct ShellItem {
    // Must not be null once a ShellItem exists: the destructor releases it without a test. DoModal
    // checks it beforehand.
    LPMALLOC allocator = nullptr;
    LPITEMIDLIST item = nullptr;
    ~ShellItem() {
        // Null when the user cancelled. The item goes first because Free is called through the
        // allocator.
        if (item)
            allocator->Free(item);
        allocator->Release();
    }
};

} // namespace

CDirDialog::CDirDialog() {}

CDirDialog::~CDirDialog() {
    // The browse dialog is the shell's: it is given back, not destroyed.
    if (m_hWnd)
        UnsubclassWindow();
}

int CDirDialog::DoModal() {
    LPMALLOC allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator)
        return 0;

    // Left null, this makes the browser start from the desktop.
    LPITEMIDLIST rootItem = nullptr;
    LPSHELLFOLDER desktop = nullptr;
    if (!root.IsEmpty() && SUCCEEDED(SHGetDesktopFolder(&desktop)) && desktop) {
        WCHAR wide[MAX_PATH] = {};
        // At most 259 characters are copied, so a root of 300 is cut and wide[259] keeps its
        // terminating zero.
        const int length = root.GetLength() < MAX_PATH - 1 ? root.GetLength() : MAX_PATH - 1;
        // Going through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
        for (int i = 0; i < length; ++i)
            wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(root[i]));
        ULONG eaten = 0;
        const HRESULT parsed = desktop->ParseDisplayName(nullptr, nullptr, wide, &eaten, &rootItem, nullptr);
        desktop->Release();
        // A root that cannot be parsed ends the call before any dialog appears.
        if (FAILED(parsed)) {
            if (rootItem)
                allocator->Free(rootItem);
            allocator->Release();
            return 0;
        }
    }

    // The display name comes back in this buffer; it starts with the current path, cut to fit.
    std::vector<char> displayName(kDisplayNameSize, '\0');
    std::snprintf(displayName.data(), displayName.size(), "%s", static_cast<LPCSTR>(path));

    BROWSEINFOA info{};
    info.hwndOwner = nullptr;
    info.pidlRoot = rootItem;
    info.pszDisplayName = displayName.data();
    info.lpszTitle = title.IsEmpty() ? "Open" : static_cast<LPCSTR>(title);
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS;
    info.lpfn = &CDirDialog::BrowseCallback;
    // Comes back as the callback's data argument, the only way the static function finds its
    // object.
    info.lParam = reinterpret_cast<LPARAM>(this);

    // All the callbacks run during this call, so path, title and rootItem have to stay alive until
    // it returns.
    ShellItem chosen{allocator, SHBrowseForFolderA(&info)};
    if (rootItem)
        allocator->Free(rootItem);
    if (m_hWnd)
        UnsubclassWindow();
    if (!chosen.item)
        return 0;
    // Set as soon as an item was chosen, even if the path lookup below fails and 0 is returned.
    image = info.iImage;

    char folder[MAX_PATH] = {};
    // Items without a file system path end here, with path unchanged.
    if (!SHGetPathFromIDListA(chosen.item, folder))
        return 0;
    path = folder;
    return 1;
}

int CALLBACK CDirDialog::BrowseCallback(HWND window, UINT message, LPARAM param, LPARAM data) {
    auto* dialog = reinterpret_cast<CDirDialog*>(data);
    if (!dialog)
        return 0;
    if (message == BFFM_INITIALIZED)
        dialog->OnInitialized(window);
    else if (message == BFFM_SELCHANGED)
        dialog->OnSelectionChanged(reinterpret_cast<LPCITEMIDLIST>(param));
    return 0;
}

// Subclassing comes first because everything after it, from the client size to the button's
// parent, works through m_hWnd.
void CDirDialog::OnInitialized(HWND window) {
    SubclassWindow(window);
    CRect client;
    GetClientRect(&client);
    // The button is 75 by 23 pixels, placed from the bottom: in a client area 300 high it spans
    // 264 to 287.
    createButton.Create("Create...", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                        CRect(client.left + 10, client.bottom - 36, client.left + 85, client.bottom - 13),
                        this, IDC_CREATE);
    createButton.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    // Stays null if the dialog has no tree as a direct child, which is why the other methods test
    // it before use.
    tree = CWnd::FromHandle(::FindWindowExA(m_hWnd, nullptr, WC_TREEVIEWA, nullptr));
    if (!startFolder.IsEmpty())
        SendMessage(BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(startFolder)));
}

// An item without a path leaves currentPath empty, and NewFolderPath then refuses to build on it.
// Otherwise the existence of the folder decides whether both OK and the create button are enabled.
void CDirDialog::OnSelectionChanged(LPCITEMIDLIST item) {
    char folder[MAX_PATH] = {};
    SHGetPathFromIDListA(item, folder);
    currentPath = folder;
    if (!m_hWnd)
        return;
    const BOOL usable = ::GetFileAttributesA(folder) != INVALID_FILE_ATTRIBUTES;
    SendMessage(BFFM_ENABLEOK, 1, usable ? 1 : 0);
    if (createButton.m_hWnd)
        createButton.EnableWindow(usable);
}

// Adds a separator only where one is lacking: "C:\" and "New" give "C:\New", "C:\Data" and "New"
// give "C:\Data\New".
CString CDirDialog::NewFolderPath(const CString& name) const {
    if (currentPath.IsEmpty())
        return CString();
    const char last = currentPath[currentPath.GetLength() - 1];
    // "/" ends a folder path here as "\" does.
    return currentPath + (last == '\\' || last == '/' ? "" : "\\") + name;
}

void CDirDialog::RefreshTree() {
    if (!tree)
        return;
    const LRESULT selected = tree->SendMessage(TVM_GETNEXTITEM, TVGN_CARET, 0);
    // The reset drops the child items as well as collapsing, so the expansion below has to fill
    // the branch again and picks up the new folder.
    tree->SendMessage(TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, selected);
    TVITEMA item{};
    item.mask = TVIF_HANDLE | TVIF_CHILDREN;
    item.hItem = reinterpret_cast<HTREEITEM>(selected);
    // Makes the tree ask its owner again whether the item has children; a folder that was empty
    // until now would otherwise stay without any.
    item.cChildren = I_CHILDRENCALLBACK;
    tree->SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    tree->SendMessage(TVM_EXPAND, TVE_EXPAND, selected);
}

LRESULT CDirDialog::OnCreateFolder() {
    CString name;
    CInputBox box;
    box.parent = this;
    box.text = &name;
    box.DoModal(this, "Enter new folder name");
    const CString folder = box.result == IDOK && !name.IsEmpty() ? NewFolderPath(name) : CString();
    // Covers a cancelled box, an empty name and a missing current folder alike.
    if (folder.IsEmpty()) {
        if (tree)
            tree->SetFocus();
        return 0;
    }
    ::CreateDirectoryA(folder, nullptr); // a failure shows as the folder not being selected
    // Has to come before the selection, so that the tree can find the new folder.
    RefreshTree();
    SendMessage(BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(folder)));
    if (tree)
        tree->SetFocus();
    return 1;
}

LRESULT CDirDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The handle test comes first because commands from menus carry a null lParam, which would
    // match a button not yet created.
    if (message == WM_COMMAND && createButton.m_hWnd && reinterpret_cast<HWND>(lParam) == createButton.m_hWnd)
        return OnCreateFolder();
    return CWnd::WindowProc(message, wParam, lParam);
}

} // namespace LumicUtilities
