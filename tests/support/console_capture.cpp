#include "tests/support/console_capture.h"

#include "console/console.h"

void ResetConsoleLog() {
    Console::State& s = Console::GetState();
    for (std::string& line : s.log) line.clear();
    for (size_t& code : s.lineColorCode) code = 0;
    s.currentLine = 0;
    s.scrollOffset = 0;
}

std::string ConsoleLog() {
    const Console::State& s = Console::GetState();
    std::string text;
    for (uint32_t i = 0; i < s.currentLine; ++i) text += s.log[i] + "\n";
    return text + s.log[s.currentLine];
}
