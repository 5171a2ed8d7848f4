// Reading a whole file the viewer takes by name (configuration, fonts,
// programs) into memory at once.
#pragma once
#include <string>

// Appends every byte of the file at path to text, however long; false when
// the file cannot be opened or a read fails.
bool ReadWholeFile(const char* path, std::string& text);
