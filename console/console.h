// The console: the log ring every subsystem prints into (base/log.h), the registry of
// self-registering commands with its name tree, the key-by-key input line,
// scripts, and the panel drawn over the picture.
//
// The registry must be usable from the first static constructor, whatever
// the order in which translation units are initialised: its state is reached
// through function-local statics.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/log.h"

namespace Console {

enum ParamType { PARAM_INT = 0, PARAM_FLOAT = 1, PARAM_BOOL = 2, PARAM_STRING = 3 };

struct Param {
    std::string name;
    int type;
};

constexpr int kParamSlots = 10;
constexpr int kVisibleLines = 45;
constexpr int kMaxScriptDepth = 16;        // scripts running scripts, self-runs included
constexpr long kMaxScriptBytes = 1 << 20;  // a script is stopped after this many bytes

// Base of every console command; each concrete command has one static
// instance whose constructor fills name and params and calls AddCommand.
class Command {
public:
    std::string name;
    std::vector<Param> params;
    virtual void Execute(const std::string* paramValues) = 0;
    virtual ~Command() = default;
};

// One node per prefix of a registered name; each node owns its children.
struct Node {
    Node* parent = nullptr;
    std::map<char, std::unique_ptr<Node>> children;
    Command* command = nullptr;
};

struct State {
    uint32_t scrollOffset = 0;
    std::vector<Command*> commandList;
    Node nameTree;
    std::string typedName;
    Node* currentNode = &nameTree;
    std::string paramValues[kParamSlots];
    int paramIndex = -1;
    std::string prompt = ":>";
    bool autotype = true;
    bool consoleOpen = true;
    uint32_t backgroundTexture = 0;
    int scriptDepth = 0;  // scripts running now, each inside the one before
};

State& GetState();  // the one console, built on first use

// Core (printing lives in base/log.h)
void AddCommand(Command* command);
void Execute();
void NextParameter();
void ListCommands();
void ClearLine();
// Fills a command's name and parameters and registers it; for the
// constructors of the command objects.
void RegisterCommand(Command* command, const char* name, std::vector<Param> params);

// Input line and scripts
bool KeyPressed(int key);
void Complete();
void RunScript(const char* path);

// Display
void Init();  // loads the background
// Tries the background again, printing its error lines again, only when
// Init could not load it.
void RetryMissingBackground();
// Draws the panel over everything the overlay's batch collected before it.
void Draw();

// Parameter conversions used by the commands.
int ParamInt(const std::string& text);
float ParamFloat(const std::string& text);
bool ParamBool(const std::string& text);

}  // namespace Console
