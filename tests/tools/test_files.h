// Shared helpers of the data kit tests: temporary files and running the
// independent readers (ImageMagick, sox) on them.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/support/temp_dir.h"
#include "tools/data/byte_buffer.h"

namespace tools_test {

// Standard output of a shell command (add redirections to the command to
// capture standard error), with its exit status.
inline std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    int result = pclose(pipe);
    if (status) *status = result;
    return output;
}

// ImageMagick's description of an image file: "<width>x<height> <format>".
// The full path avoids another program of the same name on PATH.
inline std::string IdentifyImage(const std::string& path) {
    std::string out = RunCommand("/usr/bin/identify -format '%wx%h %m\\n' '" + path + "' 2>/dev/null");
    return out.substr(0, out.find('\n'));
}

inline Bytes ReadFileBytes(const std::string& path) {
    Bytes bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
}

}  // namespace tools_test
