// The console commands that act on the application shell: the camera, the
// movement speed, the frame-rate line, the profiler and the external view,
// and the two that make a map from the shell's settings and view distance.
// Each class has one static instance that registers itself while the
// program's static objects are built.
#include <string>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/input.h"
#include "app/overlay.h"
#include "app/profiler.h"
#include "app/start_up_map.h"
#include "console/console.h"
#include "console/toggle.h"

namespace {

using Console::PARAM_FLOAT;
using Console::PARAM_INT;
using Console::PARAM_STRING;
using Console::ParamFloat;
using Console::ParamInt;
using Values = const std::string*;

// --- Switches ---

class _Cmddrawfps : public Console::Command {
public:
    // Each switch has no parameters. The value Toggled returns, given the current state and a
    // label, becomes the new state.
    _Cmddrawfps() { Console::RegisterCommand(this, "drawfps", {}); }
    void Execute(Values) override { SetFpsEnabled(Toggled(FpsEnabled(), "Fps")); }
} cmdDrawFps;

class _Cmdexternalcam : public Console::Command {
public:
    // Same pattern as drawfps, but the flag lives in the shared record in app_state.cpp.
    _Cmdexternalcam() { Console::RegisterCommand(this, "externalcam", {}); }
    void Execute(Values) override { SetExternalCameraEnabled(Toggled(ExternalCameraEnabled(), "External Camera")); }
} cmdExternalCam;

class _Cmdprofiler : public Console::Command {
public:
    // Same pattern, acting on the profiler's own enabled state.
    _Cmdprofiler() { Console::RegisterCommand(this, "profiler", {}); }
    void Execute(Values) override { Profiler::SetEnabled(Toggled(Profiler::Enabled(), "Profiler")); }
} cmdProfiler;

// --- Camera and movement ---

class _CmdCamRotate : public Console::Command {
public:
    _CmdCamRotate() {
        // Execute reads the values by index, so the order here (angle first, then the axis x, y,
        // z) must match v[0] to v[3].
        Console::RegisterCommand(
            this, "camrotate",
            {{"fDegree", PARAM_FLOAT}, {"fAxisX", PARAM_FLOAT}, {"fAxisY", PARAM_FLOAT}, {"fAxisZ", PARAM_FLOAT}});
    }
    void Execute(Values v) override {
        // The false makes Rotate take the axis in the camera's own frame, not the world's. A zero,
        // infinite or NaN axis or angle turns nothing and prints nothing.
        MainCamera().Rotate(ParamFloat(v[0]), ParamFloat(v[1]), ParamFloat(v[2]), ParamFloat(v[3]), false);
    }
} cmdCamRotate;

class _CmdCamSetFoV : public Console::Command {
public:
    _CmdCamSetFoV() { Console::RegisterCommand(this, "camsetfov", {{"fFoV", PARAM_FLOAT}}); }
    // Keeps the current size and depth range. A refused angle prints the projection's ERROR line
    // and leaves both the camera and OpenGL's matrix as they were.
    void Execute(Values v) override { MainCamera().SetFieldOfView(ParamFloat(v[0])); }
} cmdCamSetFoV;

class _CmdCamSetPosition : public Console::Command {
public:
    _CmdCamSetPosition() {
        Console::RegisterCommand(this, "camsetposition",
                                 {{"fX", PARAM_FLOAT}, {"fY", PARAM_FLOAT}, {"fZ", PARAM_FLOAT}});
    }
    void Execute(Values v) override {
        // SetPosition works on a copy, so a refused position (a non-finite coordinate, or one
        // beyond kCameraReach) leaves the camera where it was.
        if (!MainCamera().SetPosition({ParamFloat(v[0]), ParamFloat(v[1]), ParamFloat(v[2])}))
            Console::Print("ERROR: Camera position needs three finite numbers within 1e30 of the origin!\n");
    }
} cmdCamSetPosition;

class _CmdCamSetViewDistance : public Console::Command {
public:
    _CmdCamSetViewDistance() {
        Console::RegisterCommand(this, "camsetviewdistance", {{"fNear", PARAM_FLOAT}, {"fFar", PARAM_FLOAT}});
    }
    // Keeps the current size and field of view. Near must be below far and both must be finite, or
    // the projection's ERROR line is printed and nothing changes.
    void Execute(Values v) override { MainCamera().SetViewDistance(ParamFloat(v[0]), ParamFloat(v[1])); }
} cmdCamSetViewDistance;

class _CmdSetMoveSpeed : public Console::Command {
public:
    _CmdSetMoveSpeed() {
        Console::RegisterCommand(this, "setmovementspeed", {{"fSpeed", PARAM_FLOAT}, {"sUnit", PARAM_STRING}});
    }
    // The unit's C string points into v[1] and is valid only for the length of this call.
    void Execute(Values v) override { SetMovementSpeed(ParamFloat(v[0]), v[1].c_str()); }
} cmdSetMoveSpeed;

// --- Maps ---

class _CmdCreateMap : public Console::Command {
public:
    _CmdCreateMap() {
        Console::RegisterCommand(this, "tercreatemap", {{"iMapSize", PARAM_INT}, {"iPatchSize", PARAM_INT}});
    }
    void Execute(Values v) override {
        // Both map commands fill the same fields in the same order: a create flag, a file name,
        // map size, patch size, and the main camera's current far distance as the view distance.
        // Creating passes true and an empty file name.
        RunMapCommand({true, {}, ParamInt(v[0]), ParamInt(v[1]), MainCamera().farDistance});
    }
} cmdCreateMap;

class _CmdLoadMap : public Console::Command {
public:
    _CmdLoadMap() {
        Console::RegisterCommand(this, "terloadmap",
                                 {{"sFilename", PARAM_STRING}, {"iMapSize", PARAM_INT}, {"iPatchSize", PARAM_INT}});
    }
    void Execute(Values v) override {
        // Loading passes false and the file name. The two sizes shift one slot to the right.
        RunMapCommand({false, v[0], ParamInt(v[1]), ParamInt(v[2]), MainCamera().farDistance});
    }
} cmdLoadMap;

}  // namespace
