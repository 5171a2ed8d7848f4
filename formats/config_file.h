// config.cfg as the viewer reads it and the configuration tool writes it:
// the sections, every setting the viewer looks up (with the range the tool
// offers and what it changes), every action and the key-name table. The
// viewer's reader and quadscape-config both take these tables from here.
// Header-only, no OpenGL.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "formats/key_codes.h"

constexpr const char* kConfigFile = "config.cfg";
constexpr const char* kVideoSection = "[VIDEO]";
constexpr const char* kTerrainSection = "[TERRAIN]";
constexpr const char* kMappingSection = "[MAPPING]";

// Map cells per side of one vertex buffer when "VboChunk" is 0 or unusable.
constexpr int kDefaultChunkSide = 512;
// The largest window side: the window system keeps sizes in 16 bits and
// cuts larger ones, the first image sent at such a size ends the process
// with an X error, and no driver here draws into more per side.
constexpr int kLargestWindowSide = 16384;

// How a setting's value is read by the viewer and offered by the tool.
enum class SettingKind {
    Number,     // any value from min to max
    Switch,     // 0 off, 1 on
    ChunkSide,  // 0 (the viewer then uses kDefaultChunkSide) or a power of two from min to max
};

// Every setting the viewer reads, in the order of kSettings: code names a
// setting by its handle, so a misspelt one does not compile.
enum class Setting {
    ScreenX,
    ScreenY,
    Fullscreen,
    ColorBits,
    DepthBits,
    UseVBO,
    UnalignedVBO,
    VboChunk,
    WireframeAsLines
};

struct SettingSpec {
    Setting id;
    const char* name;
    const char* section;
    SettingKind kind;
    int min, max;
    const char* meaning;  // one line: what it changes and what it costs
};

inline constexpr SettingSpec kSettings[] = {
    {Setting::ScreenX, "ScreenX", kVideoSection, SettingKind::Number, 0, kLargestWindowSide,
     "Window width in pixels (0: 640, or 4:3 of the height)"},
    {Setting::ScreenY, "ScreenY", kVideoSection, SettingKind::Number, 0, kLargestWindowSide,
     "Window height in pixels (0: 480, or 3:4 of the width)"},
    {Setting::Fullscreen, "Fullscreen", kVideoSection, SettingKind::Switch, 0, 1,
     "Full screen in the window size's video mode instead of a window"},
    {Setting::ColorBits, "ColorBits", kVideoSection, SettingKind::Number, 0, 32,
     "Colour bits; red, green, blue and alpha get a quarter each"},
    {Setting::DepthBits, "DepthBits", kVideoSection, SettingKind::Number, 0, 32,
     "Depth buffer bits: fewer bits make distant hills flicker through each other"},
    {Setting::UseVBO, "UseVBO", kTerrainSection, SettingKind::Switch, 0, 1,
     "Terrain vertices in buffer objects (uploaded once; the driver keeps its own copy) or in system memory (sent "
     "every frame)"},
    {Setting::UnalignedVBO, "UnalignedVBO", kTerrainSection, SettingKind::Switch, 0, 1,
     "With buffer objects: heights as bytes (a quarter of the memory, whole units only) instead of floats"},
    {Setting::VboChunk, "VboChunk", kTerrainSection, SettingKind::ChunkSide, 2, 32768,
     "Map cells per side of one vertex buffer, at least the patch size: larger means fewer, bigger buffers (0: 512)"},
    {Setting::WireframeAsLines, "WireframeAsLines", kTerrainSection, SettingKind::Switch, 0, 1,
     "Wireframe as line primitives (every triangle edge, more to draw) or as polygon outlines with back faces shown"},
};

// What an action does with the control bound to it.
enum class ActionKind {
    Switch,  // fires once per press of a key or button
    Move,    // acts every frame while a key or button is held
    Turn,    // reads a mouse axis
};

// Every action, in the order of kActions.
enum class Action {
    Quit,
    Console,
    FreeCursor,
    Pause,
    CamMoveForward,
    CamMoveBackward,
    CamMoveLeft,
    CamMoveRight,
    CamMoveUp,
    CamMoveDown,
    CamPanLR,
    CamPanUD,
    CamRoll,
    Readout,
    Measure,
    MeasureUndo,
    WriteProfile,
    CamOrbit,
    CamHome,
    CamKeepView
};

struct ActionSpec {
    Action id;
    const char* name;
    ActionKind kind;
    const char* meaning;
};

