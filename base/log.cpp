#include "base/log.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Console {

// Never destroyed: static destructors that print at exit still find it.
Log& GetLog() {
    static Log& log = *new Log;
    return log;
}

size_t LastColorCode(std::string_view text) {
    size_t last = std::string_view::npos;
    for (size_t i = text.find('^'); i != std::string_view::npos && text.size() - i - 1 >= 6; i = text.find('^', i + 7))
        last = i;
    return last;
}

// The log mirror is decided once: scripts and end-to-end tests set the
// variable before the program starts.
static bool EchoLogEnabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("QUADSCAPE_ECHO_LOG");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

static void NewLine(Log& s) {
    s.lineColorCode[s.currentLine] = LastColorCode(s.lines[s.currentLine]) + 1;  // npos + 1 is 0
    s.currentLine = (s.currentLine + 1) % kLogLines;
    s.lines[s.currentLine].clear();
    s.lineColorCode[s.currentLine] = 0;
}

void Print(const char* text) {
    if (text == nullptr) return;
    Log& s = GetLog();
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n')
            NewLine(s);
        else
            s.lines[s.currentLine].push_back(*c);
    }
    if (EchoLogEnabled()) std::fwrite(text, 1, std::strlen(text), stderr);
}

// The largest message buffer of any caller; only uncut texts longer than it
// are formatted on the heap.
static constexpr size_t kStackText = 300;

static void PrintFormatted(size_t bufferSize, bool keepNewline, std::FILE* copy, const char* format, va_list args) {
    assert(bufferSize > 1);
    va_list again;
    va_copy(again, args);
    char stackText[kStackText];
    const int length = std::vsnprintf(stackText, std::min(bufferSize, kStackText), format, args);
    if (length < 0) stackText[0] = '\0';  // a format the C library refuses prints nothing
    const size_t kept = std::min(bufferSize, static_cast<size_t>(std::max(length, 0)) + 1);
    std::string heapText;
    char* text = stackText;
    if (kept > kStackText) {
        heapText.resize(kept - 1);
        std::vsnprintf(heapText.data(), kept, format, again);
        text = heapText.data();
    }
    va_end(again);
    if (keepNewline && kept < static_cast<size_t>(length) + 1) text[kept - 2] = '\n';
    Print(text);
    if (copy != nullptr) {
        std::fputs(text, copy);
        std::fflush(copy);
    }
}

void Printf(size_t bufferSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintFormatted(bufferSize, false, nullptr, format, args);
    va_end(args);
}

void PrintfLine(size_t bufferSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintFormatted(bufferSize, true, nullptr, format, args);
    va_end(args);
}

void PrintfLineAlsoTo(std::FILE* copy, size_t bufferSize, const char* format, va_list args) {
    PrintFormatted(bufferSize, true, copy, format, args);
}

}  // namespace Console
