#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/input.h"
#include "app/shell.h"
#include "app/test_object.h"
#include "console/console.h"
#include "particles/particles.h"
#include "terrain/terrain.h"

namespace Fuzz {

namespace {

Camera startCamera;

// A command whose integer values at some slots are checked against a cap
// before the real command runs.
class CappedCommand : public Console::Command {
public:
    CappedCommand(Console::Command* inner, std::vector<std::pair<int, int>> caps)
        : inner_(inner), caps_(std::move(caps)) {
        name = inner->name;
        params = inner->params;
    }
    void Execute(const std::string* values) override {
        for (const auto& [slot, cap] : caps_)
            if (Console::ParamInt(values[slot]) > cap) {
                Console::Print("fuzz: value above the fuzzing cap, command skipped\n");
                return;
            }
        inner_->Execute(values);
    }

private:
    Console::Command* inner_;
    std::vector<std::pair<int, int>> caps_;
};

Console::Node* FindNode(const std::string& name) {
    Console::Node* node = &Console::GetState().nameTree;
    for (char c : name) {
        const auto child = node->children.find(c);
        if (child == node->children.end()) return nullptr;
        node = child->second;
    }
    return node;
}

void Cap(const char* name, std::vector<std::pair<int, int>> caps) {
    Console::Node* node = FindNode(name);
    if (node == nullptr || node->command == nullptr) {
        std::fprintf(stderr, "fuzz: no command %s to cap\n", name);
        std::exit(1);
    }
    node->command = new CappedCommand(node->command, std::move(caps));  // lives as long as the tree
}

}  // namespace

void WriteInput(const char* path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::perror(path);
        std::exit(1);
    }
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

void StartViewer() {
    CapCostlyCommands();
    if (!StartUp()) {
        std::fprintf(stderr, "fuzz: the viewer did not start (DISPLAY set? config.cfg here?)\n");
        std::exit(1);
    }
    TestObject::SetUp();
    startCamera = mainCamera;
}

void CapCostlyCommands() {
    Cap("tercreatemap", {{0, kMaxFuzzMapSize}});
    Cap("terloadmap", {{1, kMaxFuzzMapSize}});
    Cap("partsetamount", {{1, kMaxFuzzParticles}});
    Cap("partinitsystem", {{1, kMaxFuzzParticles}});
}

void ResetSession() {
    Console::State& console = Console::GetState();
    Console::ClearLine();
    console.autotype = true;
    console.consoleOpen = true;
    console.scrollOffset = 0;
    if (currentTerrain != nullptr) {
        currentTerrain->Release();
        delete currentTerrain;
        currentTerrain = nullptr;
    }
    ReleaseParticleSystems();
    mainCamera = startCamera;
    mainCamera.SetProjection(startCamera.screenWidth, startCamera.screenHeight, startCamera.fieldOfView,
                             startCamera.nearDistance, startCamera.farDistance);
    quitRequested = false;
}

}  // namespace Fuzz
