#include "tools/config/config_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/config/config_check.h"

namespace {

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += size_t(wrote);
    }
    return true;
}

bool WriteAtomically(const std::string& path, const std::string& text, std::string& error) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot create a file beside " + path + ": " + strerror(errno);
        return false;
    }
    const bool written = fchmod(fd, 0644) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    const int savedErrno = errno;
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + strerror(written ? errno : savedErrno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string BackupPath(const std::string& path) { return path + ".bak"; }

FileRead ReadConfigFile(const std::string& path, std::string& text, std::string& error) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return FileRead::Missing;
        error = "cannot read " + path + ": " + strerror(errno);
        return FileRead::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        error = path + " is not a regular file";
        return FileRead::Failed;
    }
    if (size_t(info.st_size) > kMaxConfigBytes) {  // refused unread, however large
        error = path + " " + SizeProblem(size_t(info.st_size));
        return FileRead::Failed;
    }
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        error = "cannot read " + path + ": " + strerror(errno);
        return FileRead::Failed;
    }
    text.clear();
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        error = "cannot read " + path;
        return FileRead::Failed;
    }
    return FileRead::Read;
}

bool WriteConfigFile(const std::string& path, const std::string& text, const std::string* previous,
                     std::string& error) {
    if (previous && !WriteAtomically(BackupPath(path), *previous, error)) return false;
    return WriteAtomically(path, text, error);
}
