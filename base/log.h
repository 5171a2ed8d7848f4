// The log every subsystem reports into: a ring of lines that the console
// shows, mirrored byte for byte to standard error when QUADSCAPE_ECHO_LOG is
// 1. It sits below every subsystem so that any of them may report.
#pragma once
#include <cstddef>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace Console {

constexpr int kLogLines = 200;

struct Log {
    std::string lines[kLogLines];
    // 1 + where the last colour code of a complete log line begins, 0 when
    // it has none: the colour the line passes on to the rows below it, even
    // when the code lies beyond the visible part.
    size_t lineColorCode[kLogLines] = {};
    uint32_t currentLine = 0;
};

Log& GetLog();  // the one log, built on first use

void Print(const char* text);
// Formats a message into a buffer of bufferSize bytes and prints it: a longer
// text is cut to bufferSize - 1 characters, as the message's own buffer cuts
// it. kUncut prints the whole text.
void Printf(size_t bufferSize, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Printf whose cut text keeps its final newline, so the next message still
// starts a log line of its own.
void PrintfLine(size_t bufferSize, const char* format, ...) __attribute__((format(printf, 2, 3)));
// PrintfLine that also writes the same text to a stream of the program's own
// (the flight recorder's lines go to standard output as well).
void PrintfLineAlsoTo(std::FILE* copy, size_t bufferSize, const char* format, va_list args);
constexpr size_t kUncut = SIZE_MAX;

// Where the last complete colour code ("^" and six hexadecimal digits) of
// the text begins; npos when it has none.
size_t LastColorCode(std::string_view text);

}  // namespace Console
