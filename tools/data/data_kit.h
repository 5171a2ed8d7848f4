// The complete set of generated files the viewer reads from its working
// directory, by file name.
#pragma once

#include <string>
#include <vector>

#include "tools/data/byte_buffer.h"

struct DataFile {
    std::string name;
    Bytes bytes;
};

// The TrueType font the ".glf" fonts are rasterised from (Debian's
// fonts-dejavu-core).
extern const char* const kDataKitFont;

// Builds every file in memory, in a fixed order. Returns false (after a
// message on standard error) if one of them cannot be made.
bool BuildDataKit(const std::string& fontPath, std::vector<DataFile>& files);

// Builds the kit and writes it into the directory, which is created if
// it does not exist yet.
bool WriteDataKit(const std::string& directory);
