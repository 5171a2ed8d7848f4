// Reading a whole file the viewer takes by name (configuration, fonts,
// programs) into memory at once.
#pragma once
#include <cstdio>
#include <string>

// Appends every byte of the file at path to text, however long; false when
// the file cannot be opened or a read fails.
bool ReadWholeFile(const char* path, std::string& text);

// Appends what is left of an open file to text; false when a read fails.
bool ReadRest(std::FILE* file, std::string& text);

// Opens a file for reading only when it is a regular file: a folder reads
// nothing, and a pipe or a device (/dev/zero) may never end. Opening does
// not wait on them. Null when the file cannot be opened or is no regular
// file; notRegular tells the second case. size receives the file's length.
std::FILE* OpenRegularFile(const char* path, const char* mode, bool& notRegular, long long& size);
