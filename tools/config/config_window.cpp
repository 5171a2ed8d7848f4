// The window: Dear ImGui on GLFW with the OpenGL 2 back end.
//
//   Editor      the file, the model as saved and as edited, the status line
//   Capture     binding by pressing: the next key, button or mouse motion
//   tabs        Display, Terrain, Controls
//   RunConfigWindow  window, ImGui set-up and the frame loop
#include "tools/config/config_window.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl2.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>
#include <vector>

#include "formats/glfw_keys.h"
#include "tools/config/config_check.h"
#include "tools/config/config_io.h"
#include "tools/config/config_model.h"
#include "tools/config/shipped_config.h"

namespace {

// How long a capture waits for input before ExpireCapture drops it.
constexpr double kCaptureSeconds = 5.0;
constexpr double kAxisPixels = 30.0;  // motion that picks a mouse axis
// Loaded only if the file can be opened; otherwise ImGui keeps its built-in font.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One binding-by-pressing. While action is non-null, the input callbacks send the next control to
// FinishCapture. startX and startY, once anchored, hold the first cursor position seen after the
// capture began, and OnCursor measures motion from it.
struct Capture {
    const ActionSpec* action = nullptr;  // none: not capturing
    int slot = -1;                       // which of its keys; -1 adds one
    double started = 0;
    double startX = 0, startY = 0;
    bool anchored = false;
};

// The single state shared by the GLFW callbacks, the frame loop and the tabs. saved is the model
// as last read or written, and edited is the working copy. Revert copies saved into edited, and
// Save copies edited into saved.
struct Editor {
    std::string path;
    std::string fileText;  // what the file held when read or saved
    bool exists = false;
    bool damaged = false;  // the file has problems the tool cannot keep
    // Set from force at load, or by the checkbox. While damaged is set, saving is allowed only
    // when this is true.
    bool replaceDamaged = false;
    ConfigModel saved, edited;
    std::string status;
    Capture capture;
    bool saveAsked = false;  // Ctrl+S, latched: press and release may fall in one frame
};

Editor editor;

// Called once, before ImGui is set up. For a missing or unreadable file, the checked model
// LoadConfigFile returns holds the shipped defaults.
void Load(bool force) {
    LoadedConfig loaded = LoadConfigFile(editor.path);
    editor.fileText = std::move(loaded.text);
    editor.saved = loaded.checked.model;
    switch (loaded.read) {
        case FileRead::Read:
            editor.exists = true;
            // A file that reads but fails the check is still shown, but saving stays locked until
            // replaceDamaged is set.
            editor.damaged = loaded.checked.blocked;
            editor.status =
                loaded.checked.blocked ? editor.path + " has problems this tool cannot keep (see --check)" : "";
            break;
        // exists stays false here, so the first Save keeps no .bak.
        case FileRead::Missing:
            editor.status = editor.path + " does not exist yet: showing the shipped defaults";
            break;
        case FileRead::Failed:
            // exists stays false, so saving over an unreadable file keeps no backup of it.
            editor.damaged = true;
            editor.status = loaded.error;
            break;
    }
    editor.replaceDamaged = force;
    // With edited equal to saved, Unsaved is false until the first edit.
    editor.edited = editor.saved;
}

// Compares the written text rather than the models. Differences only in line numbers (file lines
// against the tool's 0) therefore do not count as unsaved.
bool Unsaved() { return WriteConfigText(editor.edited) != WriteConfigText(editor.saved); }

void Save() {
    const std::string text = WriteConfigText(editor.edited);
    std::string error;
    // The old file text is passed only when a file existed; WriteConfigFile then keeps it as the
    // .bak.
    if (!WriteConfigFile(editor.path, text, editor.exists ? &editor.fileText : nullptr, error)) {
        editor.status = error;
        // On failure edited is kept, so the user can retry after clearing the cause.
        return;
    }
    editor.status = "Saved " + editor.path +
                    (editor.exists ? " (the previous file is kept as " + BackupPath(editor.path) + ")" : "");
    // fileText now holds what was written, so the next save backs up this version.
    editor.fileText = text;
    editor.exists = true;
    // The file now matches the model, so the damaged lock no longer applies.
    editor.damaged = false;
    editor.saved = editor.edited;
}

// A setting missing from the model reads as 0 here.
int Value(Setting setting) {
    auto found = editor.edited.settings.find(SpecOf(setting).name);
    return found == editor.edited.settings.end() ? 0 : found->second.value;
}

void SetValue(Setting setting, int value) {
    // A refused value leaves edited unchanged and only shows the reason in the status line.
    const std::string why = SetSetting(editor.edited, SpecOf(setting).name, value);
    if (!why.empty()) editor.status = why;
}

// ---- Capture ------------------------------------------------------------

// Puts key in the captured slot (or adds it) and ends the capture.
void FinishCapture(const KeyName& key) {
    const ActionSpec& action = *editor.capture.action;
    const std::string mismatch = ControlMismatch(action, key);
    // A control of the wrong kind leaves the capture running, so the user can try another before
    // it times out.
    if (!mismatch.empty()) {
        editor.status = mismatch;
        return;
    }
    editor.capture.action = nullptr;
    // slot counts down over this action's bindings in model order, the same order KeysOf gives
    // KeyButtons. Example: keys [A, B] and slot 1. A turns slot from 1 to 0, then B matches 0 and
    // takes the new key name.
    int slot = editor.capture.slot;
    if (slot >= 0) {
        for (Binding& binding : editor.edited.bindings)
            if (binding.action == action.name && slot-- == 0) binding.keyName = key.name;
    } else {
        // Adding goes through BindAction, so the key lands in table order and is not duplicated.
        // Its result is ignored because ControlMismatch has already passed.
        BindAction(editor.edited, action.name, key.name, false);
    }
    editor.status = std::string(action.name) + " is bound to " + key.readable;
}

void TakeInputCode(int code) {
    // A code without a name leaves the capture running.
    const KeyName* key = FindKeyByCode(code);
    if (!key)
        editor.status = "That control has no name in config.cfg; choose another";
    else
        FinishCapture(*key);
}

void OnKey(GLFWwindow*, int key, int, int action, int mods) {
    // Repeats and releases are ignored.
    if (action != GLFW_PRESS) return;
    // While capturing, every pressed key is taken as the binding, Ctrl+S included.
    if (editor.capture.action)
        TakeInputCode(InputCodeOfGlfwKey(key));
    else if (key == GLFW_KEY_S && (mods & GLFW_MOD_CONTROL))
        editor.saveAsked = true;
}

void OnMouseButton(GLFWwindow*, int button, int action, int) {
    // GLFW button n becomes input code MOUSE_BUTTON_LEFT + n.
    if (editor.capture.action && action == GLFW_PRESS) TakeInputCode(MOUSE_BUTTON_LEFT + button);
}

void OnCursor(GLFWwindow*, double x, double y) {
    Capture& c = editor.capture;
    // Motion counts as a control only when capturing for a Turn action.
    if (!c.action || c.action->kind != ActionKind::Turn) return;
    // The first position after StartCapture becomes the anchor, since the capture does not know
    // where the cursor was when it began.
    if (!c.anchored) {
        c.startX = x;
        c.startY = y;
        c.anchored = true;
        return;
    }
    // X is tested first, so a diagonal move picks Mouse X. Example: anchor (100,100) and cursor
    // (140,110) give |40| >= 30, which is MOUSE_AXIS_X.
    if (std::fabs(x - c.startX) >= kAxisPixels)
        TakeInputCode(MOUSE_AXIS_X);
    else if (std::fabs(y - c.startY) >= kAxisPixels)
        TakeInputCode(MOUSE_AXIS_Y);
}

void OnScroll(GLFWwindow*, double, double) {
    // The scroll direction and amount are ignored; any scroll picks the wheel.
    if (editor.capture.action && editor.capture.action->kind == ActionKind::Turn) TakeInputCode(MOUSE_AXIS_WHEEL);
}

void StartCapture(const ActionSpec& action, int slot) {
    // Replaces any capture in progress. anchored=false makes OnCursor take its next position as
    // the start.
    editor.capture = Capture{&action, slot, glfwGetTime(), 0, 0, false};
    editor.status = action.kind == ActionKind::Turn ? std::string("Move the mouse or turn the wheel for ") + action.name
                                                    : std::string("Press a key or mouse button for ") + action.name;
}

void ExpireCapture() {
    // Runs once per loop iteration, and the loop waits at most 0.1 s, so a capture ends within
    // about that long after five seconds.
    if (editor.capture.action && glfwGetTime() - editor.capture.started > kCaptureSeconds) {
        editor.capture.action = nullptr;
        editor.status = "Nothing pressed: the binding is unchanged";
    }
}

// ---- Tabs ---------------------------------------------------------------

void Meaning(Setting setting) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::TextWrapped("%s", SpecOf(setting).meaning);
    ImGui::PopStyleColor();
    ImGui::Spacing();
}

