// Console commands that make, configure, list and switch particle systems;
// the table operations print their own confirmations.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "console/console.h"
#include "console/toggle.h"
#include "particles/particles.h"

namespace {

using Console::PARAM_BOOL;
using Console::PARAM_FLOAT;
using Console::PARAM_INT;
using Console::PARAM_STRING;
using Console::ParamBool;
using Console::ParamFloat;
using Values = const std::string*;

// The value comes from ParamInt, so a digits-only value stays within 0 to INT_MAX and the cast
// keeps it unchanged; an empty value gives 0.
uint32_t ParamUnsigned(const std::string& text) { return static_cast<uint32_t>(Console::ParamInt(text)); }

// A count the console would have to clamp or wrap is refused rather than
// used changed: 0 to the largest console integer.
bool ParamCount(const std::string& text, uint32_t& count) {
    // strtoll sets errno only when it fails, so errno is cleared first to make the ERANGE test
    // refer to this call.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Example: "3000000000" parses but exceeds 2147483647, so it is refused with this message
    // rather than clamped as ParamInt would.
    if (errno == ERANGE || value < 0 || value > INT_MAX) {
        Console::PrintfLine(100, "ERROR: Particle count %s does not fit in 0 to %d\n", text.c_str(), INT_MAX);
        return false;
    }
    // The checks above leave value in 0 to INT_MAX, so the cast to uint32_t is exact.
    count = static_cast<uint32_t>(value);
    return true;
}

// The first parameter of most commands here, passed on through ParamUnsigned.
const Console::Param kSystem{"iSystem", PARAM_INT};

class _Cmdpartcreatesystem : public Console::Command {
public:
    // Runs during static initialisation of the namespace-scope object below; GetState builds the
    // registry on first use, so initialisation order does not matter.
    _Cmdpartcreatesystem() { Console::RegisterCommand(this, "partcreatesystem", {}); }
    void Execute(Values) override { CreateParticleSystem(); }
} cmdPartCreateSystem;

class _CmdDeleteParticleSystem : public Console::Command {
public:
    _CmdDeleteParticleSystem() { Console::RegisterCommand(this, "partdeletesystem", {kSystem}); }
    void Execute(Values v) override { DeleteParticleSystem(ParamUnsigned(v[0])); }
} cmdPartDeleteSystem;

class _Cmdpartenableparticles : public Console::Command {
public:
    _Cmdpartenableparticles() { Console::RegisterCommand(this, "partenableparticles", {}); }
    // The new setting is whatever Toggled returns for the current setting and this label.
    void Execute(Values) override { SetParticlesEnabled(Toggled(ParticlesEnabled(), "Particles: ")); }
} cmdPartEnableParticles;

class _CmdEnableParticle : public Console::Command {
public:
    _CmdEnableParticle() { Console::RegisterCommand(this, "partenablesystem", {kSystem, {"bEnable", PARAM_BOOL}}); }
    // The input line closes a bool value as soon as its single 0 or 1 is typed.
    void Execute(Values v) override { EnableParticleSystem(ParamUnsigned(v[0]), ParamBool(v[1])); }
} cmdPartEnableSystem;

class _CmdInitParticle : public Console::Command {
public:
    _CmdInitParticle() {
        // Nine parameters fill slots v[0] to v[8], within the ten slots the console keeps.
        Console::RegisterCommand(this, "partinitsystem",
                                 {kSystem,
                                  {"iCount", PARAM_INT},
                                  {"fLifetime", PARAM_FLOAT},
                                  {"fSize", PARAM_FLOAT},
                                  {"sTexture", PARAM_STRING},
                                  {"fR", PARAM_FLOAT},
                                  {"fG", PARAM_FLOAT},
                                  {"fB", PARAM_FLOAT},
                                  {"fA", PARAM_FLOAT}});
    }
    void Execute(Values v) override {
        uint32_t count = 0;
        // The count is checked first; when it is refused, nothing is initialised and the printed
        // error is the only result.
        if (!ParamCount(v[1], count)) return;
        // v[4].c_str() points into the console's own parameter slot, which ClearLine empties after
        // Execute returns, so it is only valid during this call.
        InitParticleSystem(ParamUnsigned(v[0]), count, ParamFloat(v[2]), ParamFloat(v[3]), v[4].c_str(),
                           ParamFloat(v[5]), ParamFloat(v[6]), ParamFloat(v[7]), ParamFloat(v[8]));
    }
} cmdPartInitSystem;

class _Cmdpartlistsystems : public Console::Command {
public:
    _Cmdpartlistsystems() { Console::RegisterCommand(this, "partlistsystems", {}); }
    void Execute(Values) override { ListParticleSystems(); }
} cmdPartListSystems;

class _CmdPauseParticle : public Console::Command {
public:
    _CmdPauseParticle() { Console::RegisterCommand(this, "partpausesystem", {kSystem, {"bPause", PARAM_BOOL}}); }
    void Execute(Values v) override { PauseParticleSystem(ParamUnsigned(v[0]), ParamBool(v[1])); }
} cmdPartPauseSystem;

class _Cmdpartpointsprites : public Console::Command {
public:
    _Cmdpartpointsprites() { Console::RegisterCommand(this, "partpointsprites", {}); }
    void Execute(Values) override {
        SetPointSpritesEnabled(Toggled(PointSpritesEnabled(), "Point Sprites for Particles: "));
    }
} cmdPartPointSprites;

class _CmdResetParticle : public Console::Command {
public:
    _CmdResetParticle() { Console::RegisterCommand(this, "partresetsystem", {kSystem, {"bRun", PARAM_BOOL}}); }
    void Execute(Values v) override { ResetParticleSystem(ParamUnsigned(v[0]), ParamBool(v[1])); }
} cmdPartResetSystem;

class _CmdParticleCount : public Console::Command {
public:
    _CmdParticleCount() { Console::RegisterCommand(this, "partsetamount", {kSystem, {"iCount", PARAM_INT}}); }
    void Execute(Values v) override {
        uint32_t count = 0;
        // A refused count leaves the system untouched; only the error line is printed.
        if (ParamCount(v[1], count)) SetParticleCount(ParamUnsigned(v[0]), count);
    }
} cmdPartSetAmount;

class _CmdParticleColor : public Console::Command {
public:
    _CmdParticleColor() {
        Console::RegisterCommand(
            this, "partsetcolor",
            {kSystem, {"fR", PARAM_FLOAT}, {"fG", PARAM_FLOAT}, {"fB", PARAM_FLOAT}, {"fA", PARAM_FLOAT}});
    }
    void Execute(Values v) override {
        // The four colour values are passed as typed; no range is enforced here.
        SetParticleColor(ParamUnsigned(v[0]), ParamFloat(v[1]), ParamFloat(v[2]), ParamFloat(v[3]), ParamFloat(v[4]));
    }
} cmdPartSetColor;

class _CmdParticleLife : public Console::Command {
public:
    _CmdParticleLife() { Console::RegisterCommand(this, "partsetlifetime", {kSystem, {"fLifetime", PARAM_FLOAT}}); }
    void Execute(Values v) override { SetParticleLifetime(ParamUnsigned(v[0]), ParamFloat(v[1])); }
} cmdPartSetLifetime;

class _CmdParticleSize : public Console::Command {
public:
    _CmdParticleSize() { Console::RegisterCommand(this, "partsetsize", {kSystem, {"fSize", PARAM_FLOAT}}); }
    void Execute(Values v) override { SetParticleSize(ParamUnsigned(v[0]), ParamFloat(v[1])); }
} cmdPartSetSize;

class _CmdParticleTexture : public Console::Command {
public:
    _CmdParticleTexture() { Console::RegisterCommand(this, "partsettexture", {kSystem, {"sFilename", PARAM_STRING}}); }
    // The filename points into the console's slot and is valid only for the duration of the call.
    void Execute(Values v) override { SetParticleTexture(ParamUnsigned(v[0]), v[1].c_str()); }
} cmdPartSetTexture;

}  // namespace
