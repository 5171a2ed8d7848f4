/*
 * Gathers the window's key, button, mouse and wheel reports into one InputState record and turns
 * them, once a frame, into camera steering and switching actions. The callbacks write KeyStates,
 * KeyTaps and MouseDeltas; ProcessActions walks the action map's bindings through kHandlers, where
 * each handler either fires a one-shot action through TakeKeyPress or adds its share of movement
 * and turning into a Motion. The summed Motion is then applied to the main camera, on the globe
 * kept level under the local vertical, and the mouse deltas are zeroed. Taps live from one
 * ForgetKeyTaps to the next, so a short press is seen for one frame.
 */
#include "app/input.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/config.h"
#include "app/earth_camera.h"
#include "app/globe_view.h"
#include "app/land_readout.h"
#include "app/measure.h"
#include "app/platform.h"
#include "app/point_and_go.h"
#include "app/saved_view.h"
#include "console/console.h"
#include "formats/key_codes.h"
#include "terrain/terrain.h"

namespace {
// One mouse unit turns the view a tenth of a degree: a 30-unit sideways move pans it 3 degrees.
constexpr float kDegreesPerMouseUnit = 0.1f;

InputState input;

// KeyStates and KeyTaps have kKeyStateCount slots, so any code outside 0 to 399 counts as neither
// held nor tapped.
bool IsStateCode(int code) { return code >= 0 && code < kKeyStateCount; }
bool IsAxisCode(int code) { return code >= MOUSE_AXIS_X && code <= MOUSE_AXIS_WHEEL; }

bool Held(int code) { return IsStateCode(code) && input.KeyStates[code]; }

// One frame's sums over all bindings: two held keys bound to forward give move[2] = 2, while
// forward and backward held together cancel to 0.
struct Motion {
    float move[3] = {0, 0, 0};  // right, up, forward
    float panLR = 0, panUD = 0, roll = 0;
    bool orbitHeld = false;
    int orbitPresses = 0;
};

// Only the mouse axes turn the camera: a turn action bound to a key or
// button code does nothing.
void AddTurn(float& sum, int code) {
    // A free cursor turns nothing, and a zero delta adds nothing.
    if (!input.cursorFree && IsAxisCode(code) && input.MouseDeltas[code] != 0)
        sum += float(input.MouseDeltas[code]) * kDegreesPerMouseUnit;
}

// What one binding does in a frame; true when the frame's evaluation ends there.
using ActionHandler = bool (*)(int code, Motion& motion);

// The only handler that returns true, so ProcessActions stops before moving the camera and before
// zeroing the mouse deltas.
bool Quit(int code, Motion&) {
    if (!TakeKeyPress(code)) return false;
    SetQuitRequested(true);
    return true;
}

bool ToggleConsole(int code, Motion&) {
    if (TakeKeyPress(code)) Console::GetState().consoleOpen = !Console::GetState().consoleOpen;
    return false;
}

// SetCursorFree only changes the record, so the platform's capture is switched here as well,
// always to the opposite of the record.
bool ToggleFreeCursor(int code, Motion&) {
    if (!TakeKeyPress(code)) return false;
    SetCursorFree(!input.cursorFree);
    Platform::SetCursorCaptured(!input.cursorFree);
    return false;
}

bool TogglePause(int code, Motion&) {
    if (TakeKeyPress(code)) SetPaused(!Paused());
    return false;
}

bool ToggleReadout(int code, Motion&) {
    if (TakeKeyPress(code)) SetReadoutShown(!ReadoutShown());
    return false;
}

bool ToggleMeasure(int code, Motion&) {
    if (TakeKeyPress(code)) SetMeasureOn(!MeasureOn());
    return false;
}

bool UndoMeasurePoint(int code, Motion&) {
    if (TakeKeyPress(code)) RemoveLastMeasurePoint();
    return false;
}

bool WriteProfile(int code, Motion&) {
    if (TakeKeyPress(code)) WriteMeasuredProfile();
    return false;
}

// axis 0 is right, 1 up and 2 forward; direction is +1 or -1 per held binding.
template <int axis, int direction>
bool Move(int code, Motion& motion) {
    if (Held(code)) motion.move[axis] += direction;
    return false;
}

// The member pointer picks which of the three turning sums this binding feeds.
template <float Motion::*sum>
bool Turn(int code, Motion& motion) {
    AddTurn(motion.*sum, code);
    return false;
}

// Taps are read but not taken, so they stay in KeyTaps for anyone else looking at the same code
// this frame.
bool Orbit(int code, Motion& motion) {
    motion.orbitHeld = motion.orbitHeld || Held(code);
    if (IsStateCode(code)) motion.orbitPresses += input.KeyTaps[code];
    return false;
}

bool FlyHome(int code, Motion&) {
    if (TakeKeyPress(code)) FlyToStartView(MainCamera());
    return false;
}

// On the globe the view is written in metres of the land's first frame; otherwise the flat
// KeepView writes it.
bool KeepTheView(int code, Motion&) {
    if (!TakeKeyPress(code)) return false;
    if (Terrain* terrain = CurrentTerrain(); OnGlobe(terrain))
        KeepViewOnGlobe(*terrain, MainCamera(), ViewsFile());
    else
        KeepView(MainCamera(), ViewsFile());
    return false;
}

struct ActionEntry {
    Action id;
    ActionHandler handle;
};

// ProcessActions indexes this table by the action's value, so entry i must handle the action whose
// value is i.
constexpr ActionEntry kHandlers[] = {
    {Action::Quit, Quit},
    {Action::Console, ToggleConsole},
    {Action::FreeCursor, ToggleFreeCursor},
    {Action::Pause, TogglePause},
    {Action::CamMoveForward, Move<2, 1>},
    {Action::CamMoveBackward, Move<2, -1>},
    {Action::CamMoveLeft, Move<0, -1>},
    {Action::CamMoveRight, Move<0, 1>},
    {Action::CamMoveUp, Move<1, 1>},
    {Action::CamMoveDown, Move<1, -1>},
    {Action::CamPanLR, Turn<&Motion::panLR>},
    {Action::CamPanUD, Turn<&Motion::panUD>},
    {Action::CamRoll, Turn<&Motion::roll>},
    {Action::Readout, ToggleReadout},
    {Action::Measure, ToggleMeasure},
    {Action::MeasureUndo, UndoMeasurePoint},
    {Action::WriteProfile, WriteProfile},
    {Action::CamOrbit, Orbit},
    {Action::CamHome, FlyHome},
    {Action::CamKeepView, KeepTheView},
};
static_assert(InHandleOrder(kHandlers, std::size(kActions)));

PointerFrame PointerFrameOf(const Motion& motion, float frameTime) {
    PointerFrame frame;
    frame.cursorFree = input.cursorFree;
    frame.held = motion.orbitHeld;
    frame.presses = motion.orbitPresses;
    frame.x = input.lastMouseX;
    frame.y = input.lastMouseY;
    frame.pressX = input.pressX;
    frame.pressY = input.pressY;
    frame.wheel = input.lastWheel;
    frame.seconds = frameTime;
    return frame;
}

// Without land the PickGround is left empty, and its missing heightAt leaves the pointer steering
// nothing to pick.
PickGround GroundUnderCamera() {
    const Terrain* terrain = CurrentTerrain();
    return terrain && terrain->HasLand() ? GroundOf(*terrain) : PickGround{};
}

// The flying keys and the steering mouse take the camera over from a flight.
bool Steers(const Motion& motion) {
    return motion.move[0] != 0 || motion.move[1] != 0 || motion.move[2] != 0 || motion.panLR != 0 ||
           motion.panUD != 0 || motion.roll != 0;
}

}  // namespace

