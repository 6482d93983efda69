// Folders on POSIX: "\" is taken as "/", names are kept byte for byte, and a folder listing is read
// whole when the search starts, so the caller may change directory or the folder while it walks.
#include "kernel/kernel_object.h"
#include "win/directories.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A null path becomes an empty string, so the functions that convert without checking treat the
// two alike.
std::string NativePath(const char* path) {
    std::string native = path ? path : "";
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}

// ENOENT does not tell a missing file from a missing parent folder; callers for which it means the
// folder turn it into ERROR_PATH_NOT_FOUND themselves. Codes not listed become ERROR_GEN_FAILURE.
DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG:
        return ERROR_INVALID_NAME;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

std::optional<std::string> CurrentDirectory() {
    // With a null buffer getcwd allocates one of the length needed, which is why the result goes
    // to free.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd)
        return std::nullopt;
    std::string result(cwd);
    free(cwd);
    return result;
}

// Lexical: the path need not exist, and links are not followed.
std::optional<std::string> AbsolutePath(const char* relative) {
    std::string path = NativePath(relative);
    // Noted before the current directory is joined on: an empty path turns into cwd + "/" below
    // and must not gain a trailing separator from that.
    const bool trailingSeparator = !path.empty() && path.back() == '/';
    if (path.empty() || path[0] != '/') {
        std::optional<std::string> cwd = CurrentDirectory();
        if (!cwd)
            return std::nullopt;
        path = *cwd + "/" + path;
    }
    // With /home/u as current directory, "..\data\" becomes "/home/u/../data/"; the parts grow to
    // home, u, shrink to home, then gain data, and the result is "/home/data/".
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." at the root has nothing to take away and stays at the root.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    if (result.empty())
        return std::string("/");
    if (trailingSeparator)
        result += "/";
    return result;
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" and "?" with backtracking to the last star; letter case ignored as on the Windows file systems.
bool Glob(const std::string& pattern, const std::string& name) {
    // On a mismatch after a star, the star takes one more character and matching restarts behind
    // it. For "a*b" and "aXbYb", the first b matches too early, Y fails, and the restarts from Y
    // and then from the last b reach the end of both strings.
    size_t p = 0, n = 0, star = std::string::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || LowerAscii(pattern[p]) == LowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over at the end may stand for nothing, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool MatchesPattern(const std::string& pattern, const std::string& name) {
    // A search path that ends in a separator, such as "data\", leaves an empty pattern; it finds
    // nothing.
    if (pattern.empty())
        return false;
    if (Glob(pattern, name))
        return true;
    // "name.*" also matches a name without extension, so "*.*" matches every name.
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        Glob(pattern.substr(0, pattern.size() - 2), name))
        return true;
    // "name." matches only names without a dot.
    return pattern.back() == '.' && name.find('.') == std::string::npos &&
           Glob(pattern.substr(0, pattern.size() - 1), name);
}

// Unix time 0 gives 116444736000000000 ticks, split into high 0x019DB1DE and low 0xD53E8000.
// Seconds before 1970 are negative, but the unsigned sum wraps back to the right value.
FILETIME ToFileTime(const struct timespec& time) {
    // 100-nanosecond intervals since 1601-01-01.
    constexpr uint64_t kEpochDifference = 11644473600ull;
    const uint64_t ticks =
        (static_cast<uint64_t>(time.tv_sec) + kEpochDifference) * 10000000ull + time.tv_nsec / 100;
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

DWORD AttributesOf(const struct stat& status, bool isLink) {
    DWORD attributes = 0;
    if (S_ISDIR(status.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Judged by the owner's write bit alone, whoever the current user is.
    if (!(status.st_mode & S_IWUSR))
        attributes |= FILE_ATTRIBUTE_READONLY;
    if (isLink)
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    // ERROR-free entries with no other attribute report NORMAL, which is never combined with the
    // others.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool DescribeEntry(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& data) {
    // The folder must not be empty, because back() is read; FindFirstFileA passes at least "." or
    // "/".
    const std::string full = (folder.back() == '/' ? folder : folder + "/") + name;
    struct stat link {};
    if (lstat(full.c_str(), &link) != 0)
        return false;
    const bool isLink = S_ISLNK(link.st_mode);
    struct stat target {};
    // A link is described by its target, so a link to a folder counts as a folder. When the target
    // cannot be read, the link's own status is used.
    const struct stat& status = (isLink && stat(full.c_str(), &target) == 0) ? target : link;

    // Clearing first gives folders a size of zero and leaves the name terminated after the copy
    // below.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = AttributesOf(status, isLink);
    data.ftCreationTime = ToFileTime(status.st_ctim);
    data.ftLastAccessTime = ToFileTime(status.st_atim);
    data.ftLastWriteTime = ToFileTime(status.st_mtim);
    if (!S_ISDIR(status.st_mode)) {
        const uint64_t size = static_cast<uint64_t>(status.st_size);
        // A file of 5 GiB is 0x140000000 bytes, so the high half is 1 and the low half 0x40000000.
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    }
    const size_t length = std::min(name.size(), sizeof data.cFileName - 1);
    std::memcpy(data.cFileName, name.data(), length);
    return true;
}

// "." and ".." first, then by name without regard to letter case.
bool ListedBefore(const std::string& a, const std::string& b) {
    auto rank = [](const std::string& name) { return name == "." ? 0 : name == ".." ? 1 : 2; };
    if (rank(a) != rank(b))
        return rank(a) < rank(b);
    const auto lowerLess = [](char x, char y) {
        // Compared as unsigned, so bytes of 0x80 and above sort after ASCII whether or not char is
        // signed.
        return static_cast<unsigned char>(LowerAscii(x)) < static_cast<unsigned char>(LowerAscii(y));
    };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), lowerLess))
        return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), lowerLess))
        return false;
    // Names that differ only in letter case fall back to byte order, "README" before "readme", so
    // the sorted order does not depend on the order readdir gave.
    return a < b;
}