void Checkbox(const char* label, Setting setting) {
    // Any nonzero value shows as ticked; toggling writes exactly 0 or 1.
    bool on = Value(setting) != 0;
    if (ImGui::Checkbox(label, &on)) SetValue(setting, on ? 1 : 0);
    Meaning(setting);
}

void ChoiceOf(const char* label, Setting setting, const std::vector<int>& choices, const char* zeroText) {
    const int current = Value(setting);
    // zeroText is used only when it is given; with nullptr, a 0 shows as "0".
    const std::string shown = current == 0 && zeroText ? zeroText : std::to_string(current);
    if (ImGui::BeginCombo(label, shown.c_str())) {
        for (int choice : choices) {
            const std::string text = choice == 0 && zeroText ? zeroText : std::to_string(choice);
            if (ImGui::Selectable(text.c_str(), choice == current)) SetValue(setting, choice);
        }
        ImGui::EndCombo();
    }
    Meaning(setting);
}

void VideoModes() {
    int count = 0;
    const GLFWvidmode* modes = glfwGetVideoModes(glfwGetPrimaryMonitor(), &count);
    std::set<std::pair<int, int>> sizes;
    // The set merges modes that differ only in refresh rate or depth, and orders the sizes by
    // width, then height.
    for (int i = 0; i < count; ++i) sizes.insert({modes[i].width, modes[i].height});
    const std::string current =
        std::to_string(Value(Setting::ScreenX)) + " x " + std::to_string(Value(Setting::ScreenY));
    if (ImGui::BeginCombo("Video mode", current.c_str())) {
        for (const auto& [width, height] : sizes) {
            const std::string text = std::to_string(width) + " x " + std::to_string(height);
            // The entry for the current size is highlighted by comparing its text with the current
            // label.
            if (ImGui::Selectable(text.c_str(), text == current)) {
                SetValue(Setting::ScreenX, width);
                SetValue(Setting::ScreenY, height);
            }
        }
        ImGui::EndCombo();
    }
}

