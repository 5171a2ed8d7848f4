/*
 * Reads the file in 64 KiB chunks until fread returns zero; ferror then tells a failed read from
 * end of file, and bytes read before a failure stay appended.
 */
#include "resources/read_file.h"

#include <cstdio>

bool ReadWholeFile(const char* path, std::string& text) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}
