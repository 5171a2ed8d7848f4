/*
 * Keeps the one console state, builds the command registry and turns a finished input line into a
 * command call. AddCommand appends each command to a name-sorted list, which ListCommands prints,
 * and walks a character tree, creating one node per prefix and marking the last node with the
 * command. The input code moves currentNode down that tree as keys arrive. Execute closes the
 * value still being typed, echoes the line, runs the command at currentNode only if its parameters
 * are complete, then resets the line and the scroll offset.
 */
#include "console/console.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Console {

// Built by the first command that registers, so it outlives every command.
State& GetState() {
    static State state;
    return state;
}

void AddCommand(Command* command) {
    State& s = GetState();
    s.commandList.push_back(command);
    Node* node = &s.nameTree;
    for (char c : command->name) {
        std::unique_ptr<Node>& child = node->children[c];
        if (child == nullptr) {
            child = std::make_unique<Node>();
            child->parent = node;
        }
        node = child.get();
    }
    // A second command with the same name takes over this node, so only the later one runs, while
    // commandList keeps both and ListCommands prints both.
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
    // A value typed as a lone "." is stored as "0.0" before the line moves on.
    if (s.paramIndex >= 0 && s.paramValues[s.paramIndex] == ".") s.paramValues[s.paramIndex] = "0.0";
    // The index stops at kParamSlots - 1 (9), so further calls clear and reuse the last slot
    // instead of writing past the array.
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
    // For a command with two parameters, both values must have been closed by NextParameter,
    // leaving paramIndex at 2; a command with no parameters runs whatever was typed after its
    // name.
    if (paramCount > 0 && s.paramIndex < paramCount) {
        Print("Incomplete parameters\n");
        return;
    }
    command->Execute(s.paramValues);
}

void Execute() {
    State& s = GetState();
    // A value still being typed is closed as if a space had followed, so that the completeness
    // check counts it.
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
    // Once strtol has parsed the text, the clamp narrows it to int, so "99999999999" becomes
    // INT_MAX instead of wrapping.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

float ParamFloat(const std::string& text) { return std::strtof(text.c_str(), nullptr); }

// Only the exact text "1" is true; an empty or "0" value is false.
bool ParamBool(const std::string& text) { return text == "1"; }

}  // namespace Console
