// The class library's device context wrappers: a context for drawing, a window's client context and
// the context of a paint.
#pragma once

#include "afxwin.h"

class FW_API CDC {
public:
    CDC() = default;
    virtual ~CDC() = default;
    CDC(const CDC&) = delete;
    CDC& operator=(const CDC&) = delete;

    HDC m_hDC = nullptr;
    HDC GetSafeHdc() const { return m_hDC; }
    operator HDC() const { return m_hDC; }
    // A wrapper, kept by the library, that does not own the context.
    static CDC* FromHandle(HDC dc);
    BOOL Attach(HDC dc);
    HDC Detach();

    HGDIOBJ SelectObject(HGDIOBJ object);
    CFont* SelectObject(CFont* font);
    void FillSolidRect(LPCRECT rect, COLORREF color);
    int DrawText(LPCSTR text, int count, LPRECT rect, UINT format);
    int DrawText(const CString& text, LPRECT rect, UINT format);
    COLORREF SetTextColor(COLORREF color);
    int SetBkMode(int mode);
    BOOL GetTextMetrics(LPTEXTMETRICA metrics) const;
    CSize GetTextExtent(LPCSTR text, int count) const;
};

// The client area of a window, released with the wrapper.
class FW_API CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* window);
    ~CClientDC() override;

private:
    HWND m_hWnd;
};

// The context of one WM_PAINT: BeginPaint with the wrapper, EndPaint at its end.
class FW_API CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* window);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};

private:
    HWND m_hWnd;
};