void SizeEntry(const char* label, Setting setting) {
    const SettingSpec& spec = SpecOf(setting);
    int value = Value(setting);
    // InputInt steps by 16, or 128 on the fast step. The value is clamped into the spec's range
    // before SetSetting, so an out-of-range typed number is pulled to the nearest bound instead of
    // being refused.
    if (ImGui::InputInt(label, &value, 16, 128)) SetValue(setting, std::min(std::max(value, spec.min), spec.max));
    Meaning(setting);
}

void DisplayTab() {
    VideoModes();
    SizeEntry("Width", Setting::ScreenX);
    SizeEntry("Height", Setting::ScreenY);
    Checkbox("Full screen", Setting::Fullscreen);
    ChoiceOf("Colour bits", Setting::ColorBits, {16, 24, 32}, nullptr);
    ChoiceOf("Depth bits", Setting::DepthBits, {16, 24, 32}, nullptr);
}

void TerrainTab() {
    Checkbox("Buffer objects", Setting::UseVBO);
    int bytes = Value(Setting::UnalignedVBO);
    // The matching EndDisabled below repeats this test. Between the two only UnalignedVBO can
    // change, so Begin and End always pair.
    if (Value(Setting::UseVBO) == 0) ImGui::BeginDisabled();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Vertex heights");
    ImGui::SameLine();
    bool changed = ImGui::RadioButton("Floats", &bytes, 0);
    ImGui::SameLine();
    changed |= ImGui::RadioButton("Bytes", &bytes, 1);
    if (changed) SetValue(Setting::UnalignedVBO, bytes);
    if (Value(Setting::UseVBO) == 0) ImGui::EndDisabled();
    Meaning(Setting::UnalignedVBO);
    std::vector<int> sides = {0};
    const SettingSpec& chunk = SpecOf(Setting::VboChunk);
    // The choices are 0, then the powers of two from min to max, doubling each time. For example,
    // a 16..128 range gives 0, 16, 32, 64, 128. min must be positive for the doubling to reach
    // max.
    for (int side = chunk.min; side <= chunk.max; side *= 2) sides.push_back(side);
    // The label for 0 shows the side used when the setting is unset.
    const std::string unset = "0 (" + std::to_string(kDefaultChunkSide) + ")";
    ChoiceOf("Chunk side", Setting::VboChunk, sides, unset.c_str());
    Checkbox("Wireframe as lines", Setting::WireframeAsLines);
}

