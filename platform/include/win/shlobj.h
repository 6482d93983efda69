// The shell subset: its allocator, the desktop folder's name parsing, and the folder browser.
#pragma once

#include "win/kernel.h"
#include "win/user.h"
#include "win/ole.h"

typedef struct _SHITEMID {
    USHORT cb; // size of this item, cb included; a zero cb ends the list
    BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
    SHITEMID mkid;
} ITEMIDLIST, *LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;
typedef LPITEMIDLIST PIDLIST_ABSOLUTE;
typedef LPCITEMIDLIST PCIDLIST_ABSOLUTE;

// The shell's task allocator: item lists the shell hands out are freed through it.
class FW_API IMalloc : public IUnknown {
public:
    virtual void* Alloc(SIZE_T size) = 0;
    virtual void* Realloc(void* block, SIZE_T size) = 0;
    virtual void Free(void* block) = 0;

protected:
    ~IMalloc() = default;
};
typedef IMalloc* LPMALLOC;

// A shell folder (only name parsing: the desktop folder turns a path into an item list).
class FW_API IShellFolder : public IUnknown {
public:
    virtual HRESULT ParseDisplayName(HWND owner, void* bindContext, LPWSTR displayName, ULONG* eaten,
                                     LPITEMIDLIST* itemList, ULONG* attributes) = 0;

protected:
    ~IShellFolder() = default;
};
typedef IShellFolder* LPSHELLFOLDER;

typedef int(CALLBACK* BFFCALLBACK)(HWND window, UINT message, LPARAM param, LPARAM data);

typedef struct _browseinfoA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName; // MAX_PATH bytes: receives the chosen folder's display name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
} BROWSEINFOA, *LPBROWSEINFOA;
typedef BROWSEINFOA BROWSEINFO;
typedef LPBROWSEINFOA LPBROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_RETURNFSANCESTORS 0x0008
#define BIF_EDITBOX 0x0010
#define BIF_NEWDIALOGSTYLE 0x0040

// Browser messages to the callback, and messages the callback sends to the browser.
#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_VALIDATEFAILEDA 3
#define BFFM_SETSTATUSTEXTA (WM_USER + 100)
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONA (WM_USER + 102)
#define BFFM_SETSELECTION BFFM_SETSELECTIONA

// The browser dialog's own controls.
#define FW_BROWSE_TREE_ID 0x3741
#define FW_BROWSE_TITLE_ID 0x3742

extern "C++" {
FW_API HRESULT SHGetMalloc(LPMALLOC* allocator);
FW_API HRESULT SHGetDesktopFolder(LPSHELLFOLDER* folder);
// Runs the folder browser modally (the responder answers it, ModalKind::Folder); null when cancelled.
FW_API LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);
// The file-system path of an item list into a MAX_PATH buffer; FALSE (and an empty text) for an item
// without one or with a path that does not fit.
FW_API BOOL SHGetPathFromIDListA(LPCITEMIDLIST itemList, LPSTR path);
}

#define SHBrowseForFolder SHBrowseForFolderA
#define SHGetPathFromIDList SHGetPathFromIDListA
