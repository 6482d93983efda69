// The class library's string: 8-bit text in the system code page.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>

// Holds 8-bit text in a std::string behind an interface of int lengths and indexes. Null pointers
// given to the constructors, assignment, appending and the inline operators count as empty text.
// Code that writes through GetBuffer must call ReleaseBuffer before using the string again, so
// that the length matches what was written.
class FW_API CString {
public:
    CString() = default;
    CString(const char* text) : s_(text ? text : "") {}
    // Takes exactly length bytes, zeros included, so text must have that many; zero or negative
    // lengths give an empty string.
    CString(const char* text, int length)
        : s_(text ? std::string(text, length > 0 ? length : 0) : std::string()) {}
    // CString('x', 3) is "xxx"; a repeat of zero or less gives an empty string.
    CString(char c, int repeat = 1) : s_(repeat > 0 ? static_cast<size_t>(repeat) : 0, c) {}
    CString(const std::string& text) : s_(text) {}

    operator const char*() const { return s_.c_str(); }
    // The pointer holds until the string is changed or destroyed. Pass this, not the object, to
    // printf-style functions, which don't apply the conversion operator.
    const char* GetString() const { return s_.c_str(); }
    const std::string& str() const { return s_; }

    // Counts zero bytes inside the text too, while readers of the C pointer stop at the first one.
    int GetLength() const { return static_cast<int>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    void Empty() { s_.clear(); }
    // Indexes run from 0 to GetLength() - 1. Anything else throws std::out_of_range; a negative
    // index becomes a huge size_t and is caught the same way.
    char GetAt(int i) const { return s_.at(static_cast<size_t>(i)); }
    void SetAt(int i, char c) { s_.at(static_cast<size_t>(i)) = c; }
    char operator[](int i) const { return GetAt(i); }

    CString& operator=(const char* text) {
        s_ = text ? text : "";
        return *this;
    }
    CString& operator=(char c) {
        s_.assign(1, c);
        return *this;
    }
    CString& operator+=(const CString& other) {
        s_ += other.s_;
        return *this;
    }
    CString& operator+=(const char* text) {
        s_ += text ? text : "";
        return *this;
    }
    CString& operator+=(char c) {
        s_ += c;
        return *this;
    }
    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
    friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    // A null pointer equals an empty string.
    friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
    friend bool operator!=(const CString& a, const CString& b) { return a.s_ != b.s_; }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    // Orders by byte value, not by language rules, so "Z" comes before "a".
    friend bool operator<(const CString& a, const CString& b) { return a.s_ < b.s_; }

    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;

    // The attribute counts the hidden this as argument 1, hence 2 for the format and 3 for the
    // first value.
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);

    // A writable buffer of at least minLength characters; ReleaseBuffer ends the text at length
    // (at the first zero when length is -1).
    char* GetBuffer(int minLength = 0);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int length = -1);

    CString Left(int count) const;
    CString Right(int count) const;
    CString Mid(int first, int count = -1) const;
    int Find(const char* what, int start = 0) const;
    int Find(char what, int start = 0) const;
    int ReverseFind(char what) const;
    int Replace(const char* from, const char* to);
    int Replace(char from, char to);
    int Remove(char what);
    int Insert(int at, const char* text);
    int Delete(int at, int count = 1);
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(const char* chars);
    CString& TrimLeft(const char* chars);
    CString& TrimRight(const char* chars);
    CString& MakeUpper();
    CString& MakeLower();
    CString Tokenize(const char* separators, int& start) const;
    // Loads a string resource of the current module; false when there is none.
    BOOL LoadString(UINT id);

private:
    std::string s_;
};

typedef CString CStringA;