void KeyButtons(const ActionSpec& action) {
    const std::vector<std::string> keys = KeysOf(editor.edited, action.name);
    // Compares against this kActions entry by address, so only the row being captured shows
    // "press...".
    const bool capturing = editor.capture.action == &action;
    for (int i = 0; i < int(keys.size()); ++i) {
        const bool here = capturing && editor.capture.slot == i;
        // The text after "##" keeps each button's ImGui ID fixed per action and slot while its
        // visible label changes.
        const std::string label =
            (here ? std::string("press...") : ReadableKeyName(keys[i])) + "##" + action.name + std::to_string(i);
        if (ImGui::Button(label.c_str())) StartCapture(action, i);
        ImGui::SameLine();
    }
    const std::string add =
        std::string(capturing && editor.capture.slot < 0 ? "press..." : "+") + "##add" + action.name;
    // Slot -1 makes FinishCapture add a key instead of replacing one.
    if (ImGui::Button(add.c_str())) StartCapture(action, -1);
}

void ControlsTab() {
    if (ImGui::BeginTable("actions", 3, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        ImGui::TableSetupColumn("Action");
        ImGui::TableSetupColumn("Keys", ImGuiTableColumnFlags_WidthStretch);
        ImGui::TableSetupColumn("");
        ImGui::TableHeadersRow();
        for (const ActionSpec& action : kActions) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            ImGui::AlignTextToFramePadding();
            ImGui::TextUnformatted(action.name);
            if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", action.meaning);
            ImGui::TableNextColumn();
            KeyButtons(action);
            ImGui::TableNextColumn();
            // Acts on edited at once; nothing is written until Save.
            if (ImGui::Button((std::string("Unbind##") + action.name).c_str()))
                UnbindAction(editor.edited, action.name);
        }
        ImGui::EndTable();
    }
    ImGui::TextDisabled("Click a key to change it or + to add one, then press the key, button or mouse motion.");
}

void Warnings() {
    // Problems are recomputed from edited every frame, so they follow each edit immediately.
    for (Problem& problem : CheckModel(editor.edited)) {
        // The first letter is capitalised only for display.
        problem.message[0] = char(std::toupper(static_cast<unsigned char>(problem.message[0])));
        ImGui::TextColored(ImVec4(1.0f, 0.8f, 0.3f, 1.0f), "%s", problem.message.c_str());
    }
}