// Holds the finished listing and a position in it; no directory stream stays open behind the
// handle.
class FolderSearch : public fw::KernelObject {
public:
    explicit FolderSearch(std::vector<WIN32_FIND_DATAA> entries) : entries_(std::move(entries)) {}

    bool Next(WIN32_FIND_DATAA& data) {
        // Threads sharing one find handle each take a different entry, since reading and advancing
        // happen under one lock.
        std::lock_guard<std::mutex> guard(mutex_);
        if (next_ >= entries_.size())
            return false;
        data = entries_[next_++];
        return true;
    }

private:
    std::mutex mutex_;
    std::vector<WIN32_FIND_DATAA> entries_;
    size_t next_ = 0;
};

// Lets unique_ptr close the stream on each way out of the search; it is not called for a null
// pointer, so a failed opendir needs no extra check.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

} // namespace

char* _fullpath(char* absPath, const char* relPath, size_t maxLength) {
    std::optional<std::string> path = AbsolutePath(relPath);
    if (!path) {
        errno = ENOENT;
        return nullptr;
    }
    // Without a buffer the result is allocated to fit, maxLength is ignored and the caller must
    // free it.
    if (!absPath) {
        absPath = static_cast<char*>(malloc(path->size() + 1));
        if (!absPath) {
            errno = ENOMEM;
            return nullptr;
        }
    } else if (path->size() + 1 > maxLength) {
        errno = ERANGE;
        return nullptr;
    }
    std::memcpy(absPath, path->c_str(), path->size() + 1);
    return absPath;
}

DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer) {
    std::optional<std::string> cwd = CurrentDirectory();
    if (!cwd) {
        SetLastError(ErrorFromErrno(errno));
        return 0;
    }
    const DWORD length = static_cast<DWORD>(cwd->size());
    // For "/home/u" the length is 7: a buffer of 8 is filled and 7 returned, while a smaller or
    // null one is left alone and 8 returned, the size to ask for with the terminator.
    if (!buffer || bufferLength <= length)
        return length + 1;
    std::memcpy(buffer, cwd->c_str(), cwd->size() + 1);
    return length;
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (chdir(NativePath(path).c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR path, LPSECURITY_ATTRIBUTES) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The process umask narrows 0777 to the permissions the folder really gets.
    if (mkdir(NativePath(path).c_str(), 0777) != 0) {
        // mkdir reports ENOENT when a parent is missing, not the folder to be made.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string native = NativePath(path);
    struct stat link {};
    if (lstat(native.c_str(), &link) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    const bool isLink = S_ISLNK(link.st_mode);
    struct stat target {};
    // A link to a folder carries both the directory and the reparse point attribute.
    return AttributesOf((isLink && stat(native.c_str(), &target) == 0) ? target : link, isLink);
}

HANDLE FindFirstFileA(LPCSTR pattern, LPWIN32_FIND_DATAA data) {
    if (!pattern || !data) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string native = NativePath(pattern);
    // "data\*.txt" splits into folder "data" and pattern "*.txt"; "\*.txt" searches "/", and a
    // bare "*.txt" searches ".". Wildcards count in the last part alone, as the folder goes to
    // opendir unchanged.
    const size_t separator = native.rfind('/');
    const std::string folder = separator == std::string::npos ? std::string(".")
                               : separator == 0               ? std::string("/")
                                                              : native.substr(0, separator);
    const std::string namePattern = separator == std::string::npos ? native : native.substr(separator + 1);

    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir.get())) {
        std::string name(entry->d_name);
        if (MatchesPattern(namePattern, name))
            names.push_back(std::move(name));
    }
    dir.reset();
    std::sort(names.begin(), names.end(), ListedBefore);

    std::vector<WIN32_FIND_DATAA> entries;
    entries.reserve(names.size());
    for (const std::string& name : names) {
        WIN32_FIND_DATAA entry;
        // An entry deleted since readdir named it fails here and is left out.
        if (DescribeEntry(folder, name, entry))
            entries.push_back(entry);
    }
    if (entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    auto search = std::make_shared<FolderSearch>(std::move(entries));
    // The list is not empty here, so this fills data, and the first FindNextFileA goes on with the
    // second entry.
    search->Next(*data);
    return fw::InsertKernelObject(std::move(search));
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
    // The shared reference keeps the search alive for this call even if another thread closes the
    // handle meanwhile.
    std::shared_ptr<FolderSearch> search = fw::FindKernel<FolderSearch>(find);
    if (!search || !data) {
        SetLastError(search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!search->Next(*data)) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    return TRUE;
}

BOOL FindClose(HANDLE find) {
    // Only a folder search: any other kernel handle stays open.
    if (!fw::FindKernel<FolderSearch>(find) || !fw::RemoveKernelObject(find)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
