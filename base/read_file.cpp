/*
 * ReadWholeFile opens a path and hands the stream to ReadRest; OpenRegularFile checks the opened
 * descriptor with fstat before wrapping it in a stream.
 */
#include "base/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

bool ReadRest(std::FILE* file, std::string& text) {
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    return std::ferror(file) == 0;
}

bool ReadWholeFile(const char* path, std::string& text) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    const bool read = ReadRest(file, text);
    std::fclose(file);
    return read;
}

std::FILE* OpenRegularFile(const char* path, const char* mode, bool& notRegular, long long& size) {
    notRegular = false;
    size = 0;
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    // Testing the opened descriptor checks the very file that will be read; O_NONBLOCK keeps the
    // open of a FIFO from waiting for a writer.
    notRegular = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
    size = notRegular ? 0 : static_cast<long long>(info.st_size);
    std::FILE* file = notRegular ? nullptr : fdopen(fd, mode);
    // The descriptor is closed here on failure; on success, closing the returned stream closes it.
    if (!file) close(fd);
    return file;
}