const InputState& GetInput() { return input; }

void RecordKey(int code, bool down) {
    if (!IsStateCode(code)) return;
    // A held key's repeats are no new presses.
    if (down && !input.KeyStates[code]) {
        // Taps saturate at 255 instead of wrapping the unsigned char back to 0.
        if (input.KeyTaps[code] < 255) ++input.KeyTaps[code];
        input.pressX = input.lastMouseX;
        input.pressY = input.lastMouseY;
    }
    input.KeyStates[code] = down ? 1 : 0;
}

void KeyCallback(int key, int action) {
    if (!IsStateCode(key)) return;
    // Action 0 is a release. A press the open console consumes never reaches the states, but a
    // release always does, so a key held as the console opens is not left down.
    if (action != 0 && Console::GetState().consoleOpen && Console::KeyPressed(key)) return;
    RecordKey(key, action != 0);
}

void MouseButtonCallback(int button, int action) {
    if (button < 0) return;
    // Buttons follow MOUSE_BUTTON_LEFT in code order; RecordKey drops any code past the state
    // arrays.
    RecordKey(MOUSE_BUTTON_LEFT + button, action != 0);
}

bool TakeKeyPress(int code) {
    if (!PressedThisFrame(code)) return false;
    // Both are cleared, so the same report cannot fire the action again in this frame.
    input.KeyStates[code] = 0;
    input.KeyTaps[code] = 0;
    return true;
}

bool PressedThisFrame(int code) { return IsStateCode(code) && (input.KeyStates[code] || input.KeyTaps[code]); }

