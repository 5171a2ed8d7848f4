#include "app/profiler.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include "console/font.h"
#include "formats/data_files.h"
#include "resources/material_manager.h"
#include "resources/overlay_batch.h"

namespace Profiler {

// The sections live for the whole run: their call sites keep pointers to them.
State& GetState() {
    static State state;
    return state;
}

std::vector<std::unique_ptr<ProfilerSection>>& Sections() { return GetState().sections; }

bool Enabled() { return GetState().enabled; }

void SetEnabled(bool enabled) {
    GetState().enabled = enabled;
    AbandonRuns();
}

namespace {

constexpr double kMaxSamples = 1 << 16;

// Samples kept for a history; at least two, so that the graph has a width
// and the ring a slot whatever the caller asks for.
uint32_t SampleCount(float interval, float history) {
    const double count = interval == 0 ? history : static_cast<double>(history) / static_cast<double>(interval);
    if (!(count >= 2)) return 2;
    return static_cast<uint32_t>(std::min(count, kMaxSamples));
}

uint64_t ReadTick() { return GetState().tickSource(); }

void MeasureTickOverhead(State& state) {
    const uint64_t first = ReadTick();
    const uint64_t second = ReadTick();
    state.tickOverhead = static_cast<uint32_t>(second) - static_cast<uint32_t>(first);
}

// Average ticks per run, held inside the sample range: a run shorter than
// the read overhead must not wrap to a huge count, nor a very long one to a small.
uint32_t AverageRun(const ProfilerSection& section) {
    const int64_t average = static_cast<int64_t>(section.accumulatedTicks) / static_cast<int64_t>(section.runs);
    return static_cast<uint32_t>(std::clamp<int64_t>(average, 0, std::numeric_limits<uint32_t>::max()));
}

void RecomputeExtremes(ProfilerSection& s) {
    if (s.minimum == 0) s.minimum = *std::min_element(s.samples.begin(), s.samples.end());
    if (s.maximum == 0) s.maximum = *std::max_element(s.samples.begin(), s.samples.end());
}

uint32_t RingSize(const ProfilerSection& s) { return static_cast<uint32_t>(s.samples.size()); }

// Top of the graph: the smallest power of ten not below the maximum.
void UpdateGraphScale(ProfilerSection& s) {
    float top = 1;
    if (s.maximum > 1) {
        while (static_cast<float>(s.maximum) > top) top *= 10;
    }
    s.inverseVerticalScale = 1 / top;
}

uint32_t NewestSample(const ProfilerSection& s) {
    return s.samples[s.writeIndex == 0 ? RingSize(s) - 1 : s.writeIndex - 1];
}

}  // namespace

ProfilerSection* CreateSection(const char* name, float interval, float history) {
    State& state = GetState();
    auto section = std::make_unique<ProfilerSection>();
    section->timer.stamp = ReadTick();
    section->interval = interval;
    section->history = history;
    section->name = name;
    if (state.tickOverhead == 0) MeasureTickOverhead(state);
    section->samples.assign(SampleCount(interval, history), 0);
    section->timer.stamp = ReadTick();
    section->horizontalStep = 1.0f / static_cast<float>(RingSize(*section) - 1);
    section->inverseVerticalScale = 1;  // top 1 until the first sample
    if (!Font::Loaded()) Font::Load(kSmallFontFile);
    state.sections.push_back(std::move(section));
    return state.sections.back().get();
}

void Begin(ProfilerSection* section) {
    if (!Enabled()) return;
    section->startTick = ReadTick();
    section->begun = true;
}

void End(ProfilerSection* section) {
    if (!Enabled()) return;
    // A run whose start was not measured (the profiler was switched on in
    // between) has no duration to add.
    if (!section->begun) return;
    section->begun = false;
    const uint64_t now = ReadTick();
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
    for (const std::unique_ptr<ProfilerSection>& section : GetState().sections) section->begun = false;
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
    s.average = static_cast<uint32_t>(s.ringSum / RingSize(s));
    s.samples[s.writeIndex] = value;
    s.writeIndex += 1;
    RecomputeExtremes(s);
    if (s.writeIndex >= RingSize(s)) s.writeIndex = 0;
    UpdateGraphScale(s);
}

void CountFrame() {
    State& state = GetState();
    // The first frame only starts the clock: counting from a reading of 0
    // would give a meaningless first figure.
    if (!state.frameClockStarted) {
        state.lastFrameTick = ReadTick();
        state.frameCounter = 0;
        state.frameClockStarted = true;
        return;
    }
    state.frameCounter += 1;
    if (state.frameCounter <= 50) return;
    const uint64_t now = ReadTick();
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
    static const Row rows[] = {{24, 1.0f},   {28, 0.857f}, {35, 0.8f},  {40, 0.75f},
                               {54, 0.666f}, {60, 0.6f},   {70, 0.57f}, {77, 0.5454f}};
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
    OverlayBatch::AddQuad({0, 0, 1, 1});
}

void DrawGrid() {
    static const float vertical[] = {0.125f, 0.375f, 0.625f, 0.875f, 0.25f, 0.5f, 0.75f};
    static const float horizontal[] = {0.25f, 0.5f, 0.75f};
    SetColor(0, 0.5f, 0, 0.75f);
    for (float x : vertical) OverlayBatch::AddLine(x, 0, x, 1);
    for (float y : horizontal) OverlayBatch::AddLine(0, y, 1, y);
}

// Sample k in age order (the oldest first) at 1 - v / top: 0 lies on the
// bottom edge, the top value on the top edge.
float HistoryHeight(const ProfilerSection& s, uint32_t k) {
    return 1 - s.inverseVerticalScale * static_cast<float>(s.samples[(s.writeIndex + k) % RingSize(s)]);
}

// Oldest sample on the left edge, newest on the right.
void DrawHistory(const ProfilerSection& s) {
    SetColor(1, 1, 1, 1.75f);
    for (uint32_t k = 1; k < RingSize(s); ++k)
        OverlayBatch::AddLine(s.horizontalStep * static_cast<float>(k - 1), HistoryHeight(s, k - 1),
                              s.horizontalStep * static_cast<float>(k), HistoryHeight(s, k));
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
    // The graph's unit square is the 24 x 15 panel; the labels are placed in
    // units of the section.
    OverlayBatch::SetPlacement({x, y, scale * 24, scale * 15});
    DrawPanel();
    DrawGrid();
    DrawHistory(*section);
    OverlayBatch::SetPlacement({x, y, scale, scale});
    DrawLabels(*section);
    OverlayBatch::SetPlacement({});
    SetColor(1, 1, 1, 1);
    // Left on, as by every overlay drawer, even when no font draws the labels.
    MaterialManager::EnableTexture2D();
}

void DrawAll() {
    if (!Enabled()) return;
    CountFrame();
    const std::vector<std::unique_ptr<ProfilerSection>>& sections = Sections();
    const GraphLayout layout = LayoutFor(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        float x, y;
        GraphPosition(i, layout, x, y);
        DrawSection(sections[i].get(), x, y, layout.scale);
    }
}

}  // namespace Profiler
