// Phases and progress of a long map build, printed and drawn sparingly.
#include "terrain/build_progress.h"

#include <chrono>
#include <thread>
#include "base/log.h"

namespace BuildProgress {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLongBuild{1000};
constexpr std::chrono::milliseconds kDrawInterval{250};

struct State {
    Drawer drawer = nullptr;
    bool building = false;
    bool isLong = false;
    const char* phase = nullptr;
    bool stopped = false;  // the drawer asked to stop
    Clock::time_point start, lastDrawn;
    std::thread::id owner;  // the thread of the build; its helpers report nothing
};

State& GetState() {
    static State state;
    return state;
}

void PrintPhase(const char* phase) { Console::Printf(100, "Terrain build: %s...\n", phase); }

}  // namespace

void SetDrawer(Drawer drawer) { GetState().drawer = drawer; }

void Begin() {
    State& s = GetState();
    s.building = true;
    s.owner = std::this_thread::get_id();
    s.isLong = false;
    s.stopped = false;
    s.phase = nullptr;
    s.start = s.lastDrawn = Clock::now();
}

void Phase(const char* name) {
    State& s = GetState();
    if (!s.building || s.owner != std::this_thread::get_id()) return;
    s.phase = name;
    if (s.isLong) PrintPhase(name);
    Advance(0);
}

bool Advance(double fraction) {
    State& s = GetState();
    // The owner is written before any helper thread starts and not while
    // they run.
    if (s.owner != std::this_thread::get_id() || !s.building || !s.phase) return true;
    const Clock::time_point now = Clock::now();
    if (s.stopped) return false;
    if (!s.isLong) {
        if (now - s.start < kLongBuild) return true;
        s.isLong = true;
        PrintPhase(s.phase);
    } else if (now - s.lastDrawn < kDrawInterval) {
        return true;
    }
    s.lastDrawn = now;
    const double clamped = fraction < 0 ? 0 : fraction > 1 ? 1 : fraction;
    if (s.drawer && !s.drawer(s.phase, int(clamped * 100))) s.stopped = true;
    return !s.stopped;
}

void End() { GetState().building = false; }

}  // namespace BuildProgress
