// The common file and colour dialogs, answered by the responder.
#include "fw/ui.h"
#include "ui/window.h"
#include "win/commdlg.h"
#include "win/kernel.h"

#include <cstring>

namespace {

// Turns the Windows file and colour dialog calls into a modal request whose answer comes from
// fw::ui::AskModal. Each dialog call fills a request from the caller's structure, asks, and copies
// the answer back only on IDOK. The error code is kept per thread and reset as a dialog call
// begins, so CommDlgExtendedError describes the latest dialog call on the same thread.
thread_local DWORD tLastError = 0;

BOOL FileDialog(LPOPENFILENAMEA dialog, fw::ui::ModalKind kind) {
    tLastError = 0;
    if (!dialog || !dialog->lpstrFile || dialog->nMaxFile == 0) {
        tLastError = CDERR_GENERALCODES + 2; // CDERR_INITIALIZATION
        return FALSE;
    }
    fw::ui::ModalRequest request;
    request.kind = kind;
    request.window = dialog->hwndOwner;
    request.text = dialog->lpstrTitle ? dialog->lpstrTitle : "";
    request.path = dialog->lpstrFile;
    // Cancelling leaves tLastError at 0, which is how a caller tells a cancel from a failure.
    if (fw::ui::AskModal(request, kind == fw::ui::ModalKind::FileSave ? "save-file dialog"
                                                                      : "open-file dialog") != IDOK)
        return FALSE;
    // The extra one is the terminating null: a path of 260 characters needs nMaxFile of at least
    // 261.
    if (request.path.size() + 1 > dialog->nMaxFile) {
        tLastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::memcpy(dialog->lpstrFile, request.path.c_str(), request.path.size() + 1);
    const size_t slash = request.path.find_last_of("/\\");
    // For "saves/one.dat" the slash is at 5, so the name starts at 6 and the extension at 10.
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = request.path.find('.', name);
    dialog->nFileOffset = static_cast<WORD>(name);
    dialog->nFileExtension = static_cast<WORD>(dot == std::string::npos ? request.path.size() : dot + 1);
    if (dialog->lpstrFileTitle && dialog->nMaxFileTitle)
        fw::ui::CopyOut(request.path.substr(name), dialog->lpstrFileTitle,
                        static_cast<int>(dialog->nMaxFileTitle));
    return TRUE;
}

} // namespace

BOOL GetOpenFileNameA(LPOPENFILENAMEA dialog) {
    return FileDialog(dialog, fw::ui::ModalKind::FileOpen);
}
BOOL GetSaveFileNameA(LPOPENFILENAMEA dialog) {
    return FileDialog(dialog, fw::ui::ModalKind::FileSave);
}

BOOL ChooseColorA(LPCHOOSECOLORA dialog) {
    tLastError = 0;
    if (!dialog) {
        tLastError = CDERR_GENERALCODES + 2;
        return FALSE;
    }
    fw::ui::ModalRequest request;
    request.kind = fw::ui::ModalKind::Color;
    request.window = dialog->hwndOwner;
    // Without CC_RGBINIT the caller's rgbResult may be unset, so it is not read.
    request.color = (dialog->Flags & CC_RGBINIT) ? dialog->rgbResult : 0;
    if (fw::ui::AskModal(request, "colour dialog") != IDOK)
        return FALSE;
    dialog->rgbResult = request.color;
    return TRUE;
}

DWORD CommDlgExtendedError() {
    return tLastError;
}
