// Reading and writing config.cfg for the tool. Writes are atomic: the text
// goes to a temporary file in the same folder, which then replaces the file,
// so a crash or a full disk never leaves half a file behind.
#pragma once
#include <string>

enum class FileRead { Read, Missing, Failed };

// Reads the whole file; Failed (with why) for anything but a readable
// regular file.
FileRead ReadConfigFile(const std::string& path, std::string& text, std::string& error);

// Replaces path with text. When previous is given (the content being
// replaced) it is first kept as path + ".bak".
bool WriteConfigFile(const std::string& path, const std::string& text, const std::string* previous, std::string& error);

std::string BackupPath(const std::string& path);
