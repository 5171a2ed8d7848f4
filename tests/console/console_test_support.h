// Shared helpers of the console tests: a fixture that starts every test on
// an empty log and a fresh line, typing through the key path, and a
// scratch working directory for script files.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "console/console.h"
#include "formats/key_codes.h"
#include "tests/support/console_capture.h"
#include "tests/support/temp_dir.h"

// Types text key by key; a newline is the Enter key.
inline void Type(std::string_view keys) {
    for (char c : keys) Console::KeyPressed(c == '\n' ? int(KEY_ENTER) : static_cast<unsigned char>(c));
}

class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override { ResetLine(); }
    void TearDown() override { ResetLine(); }
    static Console::State& S() { return Console::GetState(); }

private:
    static void ResetLine() {
        ResetConsoleLog();
        Console::ClearLine();
        S().autotype = true;
        for (std::string& slot : S().paramValues) slot.clear();
    }
};

// Makes a fresh directory the working directory for the life of the object.
class ScratchDir {
public:
    ScratchDir() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(dir_.Path()); }
    ~ScratchDir() { std::filesystem::current_path(previous_); }
    static void Write(const std::string& name, std::string_view bytes) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

private:
    std::filesystem::path previous_;
    TempDir dir_{"console"};
};
