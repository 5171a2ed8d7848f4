/*
 * Reads and writes config.cfg on disk. LoadConfigFile reads and checks the file, refusing
 * non-regular and oversized files, and falls back to the shipped defaults when nothing was read.
 * WriteConfigFile first saves the previous text as the backup and then replaces the file, each
 * through an atomic write.
 */
#include "tools/config/config_io.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/read_file.h"
#include "tools/config/config_check.h"
#include "tools/config/shipped_config.h"
#include "tools/data/byte_buffer.h"

namespace {

bool WriteAtomically(const std::string& path, const std::string& text, std::string& error) {
    int errorNumber = 0;
    // Each failing step gets its own message with the system's error text.
    switch (WriteFileAtomically(path, text, errorNumber)) {
        case WriteStep::Done: return true;
        case WriteStep::Create: error = "cannot create a file beside " + path + ": " + strerror(errorNumber); break;
        case WriteStep::Write: error = "cannot write " + path + ": " + strerror(errorNumber); break;
    }
    return false;
}

}  // namespace

std::string BackupPath(const std::string& path) { return path + ".bak"; }

FileRead ReadConfigFile(const std::string& path, std::string& text, std::string& error) {
    bool notRegular = false;
    long long size = 0;
    FILE* file = OpenRegularFile(path.c_str(), "rb", notRegular, size);
    if (!file) {
        if (notRegular) {
            error = path + " is not a regular file";
            return FileRead::Failed;
        }
        // A missing file is its own result rather than an error, and error is left untouched.
        if (errno == ENOENT) return FileRead::Missing;
        error = "cannot read " + path + ": " + strerror(errno);
        return FileRead::Failed;
    }
    // The size reported on opening is checked before any byte is read, so an oversized file is
    // never loaded.
    if (size_t(size) > kMaxConfigBytes) {  // refused unread, however large
        fclose(file);
        error = path + " " + SizeProblem(size_t(size));
        return FileRead::Failed;
    }
    text.clear();
    const bool read = ReadRest(file, text);
    fclose(file);
    if (!read) {
        error = "cannot read " + path;
        return FileRead::Failed;
    }
    return FileRead::Read;
}

LoadedConfig LoadConfigFile(const std::string& path) {
    LoadedConfig loaded;
    loaded.read = ReadConfigFile(path, loaded.text, loaded.error);
    if (loaded.read == FileRead::Read)
        loaded.checked = CheckConfigText(loaded.text);
    else
        loaded.checked.model = ShippedDefaults();
    return loaded;
}

bool WriteConfigFile(const std::string& path, const std::string& text, const std::string* previous,
                     std::string& error) {
    // The backup is written first. If that fails, the file itself is left as it was.
    if (previous && !WriteAtomically(BackupPath(path), *previous, error)) return false;
    return WriteAtomically(path, text, error);
}
