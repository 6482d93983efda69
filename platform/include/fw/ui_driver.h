// Drives the headless windows as a person would, and answers their modal dialogs, for tests and the
// host's scripted sessions. Each action pumps the message queue afterwards.
#pragma once

#include "fw/ui.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fw::ui {

class FW_API Driver {
public:
    // Installs itself as the responder; the destructor puts the previous one back.
    Driver();
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // The first descendant of root (depth first) with the id; null when there is none.
    static HWND Item(HWND root, int id);

    // Each action refuses (returns false) on a missing, hidden or disabled window, as a person could not.
    bool Click(HWND window);
    bool Click(HWND root, int id) { return Click(Item(root, id)); }
    // Clicks at a point of the window's client area, with the left or the right button.
    bool ClickAt(HWND window, POINT point, bool right = false);
    // The pointer comes to rest at a point of the window's client area: a window whose tool tips are
    // on shows the tip of the tool under it, and any other tip goes.
    bool Hover(HWND window, POINT point);
    // The text of the tool tip shown now, if one is.
    static std::optional<std::string> ShownToolTip();
    // Selects all of an edit's text and types the new text over it, character by character.
    bool Type(HWND edit, const std::string& text);
    bool Type(HWND root, int id, const std::string& text) { return Type(Item(root, id), text); }
    // Types at the caret without selecting first.
    bool TypeMore(HWND edit, const std::string& text);
    // Picks the item whose text is exactly the given one.
    bool Pick(HWND list, const std::string& itemText);
    bool Pick(HWND root, int id, const std::string& itemText) { return Pick(Item(root, id), itemText); }
    bool PickIndex(HWND list, int index);
    bool SelectTab(HWND tab, int index);
    // A key pressed while the window has the focus: dialogs turn Enter and Escape into their commands.
    // GetKeyState answers the key as held down while its press is handled.
    bool PressKey(HWND focus, int virtualKey);
    bool PressEnter(HWND focus) { return PressKey(focus, VK_RETURN); }
    bool PressEscape(HWND focus) { return PressKey(focus, VK_ESCAPE); }
    // Moves the UI clock on and lets due timers fire.
    void AdvanceTime(DWORD milliseconds);

    // Answers for the next modal requests, used in order.
    using DialogAnswer = std::function<void(Driver& driver, HWND dialog)>;
    void AnswerNextDialog(DialogAnswer answer);
    void AnswerNextMessageBox(int result);
    void AnswerNextFile(const std::string& path, bool accept = true);
    void AnswerNextFolder(const std::string& path, bool accept = true);
    void AnswerNextColor(COLORREF color, bool accept = true);

    size_t UnusedAnswers() const { return answers_.size(); }
    // Modal requests that found no fitting answer (each also said so on standard error).
    int Unanswered() const { return unanswered_; }
    // Texts of the message boxes shown, in order.
    const std::vector<std::string>& MessageBoxes() const { return messageBoxes_; }
    // Template ids of the modal dialogs shown, in order.
    const std::vector<int>& Dialogs() const { return dialogs_; }

    static std::string Tree(HWND root) { return DescribeWindowTree(root); }

private:
    struct Answer {
        ModalKind kind;
        DialogAnswer dialog;
        INT_PTR result = IDOK;
        std::string path;
        COLORREF color = 0;
    };
    INT_PTR Respond(ModalRequest& request);
    static bool Usable(HWND window);

    std::deque<Answer> answers_;
    Responder previous_;
    int unanswered_ = 0;
    std::vector<std::string> messageBoxes_;
    std::vector<int> dialogs_;
};

} // namespace fw::ui
