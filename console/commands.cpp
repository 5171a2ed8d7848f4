// The command set for the camera, movement, terrain, fog, scripts and the
// debugging switches. Each class has one static instance that registers
// itself while the program's static objects are built.
#include <GL/glew.h>

#include <string>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/config.h"
#include "app/input.h"
#include "app/overlay.h"
#include "app/profiler.h"
#include "console/console.h"
#include "console/toggle.h"
#include "terrain/terrain.h"

namespace {

using Console::PARAM_FLOAT;
using Console::PARAM_INT;
using Console::PARAM_STRING;
using Console::ParamFloat;
using Console::ParamInt;
using Values = const std::string*;

// --- Switches ---

class _Cmdautotype : public Console::Command {
public:
    _Cmdautotype() { Console::RegisterCommand(this, "autotype", {}); }
    void Execute(Values) override { ToggleFlag(Console::GetState().autotype, "Autotype"); }
} cmdAutotype;

class _Cmddrawboundingboxes : public Console::Command {
public:
    _Cmddrawboundingboxes() { Console::RegisterCommand(this, "drawboundingboxes", {}); }
    void Execute(Values) override { ToggleFlag(TerrainDebug().boundingBoxes, "AABB drawing"); }
} cmdDrawBoundingBoxes;

class _Cmddrawfps : public Console::Command {
public:
    _Cmddrawfps() { Console::RegisterCommand(this, "drawfps", {}); }
    void Execute(Values) override { ToggleFlag(fpsEnabled, "Fps"); }
} cmdDrawFps;

class _Cmddrawquadtree : public Console::Command {
public:
    _Cmddrawquadtree() { Console::RegisterCommand(this, "drawquadtree", {}); }
    void Execute(Values) override { ToggleFlag(TerrainDebug().quadtree, "Quadtree drawing"); }
} cmdDrawQuadtree;

class _Cmdexternalcam : public Console::Command {
public:
    _Cmdexternalcam() { Console::RegisterCommand(this, "externalcam", {}); }
    void Execute(Values) override { ToggleFlag(externalCameraEnabled, "External Camera"); }
} cmdExternalCam;

class _Cmdprofiler : public Console::Command {
public:
    _Cmdprofiler() { Console::RegisterCommand(this, "profiler", {}); }
    void Execute(Values) override {
        ToggleFlag(profilerEnabled, "Profiler");
        Profiler::AbandonRuns();
    }
} cmdProfiler;

class _Cmdwireframe : public Console::Command {
public:
    _Cmdwireframe() { Console::RegisterCommand(this, "wireframe", {}); }
    void Execute(Values) override { ToggleFlag(TerrainDebug().wireframe, "Wireframe"); }
} cmdWireframe;

// --- Camera and movement ---

class _CmdCamRotate : public Console::Command {
public:
    _CmdCamRotate() {
        Console::RegisterCommand(this, "camrotate",
                                 {{"fDegree", PARAM_FLOAT}, {"fAxisX", PARAM_FLOAT}, {"fAxisY", PARAM_FLOAT},
                                  {"fAxisZ", PARAM_FLOAT}});
    }
    void Execute(Values v) override {
        mainCamera.Rotate(ParamFloat(v[0]), ParamFloat(v[1]), ParamFloat(v[2]), ParamFloat(v[3]), false);
    }
} cmdCamRotate;

class _CmdCamSetFoV : public Console::Command {
public:
    _CmdCamSetFoV() { Console::RegisterCommand(this, "camsetfov", {{"fFoV", PARAM_FLOAT}}); }
    void Execute(Values v) override { mainCamera.SetFieldOfView(ParamFloat(v[0])); }
} cmdCamSetFoV;

class _CmdCamSetPosition : public Console::Command {
public:
    _CmdCamSetPosition() {
        Console::RegisterCommand(this, "camsetposition", {{"fX", PARAM_FLOAT}, {"fY", PARAM_FLOAT}, {"fZ", PARAM_FLOAT}});
    }
    void Execute(Values v) override {
        if (!mainCamera.SetPosition({ParamFloat(v[0]), ParamFloat(v[1]), ParamFloat(v[2])}))
            Console::Print("ERROR: Camera position needs three finite numbers within 1e30 of the origin!\n");
    }
} cmdCamSetPosition;

class _CmdCamSetViewDistance : public Console::Command {
public:
    _CmdCamSetViewDistance() {
        Console::RegisterCommand(this, "camsetviewdistance", {{"fNear", PARAM_FLOAT}, {"fFar", PARAM_FLOAT}});
    }
    void Execute(Values v) override { mainCamera.SetViewDistance(ParamFloat(v[0]), ParamFloat(v[1])); }
} cmdCamSetViewDistance;

class _CmdSetMoveSpeed : public Console::Command {
public:
    _CmdSetMoveSpeed() {
        Console::RegisterCommand(this, "setmovementspeed", {{"fSpeed", PARAM_FLOAT}, {"sUnit", PARAM_STRING}});
    }
    void Execute(Values v) override { SetMovementSpeed(ParamFloat(v[0]), v[1].c_str()); }
} cmdSetMoveSpeed;

// --- Console, fog ---

class _Cmdlistcommands : public Console::Command {
public:
    _Cmdlistcommands() { Console::RegisterCommand(this, "listcommands", {}); }
    void Execute(Values) override { Console::ListCommands(); }
} cmdListCommands;

class _CmdScript : public Console::Command {
public:
    _CmdScript() { Console::RegisterCommand(this, "script", {{"sScript", PARAM_STRING}}); }
    void Execute(Values v) override {
        // The script's own lines reuse the value slots: take the name first.
        const std::string path = v[0] + ".csf";
        Console::RunScript(path.c_str());
    }
} cmdScript;

class _CmdFogDens : public Console::Command {
public:
    _CmdFogDens() { Console::RegisterCommand(this, "setfogdensity", {{"fDensity", PARAM_FLOAT}}); }
    void Execute(Values v) override { glFogf(GL_FOG_DENSITY, ParamFloat(v[0])); }
} cmdFogDens;

// --- Terrain ---

// The first map command makes the terrain.
Terrain& TerrainForMap() { return CurrentTerrainOrNew(TerrainSettingsFromConfig()); }

// Flips one of the two level-of-detail switches the terrain's mode holds.
void ToggleLodSwitch(bool (*isOn)(LodMode), LodMode (*toggled)(LodMode), const char* label) {
    Terrain* terrain = CurrentTerrain();
    if (terrain == nullptr) return;
    LodMode& mode = terrain->Controls().lod.mode;
    bool on = isOn(mode);
    ToggleFlag(on, label);
    mode = toggled(mode);
}

class _CmdCreateMap : public Console::Command {
public:
    _CmdCreateMap() {
        Console::RegisterCommand(this, "tercreatemap", {{"iMapSize", PARAM_INT}, {"iPatchSize", PARAM_INT}});
    }
    void Execute(Values v) override {
        TerrainForMap().Generate(ParamInt(v[0]), ParamInt(v[1]), mainCamera.farDistance);
    }
} cmdCreateMap;

class _CmdLoadMap : public Console::Command {
public:
    _CmdLoadMap() {
        Console::RegisterCommand(this, "terloadmap",
                                 {{"sFilename", PARAM_STRING}, {"iMapSize", PARAM_INT}, {"iPatchSize", PARAM_INT}});
    }
    void Execute(Values v) override {
        TerrainForMap().LoadHeightmap(v[0].c_str(), ParamInt(v[1]), ParamInt(v[2]), mainCamera.farDistance);
    }
} cmdLoadMap;

class _Cmdterdrawwater : public Console::Command {
public:
    _Cmdterdrawwater() { Console::RegisterCommand(this, "terdrawwater", {}); }
    void Execute(Values) override {
        if (Terrain* terrain = CurrentTerrain()) ToggleFlag(terrain->Controls().drawWater, "Water");
    }
} cmdTerDrawWater;

class _Cmdterloddistance : public Console::Command {
public:
    _Cmdterloddistance() { Console::RegisterCommand(this, "terloddistance", {}); }
    void Execute(Values) override {
        ToggleLodSwitch(PrefersDistanceRule, ToggledDistanceRule, "Distance based LoD selection");
    }
} cmdTerLodDistance;

class _Cmdteruselod : public Console::Command {
public:
    _Cmdteruselod() { Console::RegisterCommand(this, "teruselod", {}); }
    void Execute(Values) override {
        ToggleLodSwitch(SelectsPerPatch, ToggledSelection, "Dynamic LoD selection");
    }
} cmdTerUseLod;

class _CmdSetBaseMap : public Console::Command {
public:
    _CmdSetBaseMap() { Console::RegisterCommand(this, "tersetbasemap", {{"sFilename", PARAM_STRING}}); }
    void Execute(Values v) override {
        if (Terrain* terrain = CurrentTerrain()) terrain->SetBaseMap(v[0].c_str());
    }
} cmdSetBaseMap;

class _CmdSetLoD : public Console::Command {
public:
    _CmdSetLoD() { Console::RegisterCommand(this, "tersetlod", {{"iLoD", PARAM_INT}}); }
    void Execute(Values v) override {
        if (Terrain* terrain = CurrentTerrain()) terrain->SetLod(ParamInt(v[0]));
    }
} cmdSetLoD;

class _CmdSetLodStep : public Console::Command {
public:
    _CmdSetLodStep() { Console::RegisterCommand(this, "tersetlodstep", {{"fLodStep", PARAM_FLOAT}}); }
    void Execute(Values v) override {
        if (Terrain* terrain = CurrentTerrain()) terrain->Controls().lod.lodStep = ParamFloat(v[0]);
    }
} cmdSetLodStep;

class _CmdSetLoDThres : public Console::Command {
public:
    _CmdSetLoDThres() { Console::RegisterCommand(this, "tersetthreshold", {{"fLodThreshold", PARAM_FLOAT}}); }
    void Execute(Values v) override {
        if (Terrain* terrain = CurrentTerrain()) terrain->SetThreshold(ParamFloat(v[0]));
    }
} cmdSetLoDThres;

}  // namespace
