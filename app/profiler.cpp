#include "app/profiler.h"

#include <GL/glew.h>
#include <algorithm>
#include <cstdio>
#include <limits>
#include "console/font.h"
#include "formats/data_files.h"
#include "resources/material_manager.h"

bool profilerEnabled = true;

namespace Profiler {

uint64_t (*tickSource)() = &Timer::ReadTicks;

// Never destroyed: the sections live for the whole run, and must stay
// reachable from here until the process is gone.
State& GetState() {
    static State& state = *new State;
    return state;
}

std::vector<ProfilerSection*>& Sections() { return GetState().sections; }

namespace {

constexpr double kMaxSamples = 1 << 16;

// Samples kept for a history; at least two, so that the graph has a width
// and the ring a slot whatever the caller asks for.
uint32_t SampleCount(float interval, float history) {
    const double count = interval == 0 ? history : static_cast<double>(history) / static_cast<double>(interval);
    if (!(count >= 2)) return 2;
    return static_cast<uint32_t>(std::min(count, kMaxSamples));
}

void MeasureTickOverhead(State& state) {
    const uint64_t first = tickSource();
    const uint64_t second = tickSource();
    state.tickOverhead = static_cast<uint32_t>(second) - static_cast<uint32_t>(first);
}

// Average ticks per run, held inside the sample range: a run shorter than
// the read overhead must not wrap to a huge count, nor a very long one to a small.
uint32_t AverageRun(const ProfilerSection& section) {
    const int64_t average = static_cast<int64_t>(section.accumulatedTicks) / static_cast<int64_t>(section.runs);
    return static_cast<uint32_t>(std::clamp<int64_t>(average, 0, std::numeric_limits<uint32_t>::max()));
}

void RecomputeExtremes(ProfilerSection& s) {
    const uint32_t* begin = s.samples;
    const uint32_t* end = s.samples + s.n;
    if (s.minimum == 0) s.minimum = *std::min_element(begin, end);
    if (s.maximum == 0) s.maximum = *std::max_element(begin, end);
}

// Top of the graph: the smallest power of ten not below the maximum.
void UpdateGraphScale(ProfilerSection& s) {
    float top = 1;
    if (s.maximum > 1) {
        while (static_cast<float>(s.maximum) > top) top *= 10;
    }
    s.inverseVerticalScale = 1 / top;
}

uint32_t NewestSample(const ProfilerSection& s) { return s.samples[s.writeIndex == 0 ? s.n - 1 : s.writeIndex - 1]; }

}  // namespace

ProfilerSection* CreateSection(const char* name, float interval, float history) {
    State& state = GetState();
    ProfilerSection* section = new ProfilerSection;
    section->timer.stamp = tickSource();
    section->interval = interval;
    section->history = history;
    section->name = name;
    if (state.tickOverhead == 0) MeasureTickOverhead(state);
    section->n = SampleCount(interval, history);
    section->samples = new uint32_t[section->n]();
    section->timer.stamp = tickSource();
    section->horizontalStep = 1.0f / static_cast<float>(section->n - 1);
    section->inverseVerticalScale = 1;  // top 1 until the first sample
    if (!Font::fontLoaded) Font::Load(kSmallFontFile);
    state.sections.push_back(section);
    return section;
}

void Begin(ProfilerSection* section) {
    if (!profilerEnabled) return;
    section->startTick = tickSource();
    section->begun = true;
}

void End(ProfilerSection* section) {
    if (!profilerEnabled) return;
    // A run whose start was not measured (the profiler was switched on in
    // between) has no duration to add.
    if (!section->begun) return;
    section->begun = false;
    const uint64_t now = tickSource();
    section->accumulatedTicks += now - section->startTick - GetState().tickOverhead;
    // One tick reading serves the run and the lap: End costs one serialised read.
    section->elapsed += section->timer.LapAt(now);
    section->runs += 1;
    if (section->elapsed < section->interval) return;
    AddSample(*section, AverageRun(*section));
    section->elapsed -= section->interval;
    section->accumulatedTicks = 0;
    section->runs = 0;
}

void AbandonRuns() {
    for (ProfilerSection* section : GetState().sections) section->begun = false;
}

void AddSample(ProfilerSection& s, uint32_t value) {
    const uint32_t old = s.samples[s.writeIndex];
    // 0 stands for "unknown, recompute from the ring".
    if (value >= s.maximum) {
        s.maximum = value;
    } else if (old == s.maximum) {
        s.maximum = 0;
    }
    if (value <= s.minimum) {
        s.minimum = value;
    } else if (old == s.minimum) {
        s.minimum = 0;
    }
    s.ringSum = s.ringSum + value - old;
    s.average = static_cast<uint32_t>(s.ringSum / s.n);
    s.samples[s.writeIndex] = value;
    s.writeIndex += 1;
    RecomputeExtremes(s);
    if (s.writeIndex >= s.n) s.writeIndex = 0;
    UpdateGraphScale(s);
}

void CountFrame() {
    State& state = GetState();
    // The first frame only starts the clock: counting from a reading of 0
    // would give a meaningless first figure.
    if (!state.frameClockStarted) {
        state.lastFrameTick = tickSource();
        state.frameCounter = 0;
        state.frameClockStarted = true;
        return;
    }
    state.frameCounter += 1;
    if (state.frameCounter <= 50) return;
    const uint64_t now = tickSource();
    const uint64_t perFrame = (now - state.lastFrameTick) / state.frameCounter;
    state.ticksPerFrame = static_cast<uint32_t>(std::min<uint64_t>(perFrame, std::numeric_limits<uint32_t>::max()));
    state.lastFrameTick = now;
    state.frameCounter = 0;
}

GraphLayout LayoutFor(size_t sectionCount) {
    struct Row {
        size_t last;
        float scale;
    };
    static const Row rows[] = {{24, 1.0f},    {28, 0.857f}, {35, 0.8f},     {40, 0.75f},
                               {54, 0.666f}, {60, 0.6f},   {70, 0.57f},    {77, 0.5454f}};
    float scale = 0.5f;
    for (const Row& row : rows) {
        if (sectionCount <= row.last) {
            scale = row.scale;
            break;
        }
    }
    // 6 over the float 0.6, divided in double precision, is just below 10:
    // hence 9 graphs per column there.
    return {scale, static_cast<int>(6.0 / static_cast<double>(scale))};
}

void GraphPosition(size_t i, GraphLayout layout, float& x, float& y) {
    const size_t m = static_cast<size_t>(layout.perColumn);
    x = layout.scale * static_cast<float>(i / m * 25) + 0.5f;
    y = layout.scale * static_cast<float>(i % m * 16) + 3.5f;
}

TickUnit UnitFor(uint32_t maximum) {
    if (maximum > 1000000) return {1000000, "mt"};
    if (maximum > 1000) return {1000, "kt"};
    return {1, "t"};
}

void FormatLabels(const ProfilerSection& s, uint32_t ticksPerFrame, SectionLabels& labels) {
    const TickUnit unit = UnitFor(s.maximum);
    // Before the frame length is known the shares read 0 rather than dividing by zero.
    const float percent = ticksPerFrame == 0 ? 0.0f : 100.0f / static_cast<float>(ticksPerFrame);
    std::snprintf(labels.statistics, sizeof labels.statistics, "%d(%.1f%%)\n%d(%.1f%%)\n%d(%.1f%%)",
                  static_cast<int>(s.maximum / unit.divisor), static_cast<double>(s.maximum * percent),
                  static_cast<int>(s.average / unit.divisor), static_cast<double>(s.average * percent),
                  static_cast<int>(s.minimum / unit.divisor), static_cast<double>(s.minimum * percent));
    const float top = 1 / (static_cast<float>(unit.divisor) * s.inverseVerticalScale);
    std::snprintf(labels.top, sizeof labels.top, "%.0f%s", static_cast<double>(top), unit.suffix);
    std::snprintf(labels.history, sizeof labels.history, s.interval == 0 ? "-%.0f" : "-%.2fs",
                  static_cast<double>(s.history));
    std::snprintf(labels.newest, sizeof labels.newest, "%d%s", static_cast<int>(NewestSample(s) / unit.divisor),
                  unit.suffix);
}

namespace {

void DrawPanel() {
    SetColor(0, 0.3f, 0, 0.75f);
    MaterialManager::DisableTexture2D();
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(0, 1);
    glVertex2f(1, 1);
    glVertex2f(1, 0);
    glEnd();
}

void DrawGrid() {
    static const float vertical[] = {0.125f, 0.375f, 0.625f, 0.875f, 0.25f, 0.5f, 0.75f};
    static const float horizontal[] = {0.25f, 0.5f, 0.75f};
    SetColor(0, 0.5f, 0, 0.75f);
    glBegin(GL_LINES);
    for (float x : vertical) {
        glVertex2f(x, 0);
        glVertex2f(x, 1);
    }
    for (float y : horizontal) {
        glVertex2f(0, y);
        glVertex2f(1, y);
    }
    glEnd();
}

// Oldest sample on the left edge, newest on the right.
void DrawHistory(const ProfilerSection& s) {
    glTranslatef(0, 1, 0);
    glScalef(s.horizontalStep, -s.inverseVerticalScale, 0);
    SetColor(1, 1, 1, 1.75f);
    glBegin(GL_LINE_STRIP);
    for (uint32_t k = 0; k < s.n; ++k) {
        const uint32_t slot = (s.writeIndex + k) % s.n;
        glVertex2f(static_cast<float>(k), static_cast<float>(s.samples[slot]));
    }
    glEnd();
}

void DrawLabels(const ProfilerSection& s) {
    SectionLabels labels;
    FormatLabels(s, GetState().ticksPerFrame, labels);
    SetColor(1, 1, 1, 0.75f);
    Font::DrawText(s.name, 0, 0, 2, false);
    Font::DrawText(labels.statistics, 0, 4.5f, 2, false);
    Font::DrawText(labels.top, 24, 0, 2, true);
    Font::DrawText(labels.history, 0, 13, 2, false);
    Font::DrawText(labels.newest, 24, 13, 2, true);
}

}  // namespace

void DrawSection(ProfilerSection* section, float x, float y, float scale) {
    glPushMatrix();
    glTranslatef(x, y, 0);
    glScalef(scale, scale, 0);
    glPushMatrix();
    glScalef(24, 15, 0);
    DrawPanel();
    DrawGrid();
    DrawHistory(*section);
    MaterialManager::EnableTexture2D();
    glPopMatrix();
    DrawLabels(*section);
    glPopMatrix();
    SetColor(1, 1, 1, 1);
}

void DrawAll() {
    if (!profilerEnabled) return;
    CountFrame();
    const std::vector<ProfilerSection*>& sections = Sections();
    const GraphLayout layout = LayoutFor(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        float x, y;
        GraphPosition(i, layout, x, y);
        DrawSection(sections[i], x, y, layout.scale);
    }
}

}  // namespace Profiler
