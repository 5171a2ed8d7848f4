#include "console/console.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/font.h"

namespace Console {

// Never destroyed: static destructors that print at exit still find it.
State& GetState() {
    static State& state = *new State;
    return state;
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

static void NewLine(State& s) {
    s.lineColorCode[s.currentLine] = Font::LastColorCode(s.log[s.currentLine]) + 1;  // npos + 1 is 0
    s.currentLine = (s.currentLine + 1) % kLogLines;
    s.log[s.currentLine].clear();
    s.lineColorCode[s.currentLine] = 0;
}

void Print(const char* text) {
    if (text == nullptr) return;
    State& s = GetState();
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == '\n')
            NewLine(s);
        else
            s.log[s.currentLine].push_back(*c);
    }
    if (EchoLogEnabled()) std::fwrite(text, 1, std::strlen(text), stderr);
}

// The largest message buffer of any caller; only uncut texts longer than it
// are formatted on the heap.
static constexpr size_t kStackText = 300;

static void PrintFormatted(size_t bufferSize, bool keepNewline, const char* format, va_list args) {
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
}

void Printf(size_t bufferSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintFormatted(bufferSize, false, format, args);
    va_end(args);
}

void PrintfLine(size_t bufferSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    PrintFormatted(bufferSize, true, format, args);
    va_end(args);
}

void AddCommand(Command* command) {
    State& s = GetState();
    s.commandList.push_back(command);
    Node* node = &s.nameTree;
    for (char c : command->name) {
        Node*& child = node->children[c];
        if (child == nullptr) {
            child = new Node;  // the tree lives as long as the program
            child->parent = node;
        }
        node = child;
    }
    node->command = command;
    // std::string compares bytes as unsigned values, shorter prefix first;
    // a stable sort keeps same-named commands in registration order.
    std::stable_sort(s.commandList.begin(), s.commandList.end(),
                     [](const Command* a, const Command* b) { return a->name < b->name; });
}

void RegisterCommand(Command* command, const char* name, std::vector<Param> params) {
    command->name = name;
    command->params = std::move(params);
    AddCommand(command);
}

void ClearLine() {
    State& s = GetState();
    s.typedName.clear();
    s.currentNode = &s.nameTree;
    s.paramIndex = -1;
}

void NextParameter() {
    State& s = GetState();
    if (s.paramIndex >= 0 && s.paramValues[s.paramIndex] == ".") s.paramValues[s.paramIndex] = "0.0";
    s.paramIndex = std::min(s.paramIndex + 1, kParamSlots - 1);
    s.paramValues[s.paramIndex].clear();
}

static void EchoLine(const State& s) {
    std::string echo = " : " + s.typedName;
    for (int i = 0; i <= s.paramIndex; ++i) echo += " " + s.paramValues[i];
    echo += "\n";
    Print(echo.c_str());
}

static void RunTypedCommand(const State& s) {
    Command* command = s.currentNode->command;
    if (command == nullptr) {
        Print("Unknown command\n");
        return;
    }
    const int paramCount = static_cast<int>(command->params.size());
    if (paramCount > 0 && s.paramIndex < paramCount) {
        Print("Incomplete parameters\n");
        return;
    }
    command->Execute(s.paramValues);
}

void Execute() {
    State& s = GetState();
    if (s.paramIndex >= 0 && !s.paramValues[s.paramIndex].empty()) NextParameter();
    EchoLine(s);
    RunTypedCommand(s);
    Print("\n");
    ClearLine();
    s.scrollOffset = 0;
}

void ListCommands() {
    Print("\nAvailable Console Commands:\n");
    for (const Command* command : GetState().commandList) {
        std::string line = command->name;
        for (const Param& param : command->params) line += " <" + param.name + ">";
        line += "\n";
        Print(line.c_str());
    }
    Print("\n");
}

int ParamInt(const std::string& text) {
    // Typed values hold digits only, but a script can type any number of them.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

float ParamFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

bool ParamBool(const std::string& text) { return text == "1"; }

}  // namespace Console
