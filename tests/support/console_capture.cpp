/*
 * Clears the console's log ring and reads it back as one string, joining every line up to the
 * current write line with newlines.
 */
#include "tests/support/console_capture.h"

#include "console/console.h"

void ResetConsoleLog() {
    Console::Log& s = Console::GetLog();
    for (std::string& line : s.lines) line.clear();
    for (size_t& code : s.lineColorCode) code = 0;
    s.currentLine = 0;
    Console::GetState().scrollOffset = 0;
}

std::string ConsoleLog() {
    const Console::Log& s = Console::GetLog();
    std::string text;
    for (uint32_t i = 0; i < s.currentLine; ++i) text += s.lines[i] + "\n";
    return text + s.lines[s.currentLine];
}
