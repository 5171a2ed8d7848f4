/*
 * Writes the bytes to a unique temporary file beside path, optionally syncs it, closes it and
 * renames it over path. Any failure after creation unlinks the temporary and returns Write.
 */
#include "base/write_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        // Interrupted writes are retried, and a zero-byte write counts as failure so the loop
        // cannot spin.
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += size_t(wrote);
    }
    return true;
}

}  // namespace

WriteStep WriteFileAtomically(const std::string& path, std::string_view bytes, int& errorNumber, bool sync) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        errorNumber = errno;
        return WriteStep::Create;
    }
    const bool written = fchmod(fd, 0644) == 0 && WriteAll(fd, bytes) && (!sync || fsync(fd) == 0);
    // errno is saved before close can change it, so a failed fchmod, write or fsync keeps its own
    // code.
    errorNumber = errno;
    const bool closed = close(fd) == 0;
    if (written && !closed) errorNumber = errno;
    if (!written || !closed || rename(temporary.c_str(), path.c_str()) != 0) {
        if (written && closed) errorNumber = errno;
        unlink(temporary.c_str());
        return WriteStep::Write;
    }
    return WriteStep::Done;
}
