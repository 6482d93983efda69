// CString's operations that are more than a line.
#include <afxstr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

// Null compares as an empty string. The comparison ends at the first NUL, so text stored after an
// embedded NUL does not count.
int CString::Compare(const char* other) const {
    return std::strcmp(s_.c_str(), other ? other : "");
}
int CString::CompareNoCase(const char* other) const {
    return strcasecmp(s_.c_str(), other ? other : "");
}

void CString::FormatV(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    // The first pass writes nothing and only measures. It uses up the va_list it is given, hence
    // the copy: args must still be unread for the second pass.
    const int needed = std::vsnprintf(nullptr, 0, format ? format : "", copy);
    va_end(copy);
    if (needed < 0) {
        s_.clear();
        return;
    }
    // One byte more than needed, for the terminator vsnprintf writes: "%d" with 42 needs 2, gets 3
    // and is cut back to 2. s_ changes only after both passes, so an argument may point into this
    // string's own text.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format ? format : "", args);
    out.resize(static_cast<size_t>(needed));
    s_ = std::move(out);
}

void CString::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::AppendFormat(const char* format, ...) {
    CString more;
    va_list args;
    va_start(args, format);
    more.FormatV(format, args);
    va_end(args);
    s_ += more.s_;
}

char* CString::GetBuffer(int minLength) {
    // Grows the text but does not shrink it. The added NULs count towards the length until
    // ReleaseBuffer cuts them off.
    if (minLength > 0 && static_cast<size_t>(minLength) > s_.size())
        s_.resize(static_cast<size_t>(minLength));
    return s_.data();
}

char* CString::GetBufferSetLength(int length) {
    s_.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return s_.data();
}

void CString::ReleaseBuffer(int length) {
    // A negative length means the buffer holds a C string, which ends at its first NUL. A given
    // length is capped at the present size, so it can cut the text but not extend it.
    if (length < 0)
        s_.resize(std::strlen(s_.c_str()));
    else
        s_.resize(std::min(static_cast<size_t>(length), s_.size()));
}

CString CString::Left(int count) const {
    return CString(s_.substr(0, static_cast<size_t>(std::max(0, count))));
}

CString CString::Right(int count) const {
    // The cap keeps the subtraction below from wrapping: Right(9) of "abc" gives n = 3 and so the
    // whole string.
    const size_t n = std::min(s_.size(), static_cast<size_t>(std::max(0, count)));
    return CString(s_.substr(s_.size() - n));
}

CString CString::Mid(int first, int count) const {
    // substr throws when asked to start past the end. Clamped, Mid(9, 2) of "abc" starts at 3 and
    // is empty. A negative count takes the rest of the text.
    const size_t from = std::min(s_.size(), static_cast<size_t>(std::max(0, first)));
    return CString(count < 0 ? s_.substr(from) : s_.substr(from, static_cast<size_t>(count)));
}

int CString::Find(const char* what, int start) const {
    // A start equal to the length is allowed; an empty search text is found there.
    if (!what || start < 0 || static_cast<size_t>(start) > s_.size())
        return -1;
    const size_t at = s_.find(what, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(char what, int start) const {
    if (start < 0 || static_cast<size_t>(start) > s_.size())
        return -1;
    const size_t at = s_.find(what, static_cast<size_t>(start));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(char what) const {
    const size_t at = s_.rfind(what);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(const char* from, const char* to) {
    if (!from || !*from)
        return 0;
    // Copies, because from and to may point into the text being changed.
    const std::string f(from), t(to ? to : "");
    int count = 0;
    // The search resumes behind the inserted text, so "a" to "aa" turns "aba" into "aabaa" with a
    // count of 2 and ends. An empty search text, refused above, would match everywhere.
    for (size_t at = s_.find(f); at != std::string::npos; at = s_.find(f, at + t.size())) {
        s_.replace(at, f.size(), t);
        ++count;
    }
    return count;
}

int CString::Replace(char from, char to) {
    int count = 0;
    for (char& c : s_)
        if (c == from) {
            c = to;
            ++count;
        }
    return count;
}

int CString::Remove(char what) {
    const size_t before = s_.size();
    s_.erase(std::remove(s_.begin(), s_.end(), what), s_.end());
    return static_cast<int>(before - s_.size());
}

int CString::Insert(int at, const char* text) {
    s_.insert(std::min(s_.size(), static_cast<size_t>(std::max(0, at))), text ? text : "");
    return GetLength();
}

int CString::Delete(int at, int count) {
    if (at >= 0 && static_cast<size_t>(at) < s_.size() && count > 0)
        s_.erase(static_cast<size_t>(at), static_cast<size_t>(count));
    return GetLength();
}

CString& CString::TrimLeft(const char* chars) {
    // When the string has nothing but these characters the search gives npos, and erasing npos
    // characters empties it.
    s_.erase(0, s_.find_first_not_of(chars));
    return *this;
}
CString& CString::TrimRight(const char* chars) {
    const size_t last = s_.find_last_not_of(chars);
    s_.erase(last == std::string::npos ? 0 : last + 1);
    return *this;
}
CString& CString::Trim(const char* chars) {
    return TrimLeft(chars).TrimRight(chars);
}
CString& CString::TrimLeft() {
    return TrimLeft(" \t\r\n\v\f");
}
CString& CString::TrimRight() {
    return TrimRight(" \t\r\n\v\f");
}
CString& CString::Trim() {
    return Trim(" \t\r\n\v\f");
}

CString& CString::MakeUpper() {
    // toupper is defined only for unsigned char values and EOF, so bytes from 0x80 up must not
    // reach it as negative chars.
    for (char& c : s_)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return *this;
}

CString& CString::MakeLower() {
    for (char& c : s_)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return *this;
}

CString CString::Tokenize(const char* separators, int& start) const {
    const std::string seps(separators ? separators : "");
    if (start < 0 || static_cast<size_t>(start) >= s_.size()) {
        start = -1;
        return CString();
    }
    size_t from = s_.find_first_not_of(seps, static_cast<size_t>(start));
    if (from == std::string::npos) {
        start = -1;
        return CString();
    }
    size_t to = s_.find_first_of(seps, from);
    if (to == std::string::npos)
        to = s_.size();
    // Steps over the one separator that ended the token. For "a,,b" and ",", start goes 0, 2, 5
    // with tokens "a" and "b"; the third call finds 5 past the end and sets -1, which tells an
    // empty result from a token.
    start = static_cast<int>(to + 1);
    return CString(s_.substr(from, to - from));
}

BOOL CString::LoadString(UINT) {
    // The modules embed no string tables.
    s_.clear();
    return FALSE;
}
