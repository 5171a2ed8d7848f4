// A fresh folder of its own under the system's temporary folder, removed
// with the object: every test that writes files writes them here.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class TempDir {
public:
    explicit TempDir(const std::string& label = "test") {
        std::string pattern = (std::filesystem::temp_directory_path() / ("quadscape-" + label + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder itself, or the full path of a file in it.
    std::string Path(const std::string& name = "") const { return name.empty() ? path_ : path_ + "/" + name; }

    template <typename Byte>
    std::string Write(const std::string& name, const std::vector<Byte>& bytes) const {
        const std::string path = Path(name);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return path;
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        return path;
    }
    std::string Write(const std::string& name, const std::string& text) const {
        return Write(name, std::vector<char>(text.begin(), text.end()));
    }

private:
    std::string path_;
};