void ForgetKeyTaps() { memset(input.KeyTaps, 0, sizeof input.KeyTaps); }

void ClearKeysAndMotion() {
    memset(input.KeyStates, 0, sizeof input.KeyStates);
    ForgetKeyTaps();
    memset(input.MouseDeltas, 0, sizeof input.MouseDeltas);
}

void AnchorMouse(int x, int y) {
    input.lastMouseX = x;
    input.lastMouseY = y;
}

void AnchorWheel(int position) { input.lastWheel = position; }

void SetCursorFree(bool free) { input.cursorFree = free; }

void MousePosCallback(int x, int y) {
    // Deltas are measured from the anchored position: anchored at x 200, a report at 230 gives 30,
    // which turns 3 degrees.
    input.MouseDeltas[MOUSE_AXIS_X] = x - input.lastMouseX;
    input.MouseDeltas[MOUSE_AXIS_Y] = y - input.lastMouseY;
    AnchorMouse(x, y);
}

void MouseWheelCallback(int position) {
    input.MouseDeltas[MOUSE_AXIS_WHEEL] = position - input.lastWheel;
    AnchorWheel(position);
}

void WindowSizeCallback(int, int) {
    // The window keeps its configured size, so viewport and projection stay valid.
    Platform::SetWindowSize(ConfigTable::Get(Setting::ScreenX), ConfigTable::Get(Setting::ScreenY));
}

void ProcessActions(float frameTime, const GlobeSteering* globe) {
    Motion motion;
    // While measuring, a click of the free cursor is the measure's alone.
    if (MeasureOn() && input.cursorFree && TakeKeyPress(MOUSE_BUTTON_LEFT))
        QueueMeasureClick(input.lastMouseX, input.lastMouseY);
    for (const ActionBinding& binding : ActionMap::Bindings())
        if (kHandlers[static_cast<size_t>(binding.action)].handle(binding.code, motion)) return;
    Camera& camera = MainCamera();
    // Any steering input ends a flight before the camera is moved.
    if (Steers(motion)) StopFlight();
    SteerByPointer(PointerFrameOf(motion, frameTime), GroundUnderCamera(), camera);
    // The axis the view pans about: the local vertical under the camera on the globe, the world's
    // y axis on flat land.
    const Vector3 vertical = globe ? VerticalUnder(globe->frame, camera.Position()) : Vector3{0, 1, 0};
    if (motion.panLR != 0) camera.Rotate(motion.panLR, vertical.x, vertical.y, vertical.z, true);
    if (motion.panUD != 0) camera.Rotate(motion.panUD, 1, 0, 0, false);
    if (motion.roll != 0) camera.Rotate(motion.roll, 0, 0, 1, false);
    const float* m = motion.move;
    const float speed = globe && !input.speedFixed ? globe->speedByHeight : input.movementSpeed;
    // With forward held, frameTime 0.02 and speed 100, the camera moves 2 units.
    camera.Move(m[0] * frameTime * speed, m[1] * frameTime * speed, m[2] * frameTime * speed, 1);
    // Moving over the curved Earth tilts the vertical, so the orientation is carried from the
    // vertical it left to the one it reached; the result is kept only where HoldsView accepts it.
    if (globe) {
        const Matrix4 level =
            TransportedBetween(camera.world, vertical, VerticalUnder(globe->frame, camera.Position()));
        if (HoldsView(level)) camera.world = level;
    }
    // Without new reports the next frame turns nothing.
    memset(input.MouseDeltas, 0, sizeof input.MouseDeltas);
}

void SetMovementSpeed(float value, const char* unit) {
    if (!std::isfinite(value)) {
        Console::Print("ERROR: Movement speed needs a finite number!\n");
        return;
    }
    // 0.277777 is 1/3.6, so 36 kmh becomes 10 mps; 0.44704 is metres per second per mph. An
    // unknown unit keeps the number as metres per second.
    if (strcmp(unit, "kmh") == 0)
        value *= 0.277777f;
    else if (strcmp(unit, "mph") == 0)
        value *= 0.44704f;
    else if (strcmp(unit, "mps") != 0)
        Console::Print("Unknown unit, defaulting to mps (use 'kmh', 'mph' or 'mps')!\n");
    input.movementSpeed = value;
    // From now on the globe's height-based speed is ignored until LetSpeedFollowHeight.
    input.speedFixed = true;
    Console::Printf(100, "Movement speed set to %.2fmps = %.2fkmh = %.2fmph\n", value, value * 3.6f,
                    value * 2.2369363f);
}

void LetSpeedFollowHeight() { input.speedFixed = false; }