inline constexpr ActionSpec kActions[] = {
    {Action::Quit, "Quit", ActionKind::Switch, "Ends the viewer"},
    {Action::Console, "Console", ActionKind::Switch, "Opens and closes the console"},
    {Action::FreeCursor, "FreeCursor", ActionKind::Switch, "Frees the mouse cursor, or captures it again"},
    {Action::Pause, "Pause", ActionKind::Switch, "Stops and restarts the bouncing probe"},
    {Action::CamMoveForward, "CamMoveForward", ActionKind::Move, "Flies forward"},
    {Action::CamMoveBackward, "CamMoveBackward", ActionKind::Move, "Flies backward"},
    {Action::CamMoveLeft, "CamMoveLeft", ActionKind::Move, "Flies to the left"},
    {Action::CamMoveRight, "CamMoveRight", ActionKind::Move, "Flies to the right"},
    {Action::CamMoveUp, "CamMoveUp", ActionKind::Move, "Rises along the view's up direction"},
    {Action::CamMoveDown, "CamMoveDown", ActionKind::Move, "Sinks along the view's up direction"},
    {Action::CamPanLR, "CamPanLR", ActionKind::Turn, "Turns left and right"},
    {Action::CamPanUD, "CamPanUD", ActionKind::Turn, "Looks up and down"},
    {Action::CamRoll, "CamRoll", ActionKind::Turn, "Rolls the view"},
    {Action::Readout, "Readout", ActionKind::Switch, "Shows or hides what the land under the cursor is"},
    {Action::Measure, "Measure", ActionKind::Switch, "Starts measuring a path by clicks on the land, or ends it"},
    {Action::MeasureUndo, "MeasureUndo", ActionKind::Switch, "Removes the path's last point"},
    {Action::WriteProfile, "WriteProfile", ActionKind::Switch, "Writes the path's elevation profile as CSV"},
    {Action::CamOrbit, "CamOrbit", ActionKind::Move,
     "With the cursor free: drag to turn around the land under the cursor, double-click to fly to it"},
    {Action::CamHome, "CamHome", ActionKind::Switch, "Flies back to the start view"},
    {Action::CamKeepView, "CamKeepView", ActionKind::Switch,
     "Adds the view to the views file (views.path) as a keyframe for --view and --path"},
};

// Without a key for these two a user cannot leave the viewer or reach its
// console (closing the window still quits).
inline constexpr Action kEssentialActions[] = {Action::Quit, Action::Console};

// Each table lists every handle once, in handle order, so a handle indexes it.
template <typename Spec, size_t count>
constexpr bool InHandleOrder(const Spec (&table)[count], size_t handles) {
    for (size_t i = 0; i < count; ++i)
        if (static_cast<size_t>(table[i].id) != i) return false;
    return count == handles;
}
static_assert(InHandleOrder(kSettings, static_cast<size_t>(Setting::WireframeAsLines) + 1));
static_assert(InHandleOrder(kActions, static_cast<size_t>(Action::CamKeepView) + 1));

constexpr const SettingSpec& SpecOf(Setting setting) { return kSettings[static_cast<size_t>(setting)]; }
constexpr const ActionSpec& SpecOf(Action action) { return kActions[static_cast<size_t>(action)]; }

struct KeyName {
    const char* name;  // as written in config.cfg
    InputCode code;
    const char* readable;  // as shown to people
};

