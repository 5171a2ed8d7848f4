// The input line: every key is checked against the name tree and the
// parameter types the moment it arrives; scripts are typed the same way.

#include <cstdio>

#include "console/console.h"
#include "formats/key_codes.h"
#include "base/read_file.h"

namespace Console {

namespace {

Command* LineCommand(const State& s) { return s.currentNode->command; }

void BeginParameters(State& s) {
    s.paramIndex = 0;
    s.paramValues[0].clear();
}

void Blank(State& s) {
    if (s.paramIndex < 0) {
        if (LineCommand(s) != nullptr)
            BeginParameters(s);
        else if (!s.autotype)
            Complete();
        return;
    }
    if (!s.paramValues[s.paramIndex].empty()) NextParameter();
}

void Backspace(State& s) {
    if (s.paramIndex >= 0) {
        std::string& slot = s.paramValues[s.paramIndex];
        if (!slot.empty())
            slot.pop_back();
        else
            --s.paramIndex;
        return;
    }
    // With autotype, go back to the last point where names branch, as
    // completion would carry a single continuation forward again.
    while (s.currentNode->parent != nullptr) {
        s.currentNode = s.currentNode->parent;
        s.typedName.pop_back();
        const bool oneWay = s.currentNode->parent != nullptr && s.currentNode->children.size() == 1;
        if (!s.autotype || !oneWay) break;
    }
}

// Keypad digits and upper-case letters become the characters the names
// and values are made of; 64 ("@") maps to 96, which the filter refuses.
int MapKey(int key) {
    if (key >= KEY_KP_0 && key <= KEY_KP_9) return key - KEY_KP_0 + '0';
    if (key >= '@' && key <= KEY_Z) return key + ('a' - 'A');
    return key;
}

bool AcceptedCharacter(int c) { return (c >= 'a' && c <= 'z') || (c >= ',' && c <= '9'); }

void TypeNameCharacter(State& s, char c) {
    auto child = s.currentNode->children.find(c);
    if (child == s.currentNode->children.end()) return;
    s.typedName.push_back(c);
    s.currentNode = child->second.get();
    if (s.autotype) Complete();
}

void TypeValueCharacter(State& s, char c) {
    const Command* command = LineCommand(s);
    if (command == nullptr || s.paramIndex >= static_cast<int>(command->params.size())) return;
    std::string& slot = s.paramValues[s.paramIndex];
    const bool digit = c >= '0' && c <= '9';
    switch (command->params[s.paramIndex].type) {
        case PARAM_INT:
            if (digit) slot.push_back(c);
            break;
        case PARAM_FLOAT:
            if (digit || (c == '.' && slot.find('.') == std::string::npos)) slot.push_back(c);
            break;
        case PARAM_BOOL:
            if (c == '0' || c == '1') {
                slot.push_back(c);
                NextParameter();
            }
            break;
        case PARAM_STRING: slot.push_back(c); break;
        default: break;
    }
}

bool TypeCharacter(State& s, int key) {
    const int c = MapKey(key);
    if (!AcceptedCharacter(c)) return false;
    if (s.paramIndex < 0)
        TypeNameCharacter(s, static_cast<char>(c));
    else
        TypeValueCharacter(s, static_cast<char>(c));
    return true;
}

}  // namespace

bool KeyPressed(int key) {
    State& s = GetState();
    switch (key) {
        case KEY_SPACE: Blank(s); return true;
        case KEY_ENTER: Execute(); return true;
        case KEY_BACKSPACE: Backspace(s); return true;
        case KEY_PAGE_UP:
            if (s.scrollOffset + kVisibleLines < kLogLines - 1) ++s.scrollOffset;
            return true;
        case KEY_PAGE_DOWN:
            if (s.scrollOffset > 0) --s.scrollOffset;
            return true;
        default: return TypeCharacter(s, key);
    }
}

void Complete() {
    State& s = GetState();
    while (s.currentNode->children.size() == 1 && s.currentNode->command == nullptr) {
        const auto& only = *s.currentNode->children.begin();
        s.typedName.push_back(only.first);
        s.currentNode = only.second.get();
    }
    if (s.currentNode->children.empty() && s.currentNode->command != nullptr) BeginParameters(s);
}

namespace {

// Feeds the file to the console; false when it was stopped at the size limit.
bool FeedScript(std::FILE* file) {
    bool lineStart = true, comment = false;
    for (long fed = 1;; ++fed) {
        const int c = std::fgetc(file);
        if (c == EOF) return true;
        if (fed > kMaxScriptBytes) return false;
        if (comment) {
            comment = c != '\n';  // the comment's newline runs no line
        } else if (lineStart && c == '#') {
            comment = true;
        } else if (c == '\n') {
            KeyPressed(KEY_ENTER);
            lineStart = true;
        } else {
            // Bytes above 127 arrive negative, so the filter refuses them.
            KeyPressed(static_cast<signed char>(c));
            lineStart = false;
        }
    }
}

}  // namespace

void RunScript(const char* path) {
    State& s = GetState();
    if (s.scriptDepth >= kMaxScriptDepth) {
        // A script that runs itself would otherwise nest until the stack is gone.
        Printf(150, "ERROR: Scripts nested deeper than %d, %s not run\n", kMaxScriptDepth, path);
        return;
    }
    bool notRegular = false;
    long long size = 0;
    std::FILE* file = OpenRegularFile(path, "r", notRegular, size);
    if (file == nullptr) {
        Printf(50, "Scriptfile %s not found!\n", path);
        return;
    }
    const bool autotype = s.autotype;
    s.autotype = false;
    ClearLine();
    ++s.scriptDepth;
    if (!FeedScript(file)) {
        // The line cut in two is not left half typed.
        ClearLine();
        PrintfLine(150, "ERROR: Script %s is longer than %ld bytes, stopped there\n", path, kMaxScriptBytes);
    }
    --s.scriptDepth;
    s.autotype = autotype;
    std::fclose(file);
}

}  // namespace Console
