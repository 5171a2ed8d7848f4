// The command set for the console, terrain, fog, scripts and the terrain's
// debugging switches (the application shell's commands, and the two that
// make a map, live in app/). Each class has one static instance that
// registers itself while the program's static objects are built.
#include <GL/glew.h>

#include <string>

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
    // An empty parameter list means the command takes no arguments.
    _Cmdautotype() { Console::RegisterCommand(this, "autotype", {}); }
    void Execute(Values) override { ToggleFlag(Console::GetState().autotype, "Autotype"); }
} cmdAutotype;

class _Cmddrawboundingboxes : public Console::Command {
public:
    _Cmddrawboundingboxes() { Console::RegisterCommand(this, "drawboundingboxes", {}); }
    // Debug switches live in TerrainDebug(), so they flip even when no terrain is current.
    void Execute(Values) override { ToggleFlag(TerrainDebug().boundingBoxes, "AABB drawing"); }
} cmdDrawBoundingBoxes;

class _Cmddrawquadtree : public Console::Command {
public:
    _Cmddrawquadtree() { Console::RegisterCommand(this, "drawquadtree", {}); }
    void Execute(Values) override { ToggleFlag(TerrainDebug().quadtree, "Quadtree drawing"); }
} cmdDrawQuadtree;

class _Cmdwireframe : public Console::Command {
public:
    _Cmdwireframe() { Console::RegisterCommand(this, "wireframe", {}); }
    void Execute(Values) override { ToggleFlag(TerrainDebug().wireframe, "Wireframe"); }
} cmdWireframe;

// --- Console, fog ---

class _Cmdlistcommands : public Console::Command {
public:
    _Cmdlistcommands() { Console::RegisterCommand(this, "listcommands", {}); }
    void Execute(Values) override { Console::ListCommands(); }
} cmdListCommands;

class _CmdScript : public Console::Command {
public:
    _CmdScript() { Console::RegisterCommand(this, "script", {{"sScript", PARAM_STRING}}); }
    // The name is given without extension; for example "intro" runs "intro.csf".
    void Execute(Values v) override {
        // The script's own lines reuse the value slots: take the name first.
        const std::string path = v[0] + ".csf";
        // path lives until Execute returns, so the pointer passed to RunScript stays valid for the
        // whole run of the script.
        Console::RunScript(path.c_str());
    }
} cmdScript;

class _CmdFogDens : public Console::Command {
public:
    _CmdFogDens() { Console::RegisterCommand(this, "setfogdensity", {{"fDensity", PARAM_FLOAT}}); }
    // Sets the density straight on the current OpenGL context, so it needs a context when it runs.
    void Execute(Values v) override { glFogf(GL_FOG_DENSITY, ParamFloat(v[0])); }
} cmdFogDens;

// --- Terrain ---

// The current terrain for a command that works on the resident map's
// levels or textures; with streamed land current, one line says so instead.
Terrain* MapTerrain(const char* command) {
    // A null result passes straight through, so the commands that use this do nothing when no
    // terrain exists, and print nothing either.
    Terrain* terrain = CurrentTerrain();
    if (terrain && terrain->HasLand()) {
        Console::Printf(120, "%s applies to the resident map only, not to streamed land\n", command);
        return nullptr;
    }
    return terrain;
}

// Flips one of the two level-of-detail switches the terrain's mode holds.
void ToggleLodSwitch(bool (*isOn)(LodMode), LodMode (*toggled)(LodMode), const char* label, const char* command) {
    Terrain* terrain = MapTerrain(command);
    if (terrain == nullptr) return;
    LodMode& mode = terrain->Controls().lod.mode;
    // on is a local copy used only so ToggleFlag can report the new state; the mode itself changes
    // only through toggled(), because one LodMode value holds both switches.
    bool on = isOn(mode);
    ToggleFlag(on, label);
    mode = toggled(mode);
}

class _Cmdterdrawwater : public Console::Command {
public:
    _Cmdterdrawwater() { Console::RegisterCommand(this, "terdrawwater", {}); }
    void Execute(Values) override {
        // This uses CurrentTerrain rather than MapTerrain, so water can be toggled on streamed
        // land too.
        if (Terrain* terrain = CurrentTerrain()) ToggleFlag(terrain->Controls().drawWater, "Water");
    }
} cmdTerDrawWater;

class _Cmdterloddistance : public Console::Command {
public:
    _Cmdterloddistance() { Console::RegisterCommand(this, "terloddistance", {}); }
    void Execute(Values) override {
        // PrefersDistanceRule reads the switch from the mode, and ToggledDistanceRule returns the
        // mode with that switch flipped.
        ToggleLodSwitch(PrefersDistanceRule, ToggledDistanceRule, "Distance based LoD selection", "terloddistance");
    }
} cmdTerLodDistance;

class _Cmdteruselod : public Console::Command {
public:
    _Cmdteruselod() { Console::RegisterCommand(this, "teruselod", {}); }
    void Execute(Values) override {
        ToggleLodSwitch(SelectsPerPatch, ToggledSelection, "Dynamic LoD selection", "teruselod");
    }
} cmdTerUseLod;

class _CmdSetBaseMap : public Console::Command {
public:
    _CmdSetBaseMap() { Console::RegisterCommand(this, "tersetbasemap", {{"sFilename", PARAM_STRING}}); }
    void Execute(Values v) override {
        // The filename goes to SetBaseMap as typed, with no extension added, unlike script.
        if (Terrain* terrain = MapTerrain("tersetbasemap")) terrain->SetBaseMap(v[0].c_str());
    }
} cmdSetBaseMap;

class _CmdSetLoD : public Console::Command {
public:
    _CmdSetLoD() { Console::RegisterCommand(this, "tersetlod", {{"iLoD", PARAM_INT}}); }
    void Execute(Values v) override {
        // The integer level is passed on without any range check here, so SetLod must handle
        // values that are out of range.
        if (Terrain* terrain = MapTerrain("tersetlod")) terrain->SetLod(ParamInt(v[0]));
    }
} cmdSetLoD;

class _CmdSetLodStep : public Console::Command {
public:
    _CmdSetLodStep() { Console::RegisterCommand(this, "tersetlodstep", {{"fLodStep", PARAM_FLOAT}}); }
    void Execute(Values v) override {
        // The step is written straight into the controls, with no setter in between.
        if (Terrain* terrain = MapTerrain("tersetlodstep")) terrain->Controls().lod.lodStep = ParamFloat(v[0]);
    }
} cmdSetLodStep;

class _CmdSetLoDThres : public Console::Command {
public:
    _CmdSetLoDThres() { Console::RegisterCommand(this, "tersetthreshold", {{"fLodThreshold", PARAM_FLOAT}}); }
    void Execute(Values v) override {
        // Unlike the other level-of-detail commands, the threshold uses CurrentTerrain, so it also
        // reaches streamed land and goes through SetThreshold.
        if (Terrain* terrain = CurrentTerrain()) terrain->SetThreshold(ParamFloat(v[0]));
    }
} cmdSetLoDThres;

}  // namespace
