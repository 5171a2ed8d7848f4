// Reading and writing config.cfg for the tool. Writes are atomic: the text
// goes to a temporary file in the same folder, which then replaces the file,
// so a crash or a full disk never leaves half a file behind.
#pragma once
#include <string>

#include "tools/config/config_check.h"

enum class FileRead { Read, Missing, Failed };

// Reads the whole file; Failed (with why) for anything but a readable
// regular file.
FileRead ReadConfigFile(const std::string& path, std::string& text, std::string& error);

// A config.cfg as both faces of the tool open it: read and checked, or the
// shipped defaults when it is missing or cannot be read.
struct LoadedConfig {
    FileRead read = FileRead::Missing;
    std::string text;     // the file as read
    CheckResult checked;  // what the viewer would read, with the file's problems
    std::string error;    // why it could not be read
};
LoadedConfig LoadConfigFile(const std::string& path);

// Replaces path with text. When previous is given (the content being
// replaced) it is first kept as path + ".bak".
bool WriteConfigFile(const std::string& path, const std::string& text, const std::string* previous, std::string& error);

std::string BackupPath(const std::string& path);