void Buttons() {
    // A damaged file can be overwritten only after the checkbox is ticked, or when the window was
    // started with force.
    const bool blocked = editor.damaged && !editor.replaceDamaged;
    if (editor.damaged) ImGui::Checkbox("Replace the damaged file", &editor.replaceDamaged);
    if (blocked) ImGui::BeginDisabled();
    // A disabled button reports no click, so only the latched Ctrl+S needs the explicit blocked
    // test.
    if (ImGui::Button("Save") || (!blocked && editor.saveAsked)) Save();
    // The latch is cleared every frame, so a Ctrl+S pressed while blocked is dropped, not held.
    editor.saveAsked = false;
    if (blocked) ImGui::EndDisabled();
    ImGui::SameLine();
    if (ImGui::Button("Revert")) editor.edited = editor.saved;
    ImGui::SameLine();
    // Replaces only the working copy; Unsaved then compares it with the file's model.
    if (ImGui::Button("Defaults")) editor.edited = ShippedDefaults();
    ImGui::TextWrapped("%s", editor.status.c_str());
}

void DrawUi() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    // Sized to the whole viewport each frame, so the one ImGui window fills the OS window.
    ImGui::Begin("quadscape-config", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    ImGui::PushItemWidth(320);
    if (ImGui::BeginTabBar("sections")) {
        const std::pair<const char*, void (*)()> tabs[] = {
            {"Display", DisplayTab}, {"Terrain", TerrainTab}, {"Controls", ControlsTab}};
        for (const auto& [name, draw] : tabs) {
            if (!ImGui::BeginTabItem(name)) continue;
            draw();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::Separator();
    Warnings();
    Buttons();
    ImGui::PopItemWidth();
    ImGui::End();
}

void UpdateTitle(GLFWwindow* window, std::string& shown) {
    // Recomputed every frame. Unsaved writes both models to text each time.
    const std::string title = "quadscape-config: " + editor.path + (Unsaved() ? " (unsaved changes)" : "");
    // The OS title is set only when the text changes.
    if (title != shown) glfwSetWindowTitle(window, title.c_str());
    shown = title;
}

void SetUpImGui(GLFWwindow* window) {
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // writes no files but config.cfg
    // Opened only to test that the font file exists before ImGui loads it.
    if (FILE* font = fopen(kFontFile, "rb")) {
        fclose(font);
        io.Fonts->AddFontFromFileTTF(kFontFile, 16.0f);
    }
    ImGui::StyleColorsDark();
    // Installed first, so that ImGui's back end calls them on.
    glfwSetKeyCallback(window, OnKey);
    glfwSetMouseButtonCallback(window, OnMouseButton);
    glfwSetCursorPosCallback(window, OnCursor);
    glfwSetScrollCallback(window, OnScroll);
    // With true, ImGui's GLFW back end installs its own callbacks and calls the ones set above
    // from them.
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL2_Init();
}

void RenderFrame(GLFWwindow* window) {
    ImGui_ImplOpenGL2_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    DrawUi();
    ImGui::Render();
    int width, height;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

}  // namespace

int RunConfigWindow(const std::string& path, bool force) {
    if (!glfwInit()) {
        fprintf(stderr,
                "quadscape-config: no display for the window; the command line works without one "
                "(quadscape-config --help)\n");
        return 1;
    }
    GLFWwindow* window = glfwCreateWindow(720, 600, "quadscape-config", nullptr, nullptr);
    if (!window) {
        fprintf(stderr,
                "quadscape-config: the window could not be opened; use the command line "
                "(quadscape-config --help)\n");
        glfwTerminate();
        return 1;
    }
    glfwMakeContextCurrent(window);
    // Swaps wait for vertical sync.
    glfwSwapInterval(1);
    editor.path = path;
    // The file is read before ImGui starts, so the first frame already shows its model and status.
    Load(force);
    SetUpImGui(window);
    std::string title;
    while (!glfwWindowShouldClose(window)) {
        glfwWaitEventsTimeout(0.1);  // idle without spinning; the capture still times out
        // Checked before drawing, so a timed-out capture's status is seen in the same frame.
        ExpireCapture();
        UpdateTitle(window, title);
        RenderFrame(window);
    }
    ImGui_ImplOpenGL2_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