// In the order the viewer compares them. The letters O and W are named
// NUM_O and NUM_W: there is no KEY_O or KEY_W.
inline constexpr KeyName kKeyNames[] = {
    {"KEY_A", KEY_A, "A"},
    {"KEY_B", KEY_B, "B"},
    {"KEY_C", KEY_C, "C"},
    {"KEY_D", KEY_D, "D"},
    {"KEY_E", KEY_E, "E"},
    {"KEY_F", KEY_F, "F"},
    {"KEY_G", KEY_G, "G"},
    {"KEY_H", KEY_H, "H"},
    {"KEY_I", KEY_I, "I"},
    {"KEY_J", KEY_J, "J"},
    {"KEY_K", KEY_K, "K"},
    {"KEY_L", KEY_L, "L"},
    {"KEY_M", KEY_M, "M"},
    {"KEY_N", KEY_N, "N"},
    {"NUM_O", KEY_O, "O"},
    {"KEY_P", KEY_P, "P"},
    {"KEY_Q", KEY_Q, "Q"},
    {"KEY_R", KEY_R, "R"},
    {"KEY_S", KEY_S, "S"},
    {"KEY_T", KEY_T, "T"},
    {"KEY_U", KEY_U, "U"},
    {"KEY_V", KEY_V, "V"},
    {"NUM_W", KEY_W, "W"},
    {"KEY_X", KEY_X, "X"},
    {"KEY_Y", KEY_Y, "Y"},
    {"KEY_Z", KEY_Z, "Z"},
    {"KEY_^", KEY_CIRCUMFLEX, "^ (left of 1)"},
    {"KEY_~", KEY_TILDE, "~"},
    {"KEY_0", KEY_0, "0"},
    {"KEY_1", KEY_1, "1"},
    {"KEY_2", KEY_2, "2"},
    {"KEY_3", KEY_3, "3"},
    {"KEY_4", KEY_4, "4"},
    {"KEY_5", KEY_5, "5"},
    {"KEY_6", KEY_6, "6"},
    {"KEY_7", KEY_7, "7"},
    {"KEY_8", KEY_8, "8"},
    {"KEY_9", KEY_9, "9"},
    {"KEY_.", KEY_PERIOD, "."},
    {"KEY_,", KEY_COMMA, ","},
    {"KEY_-", KEY_MINUS, "-"},
    {"NUM_0", KEY_KP_0, "Keypad 0"},
    {"NUM_1", KEY_KP_1, "Keypad 1"},
    {"NUM_2", KEY_KP_2, "Keypad 2"},
    {"NUM_3", KEY_KP_3, "Keypad 3"},
    {"NUM_4", KEY_KP_4, "Keypad 4"},
    {"NUM_5", KEY_KP_5, "Keypad 5"},
    {"NUM_6", KEY_KP_6, "Keypad 6"},
    {"NUM_7", KEY_KP_7, "Keypad 7"},
    {"NUM_8", KEY_KP_8, "Keypad 8"},
    {"NUM_9", KEY_KP_9, "Keypad 9"},
    {"NUM_/", KEY_KP_DIVIDE, "Keypad /"},
    {"NUM_*", KEY_KP_MULTIPLY, "Keypad *"},
    {"NUM_-", KEY_KP_SUBTRACT, "Keypad -"},
    {"NUM_+", KEY_KP_ADD, "Keypad +"},
    {"NUM_.", KEY_KP_DECIMAL, "Keypad ."},
    {"NUM_=", KEY_KP_EQUAL, "Keypad ="},
    {"NUM_ENTER", KEY_KP_ENTER, "Keypad Enter"},
    {"LEFT_SHIFT", KEY_LEFT_SHIFT, "Left Shift"},
    {"RIGHT_SHIFT", KEY_RIGHT_SHIFT, "Right Shift"},
    {"LEFT_CTRL", KEY_LEFT_CONTROL, "Left Ctrl"},
    {"RIGHT_CTRL", KEY_RIGHT_CONTROL, "Right Ctrl"},
    {"LEFT_ALT", KEY_LEFT_ALT, "Left Alt"},
    {"RIGHT_ALT", KEY_RIGHT_ALT, "Right Alt"},
    {"ENTER", KEY_ENTER, "Enter"},
    {"CURSOR_UP", KEY_UP, "Up Arrow"},
    {"CURSOR_DOWN", KEY_DOWN, "Down Arrow"},
    {"CURSOR_LEFT", KEY_LEFT, "Left Arrow"},
    {"CURSOR_RIGHT", KEY_RIGHT, "Right Arrow"},
    {"BACKSPACE", KEY_BACKSPACE, "Backspace"},
    {"DELETE", KEY_DELETE, "Delete"},
    {"INSERT", KEY_INSERT, "Insert"},
    {"HOME", KEY_HOME, "Home"},
    {"PAGEUP", KEY_PAGE_UP, "Page Up"},
    {"PAGEDOWN", KEY_PAGE_DOWN, "Page Down"},
    {"ESCAPE", KEY_ESCAPE, "Escape"},
    {"SPACE", KEY_SPACE, "Space"},
    {"MOUSE_LEFT", MOUSE_BUTTON_LEFT, "Left Mouse Button"},
    {"MOUSE_RIGHT", MOUSE_BUTTON_RIGHT, "Right Mouse Button"},
    {"MOUSE_MIDDLE", MOUSE_BUTTON_MIDDLE, "Middle Mouse Button"},
    {"MOUSE_X", MOUSE_AXIS_X, "Mouse X"},
    {"MOUSE_Y", MOUSE_AXIS_Y, "Mouse Y"},
    {"MOUSE_Z", MOUSE_AXIS_WHEEL, "Mouse Wheel"},
};

// The entry of a key name as written in config.cfg (exact, first match);
// nullptr for any other text.
inline const KeyName* FindKeyName(std::string_view name) {
    for (const KeyName& entry : kKeyNames)
        if (name == entry.name) return &entry;
    return nullptr;
}

// Input code of a key name; 0 for any other text.
inline int KeyCodeFromName(const std::string& name) {
    const KeyName* entry = FindKeyName(name);
    return entry ? entry->code : 0;
}

// The name of an input code; nullptr for codes without one.
inline const KeyName* FindKeyByCode(int code) {
    for (const KeyName& entry : kKeyNames)
        if (entry.code == code) return &entry;
    return nullptr;
}

inline bool IsMouseAxis(int code) { return code >= MOUSE_AXIS_X && code <= MOUSE_AXIS_WHEEL; }

// Whether a binding to this code can fire a key action: axis codes (and the
// 0 of an unknown key name) never do.
inline bool FiresOnPress(int code) { return !IsMouseAxis(code); }

inline const SettingSpec* FindSetting(std::string_view name) {
    for (const SettingSpec& spec : kSettings)
        if (name == spec.name) return &spec;
    return nullptr;
}

inline const ActionSpec* FindAction(std::string_view name) {
    for (const ActionSpec& spec : kActions)
        if (name == spec.name) return &spec;
    return nullptr;
}

// Whether the viewer reads value of this setting as the tool means it.
inline bool SettingValueValid(const SettingSpec& spec, int value) {
    if (spec.kind == SettingKind::ChunkSide)
        return value == 0 || (value >= spec.min && value <= spec.max && (value & (value - 1)) == 0);
    return value >= spec.min && value <= spec.max;
}
