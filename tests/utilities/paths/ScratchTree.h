// A scratch folder made current for the test, with helpers to lay out files and folders.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace pathtest {

class ScratchTree {
public:
    ScratchTree() {
        char pattern[] = "/tmp/fw-paths-XXXXXX";
        root_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
    }
    ~ScratchTree() {
        std::filesystem::current_path(previous_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    void File(const std::string& relative, const std::string& text = "x") const {
        const std::filesystem::path file = root_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void Folder(const std::string& relative) const { std::filesystem::create_directories(root_ / relative); }
    // The folder's absolute path, with "/" and a part added when given.
    std::string Path(const std::string& relative = "") const {
        return relative.empty() ? root_.string() : (root_ / relative).string();
    }

private:
    std::filesystem::path root_;
    std::filesystem::path previous_;
};

inline std::string Cwd() {
    return std::filesystem::current_path().string();
}

} // namespace pathtest
