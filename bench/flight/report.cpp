/*
 * Turns measured frames into printed reports: per-map result blocks, a markdown table over every
 * map and mode, per-land blocks and one markdown row per land with a line of goals. Each Measure
 * pulls one figure out of a FrameSample, and Percentile, Sum and Median reduce it over a Column's
 * frames, so every row is a measure plus a reduction. LandSummary packs a land's table row and its
 * goals line into one string split by a newline. PrintLandSummary later splits those strings at
 * the first newline, after they have come back from the child processes in main.cpp, and prints
 * all rows before all goals lines.
 */
#include "bench/flight/report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "raster/network_files.h"

namespace {

using Measure = std::function<double(const FrameSample&)>;

// Nearest-rank percentile of one measure over a column's frames.
double Percentile(const Column& column, const Measure& measure, double fraction) {
    // The values are copied out of the frames before sorting, so the column itself keeps frame
    // order.
    std::vector<double> values;
    for (const FrameSample& frame : column.frames) values.push_back(measure(frame));
    // An empty column returns 0 here, before values.size() - 1 could wrap around below zero.
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Adding 0.5 and truncating rounds to the nearest index. With 240 frames, p95 gives 0.95 × 239
    // + 0.5 = 227.55, so index 227; a fraction of 1.0 gives the last index, the maximum; the
    // median gives 119.5 + 0.5, so index 120.
    const size_t rank = size_t(fraction * double(values.size() - 1) + 0.5);
    return values[std::min(rank, values.size() - 1)];
}

// The total of a measure over every frame, used where a ratio of totals is wanted rather than a
// mean of per-frame ratios.
double Sum(const Column& column, const Measure& measure) {
    double sum = 0;
    for (const FrameSample& frame : column.frames) sum += measure(frame);
    return sum;
}

// Each measure reads one field of a frame as a double, so any counter can go through Percentile
// and Sum alike.
const Measure kWall = [](const FrameSample& f) { return f.wallMs; };
const Measure kCpu = [](const FrameSample& f) { return f.cpuMs; };
const Measure kTriangles = [](const FrameSample& f) { return double(f.triangles); };
const Measure kPatches = [](const FrameSample& f) { return double(f.gl.patches); };
const Measure kDraws = [](const FrameSample& f) { return double(f.gl.draws); };
const Measure kCalls = [](const FrameSample& f) { return double(f.gl.calls); };
const Measure kTerrainCalls = [](const FrameSample& f) { return double(f.gl.terrainPassCalls); };

const Measure kFinish = [](const FrameSample& f) { return f.finishMs; };
const Measure kCull = [](const FrameSample& f) { return f.terrain.cullMs; };
const Measure kSelect = [](const FrameSample& f) { return f.land.selectMs; };
const Measure kRender = [](const FrameSample& f) { return f.terrain.renderMs; };
// The viewer's own terrain work per frame: culling plus rendering, without the sky, water and
// other passes.
const Measure kViewer = [](const FrameSample& f) { return f.terrain.cullMs + f.terrain.renderMs; };
const Measure kPixelError = [](const FrameSample& f) { return double(f.land.pixelError); };
const Measure kNodesDrawn = [](const FrameSample& f) { return double(f.land.nodesDrawn); };
const Measure kResidentNodes = [](const FrameSample& f) { return double(f.land.residentNodes); };
// Bytes to megabytes by 2^20.
const Measure kResidentMb = [](const FrameSample& f) { return double(f.land.residentBytes) / (1 << 20); };
const Measure kPendingReads = [](const FrameSample& f) { return double(f.land.pendingReads); };
const Measure kUploads = [](const FrameSample& f) { return double(f.land.uploads); };
const Measure kLevelsShort = [](const FrameSample& f) { return double(f.land.levelsShortUnderCamera); };

// Takes its vector by value, so sorting leaves the caller's times alone. For an even count it
// picks the upper middle value rather than averaging: 30 floor frames give index 15. It returns 0
// when empty.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A ratio of totals over the whole column, so frames with many patches weigh more. It is 0 when no
// patch was drawn, for example in a column with no patch counts.
double CallsPerPatch(const Column& column) {
    const double patches = Sum(column, kPatches);
    return patches > 0 ? Sum(column, kTerrainCalls) / patches : 0;
}

// Fragments that passed the depth test in one pass, per pixel and frame.
double FragmentsPerPixel(const Column& column, const std::string& pass, int pixels) {
    // An empty pass name counts the samples of every pass, which gives the whole-frame row.
    double samples = 0;
    for (const FrameSample& frame : column.frames)
        for (const PassFragments& p : frame.fragments)
            if (pass.empty() || p.pass == pass) samples += double(p.samples);
    // Averages per frame first, then per pixel: 2,000,000 samples a frame over 1,000,000 pixels
    // gives 2.00.
    return column.frames.empty() ? 0 : samples / double(column.frames.size()) / pixels;
}

// Each pass name appears once, in the order it was first seen across the columns and frames, so
// rows come out in drawing order.
std::vector<std::string> PassNames(const std::vector<Column>& columns) {
    std::vector<std::string> names;
    for (const Column& column : columns)
        for (const FrameSample& frame : column.frames)
            for (const PassFragments& p : frame.fragments)
                if (std::find(names.begin(), names.end(), p.pass) == names.end()) names.push_back(p.pass);
    return names;
}

// One label padded to 34 characters, then one value per column in the given format. The format
// sets each column's width.
void PrintRow(const MapResult& result, const char* label, const std::function<double(const Column&)>& value,
              const char* format) {
    std::printf("  %-34s", label);
    for (const Column& column : result.columns) std::printf(format, value(column));
    std::printf("\n");
}

// The header row prints the mode names at width 14, matching the %14 formats of the rows so the
// values sit under their modes.
void PrintFrameRows(const MapResult& r) {
    std::printf("  %-34s", "");
    for (const Column& column : r.columns) std::printf("%14s", column.mode.c_str());
    std::printf("\n");
    PrintRow(
        r, "frame wall ms: median", [](const Column& c) { return Percentile(c, kWall, 0.5); }, "%14.1f");
    PrintRow(
        r, "               p95", [](const Column& c) { return Percentile(c, kWall, 0.95); }, "%14.1f");
    PrintRow(
        r, "               max", [](const Column& c) { return Percentile(c, kWall, 1.0); }, "%14.1f");
    PrintRow(
        r, "main-thread CPU ms: median", [](const Column& c) { return Percentile(c, kCpu, 0.5); }, "%14.1f");
    PrintRow(
        r, "                    p95", [](const Column& c) { return Percentile(c, kCpu, 0.95); }, "%14.1f");
    PrintRow(
        r, "                    max", [](const Column& c) { return Percentile(c, kCpu, 1.0); }, "%14.1f");
    PrintRow(
        r, "triangles (median)", [](const Column& c) { return Percentile(c, kTriangles, 0.5); }, "%14.0f");
    PrintRow(
        r, "patches drawn (median)", [](const Column& c) { return Percentile(c, kPatches, 0.5); }, "%14.0f");
    PrintRow(
        r, "draw calls (median)", [](const Column& c) { return Percentile(c, kDraws, 0.5); }, "%14.0f");
    PrintRow(
        r, "GL calls (median)", [](const Column& c) { return Percentile(c, kCalls, 0.5); }, "%14.0f");
    PrintRow(r, "terrain-pass GL calls per patch", CallsPerPatch, "%14.2f");
    // Captured by reference in the lambdas below, as is pass; both outlive every PrintRow call
    // that uses them.
    const int pixels = r.pixels;
    for (const std::string& pass : PassNames(r.columns)) {
        const std::string label = "fragments/pixel: " + pass;
        PrintRow(
            r, label.c_str(), [&](const Column& c) { return FragmentsPerPixel(c, pass, pixels); }, "%14.2f");
    }
    PrintRow(
        r, "fragments/pixel: whole frame", [&](const Column& c) { return FragmentsPerPixel(c, "", pixels); }, "%14.2f");
}

}  // namespace

// The frame count is read from the first column only; every mode of a map runs the same number of
// frames in main.cpp.
void PrintMapResult(const MapResult& r) {
    std::printf("\n== %s: map %d, patch %d, %d frames ==\n", r.map.name.c_str(), r.map.mapSize, r.patchSize,
                r.columns.empty() ? 0 : int(r.columns[0].frames.size()));
    std::printf("  %-34s%.2f s (CPU of all threads %.2f s)\n", "load + build", r.buildSeconds, r.buildCpuSeconds);
    const double reportMb = r.reportKb / 1024.0;
    std::printf("  %-34s%.0f MB (before the load %.0f MB)\n", "process peak during the load", r.peakMb,
                r.residentBeforeMb);
    // Growth is what the load added over the resident size before it, against the memory report.
    // Each ratio is 0 when the report total is 0.
    std::printf("  %-34s%.0f MB; peak over it %.2fx, growth over it %.2fx\n", "memory report total", reportMb,
                reportMb > 0 ? r.peakMb / reportMb : 0, reportMb > 0 ? (r.peakMb - r.residentBeforeMb) / reportMb : 0);
    std::printf("  %-34s%.0f MB (%.2fx the report)\n", "process peak to the 30th frame", r.peakSettledMb,
                reportMb > 0 ? r.peakSettledMb / reportMb : 0);
    std::printf("  %-34s%.1f ms wall, %.1f ms CPU, %d triangles\n", "first frame after the build", r.first.wallMs,
                r.first.cpuMs, r.first.triangles);
    std::printf("  %-34s%d triangles (first / 30th: %.2f)\n", "30th frame at the same pose", r.settledTriangles,
                r.settledTriangles > 0 ? double(r.first.triangles) / r.settledTriangles : 0);
    PrintFrameRows(r);
    std::fflush(stdout);
}

// A markdown table with one row per map and mode; the build, peak and report figures repeat on
// each mode of a map.
void PrintSummary(const std::vector<MapResult>& results) {
    std::printf(
        "\n| map | mode | median ms | p95 ms | CPU ms | triangles | draw calls | GL calls | build s | "
        "peak MB | report MB |\n|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const MapResult& r : results)
        for (const Column& c : r.columns)
            std::printf("| %d | %s | %.1f | %.1f | %.1f | %.0f | %.0f | %.0f | %.2f | %.0f | %.0f |\n", r.map.mapSize,
                        c.mode.c_str(), Percentile(c, kWall, 0.5), Percentile(c, kWall, 0.95), Percentile(c, kCpu, 0.5),
                        Percentile(c, kTriangles, 0.5), Percentile(c, kDraws, 0.5), Percentile(c, kCalls, 0.5),
                        r.buildSeconds, r.peakMb, r.reportKb / 1024.0);
    std::fflush(stdout);
}

namespace {

// The floor: the land's fragment program and the sky over every pixel.
double FloorMs(const LandRun& run) { return Median(run.landFloorMs) + Median(run.skyFloorMs); }

// The high fraction also labels itself: 0.95 prints as p95, and 1.0 as p100, which is the maximum.
void PrintMedianAndHigh(const Column& c, const char* label, const Measure& measure, double high, const char* unit) {
    std::printf("  %-44s%10.2f %-6s p%.0f %.2f\n", label, Percentile(c, measure, 0.5), unit, high * 100,
                Percentile(c, measure, high));
}

// settledMs is -1 when full detail did not come within the 60-second limit in land_flight.cpp. The
// number is formatted in either case but only returned when it is not negative.
std::string SettledSeconds(const LandRun& r) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", r.settledMs / 1000.0);
    return r.settledMs >= 0 ? text : "over 60";
}

// Median triangles against the picture's pixel count; 0 when no viewport size was recorded.
double TrianglesPerPixel(const LandRun& r) {
    return r.pixels > 0 ? Percentile(r.flight, kTriangles, 0.5) / r.pixels : 0;
}

// How far the flight's median frame is above the cost of the full-screen passes: a 15 ms median
// over a 4 ms floor gives 3.75.
double FrameOverFloor(const LandRun& r) {
    const double floor = FloorMs(r);
    return floor > 0 ? Percentile(r.flight, kWall, 0.5) / floor : 0;
}

// What streamed land aims at: a figure against its highest allowed value.
struct Goal {
    // The figure and its limit as numbers for the comparison and as text for printing.
    const char* name;
    double value, limit;
    std::string valueText, limitText;
};

// Both texts use one format, so a value and its limit print with the same precision.
Goal MakeGoal(const char* name, double value, double limit, const char* format) {
    char valueText[32], limitText[32];
    std::snprintf(valueText, sizeof valueText, format, value);
    std::snprintf(limitText, sizeof limitText, format, limit);
    return {name, value, limit, valueText, limitText};
}

std::vector<Goal> LandGoals(const LandRun& r) {
    // An unsettled run gets HUGE_VAL so it always misses the 3-second limit, while its text is
    // replaced with "over 60".
    Goal settled = MakeGoal("settled s", r.settledMs >= 0 ? r.settledMs / 1000.0 : HUGE_VAL, 3.0, "%.1f");
    settled.valueText = SettledSeconds(r);
    // This order is the order of the goals line. The last goal uses the maximum over the flight,
    // so a single frame two levels short misses it.
    return {MakeGoal("frame / floor", FrameOverFloor(r), 1.5, "%.2f"),
            MakeGoal("triangles per pixel", TrianglesPerPixel(r), 0.5, "%.2f"),
            MakeGoal("selection ms", Percentile(r.flight, kSelect, 0.5), 1.0, "%.2f"),
            settled,
            MakeGoal("peak MB", r.peakMb, 1024.0, "%.0f"),
            MakeGoal("first land s from start-up", r.firstFromStartMs / 1000.0, 1.0, "%.2f"),
            MakeGoal("levels short under the camera", Percentile(r.flight, kLevelsShort, 1.0), 1.0, "%.0f")};
}

// "N of 7 goals met: frame / floor 3.75 (at most 1.50) missed, ..."
std::string GoalsLine(const LandRun& r) {
    // A goal is met when the value is at most its limit; met counts the bools as 0 or 1.
    const std::vector<Goal> goals = LandGoals(r);
    std::string checks;
    int met = 0;
    for (const Goal& goal : goals) {
        const bool ok = goal.value <= goal.limit;
        met += ok;
        checks += std::string(checks.empty() ? "" : ", ") + goal.name + " " + goal.valueText + " (at most " +
                  goal.limitText + ") " + (ok ? "met" : "missed");
    }
    return std::to_string(met) + " of " + std::to_string(goals.size()) + " goals met: " + checks;
}

// find_last_of returns npos when there is no slash, and npos + 1 wraps to 0, so a bare name comes
// back whole.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

// Reports one land's flight: timings to the first land and to full detail, then median and high
// figures per frame, then the floor and the goals.
void PrintLandRun(const LandRun& r) {
    const Column& c = r.flight;
    std::printf("\n== land %s: %d x %d samples, %d levels, %d frames at %d pixels, error %.3g pixels ==\n",
                r.path.c_str(), r.width, r.height, r.levels, int(c.frames.size()), r.pixels, r.pixelError);
    std::printf("  %-44s%.1f ms\n", "open call", r.openMs);
    std::printf("  %-44s%.0f ms after the open call (%d frames), %.0f ms after start-up\n", "first frame with land",
                r.firstFromOpenMs, r.firstFrames, r.firstFromStartMs);
    if (r.settledMs >= 0)
        std::printf("  %-44s%.0f ms after the open call (%d frames)\n", "settled (full detail at the start)",
                    r.settledMs, r.settledFrames);
    else
        std::printf("  %-44snot within a minute\n", "settled (full detail at the start)");
    std::printf("  %-44s%.2f km at 1000 km/h, 100 m above the ground\n", "flown", r.kilometres);
    PrintMedianAndHigh(c, "frame wall", kWall, 0.95, "ms");
    PrintMedianAndHigh(c, "main-thread CPU", kCpu, 0.95, "ms");
    PrintMedianAndHigh(c, "viewer's own: Terrain::Cull + Render", kViewer, 0.95, "ms");
    PrintMedianAndHigh(c, "  Cull (selection, uploads, requests)", kCull, 0.95, "ms");
    PrintMedianAndHigh(c, "    of which selection (selectMs)", kSelect, 0.95, "ms");
    PrintMedianAndHigh(c, "  Render (submission and vertex work)", kRender, 0.95, "ms");
    PrintMedianAndHigh(c, "driver's pixel work left (closing glFinish)", kFinish, 0.95, "ms");
    PrintMedianAndHigh(c, "triangles", kTriangles, 0.95, "");
    std::printf("  %-44s%10.2f\n", "triangles per pixel (median)", TrianglesPerPixel(r));
    PrintMedianAndHigh(c, "error on screen in effect", kPixelError, 0.95, "px");
    PrintMedianAndHigh(c, "nodes drawn", kNodesDrawn, 0.95, "");
    PrintMedianAndHigh(c, "draw calls", kDraws, 0.95, "");
    PrintMedianAndHigh(c, "GL calls", kCalls, 0.95, "");
    PrintMedianAndHigh(c, "resident nodes", kResidentNodes, 1.0, "");
    PrintMedianAndHigh(c, "resident MB", kResidentMb, 1.0, "MB");
    PrintMedianAndHigh(c, "pending reads", kPendingReads, 1.0, "");
    PrintMedianAndHigh(c, "uploads per frame", kUploads, 1.0, "");
    PrintMedianAndHigh(c, "levels short under the camera", kLevelsShort, 1.0, "");
    // A one-column list built from the flight alone, so only passes seen in this flight are
    // printed.
    for (const std::string& pass : PassNames({c}))
        std::printf("  %-44s%10.2f\n", ("fragments/pixel: " + pass).c_str(), FragmentsPerPixel(c, pass, r.pixels));
    std::printf("  %-44s%.1f MB\n", "surface texels resident at the end", r.textureMb);
    std::printf("  %-44s%.0f MB\n", "process peak (VmHWM)", r.peakMb);
    std::printf("  %-44s%.2f\n", "load average at the end (1 minute)", r.loadAverage);
    const double floor = FloorMs(r);
    std::printf("  %-44s%.1f ms (land program %.1f + sky %.1f, medians of %d)\n", "floor: full-screen passes", floor,
                Median(r.landFloorMs), Median(r.skyFloorMs), int(r.landFloorMs.size()));
    std::printf("  %-44s%.2f\n", "median frame / floor", FrameOverFloor(r));
    std::printf("  %s\n", GoalsLine(r).c_str());
    std::fflush(stdout);
}

// The row's fields must stay in the order of the header in PrintLandSummary. Anything past the
// 768-byte buffer is cut off by snprintf.
std::string LandSummary(const LandRun& r) {
    const Column& c = r.flight;
    char row[768];
    std::snprintf(row, sizeof row,
                  "| %s | %d²%s%s | %.3g | %.3g | %.0f / %.0f | %s | %.1f / %.1f | %.1f | %.2f (%.2f) / %.2f | %.1f | "
                  "%.0f | %.2f | %.0f | %.0f | %.0f / %.0f | %.1f | %.0f | %.1f | %.2f | %.1f |",
                  FileName(r.path).c_str(), r.width, r.draped ? " draped" : "", IsNetworkName(r.path) ? " served" : "",
                  r.pixelError, Percentile(c, kPixelError, 0.5), r.firstFromOpenMs, r.firstFromStartMs,
                  SettledSeconds(r).c_str(), Percentile(c, kWall, 0.5), Percentile(c, kWall, 0.95),
                  Percentile(c, kCpu, 0.5), Percentile(c, kCull, 0.5), Percentile(c, kSelect, 0.5),
                  Percentile(c, kRender, 0.5), Percentile(c, kFinish, 0.5), Percentile(c, kTriangles, 0.5),
                  TrianglesPerPixel(r), Percentile(c, kDraws, 0.5), Percentile(c, kCalls, 0.5),
                  Percentile(c, kResidentNodes, 0.5), Percentile(c, kResidentMb, 0.5), r.textureMb, r.peakMb,
                  FloorMs(r), FrameOverFloor(r), r.loadAverage);
    // The newline separates the table row from the goals line; PrintLandSummary splits on the
    // first one, so the row itself must not contain a newline.
    return std::string(row) + "\n" + FileName(r.path) + ": " + GoalsLine(r);
}

// Prints every land's row under one header first, then every goals line as a list item, so the
// table stays unbroken.
void PrintLandSummary(const std::vector<std::string>& summaries) {
    std::printf(
        "\n| raster | land | error px | error in effect px | first land ms (open / start-up) | settled s | frame ms "
        "median / p95 | CPU ms | Cull (select) / Render ms | glFinish ms | triangles | triangles per pixel | draw "
        "calls | GL calls | resident nodes / MB | texture MB | peak MB | floor ms | frame / floor | load average |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const std::string& summary : summaries) std::printf("%s\n", summary.substr(0, summary.find('\n')).c_str());
    std::printf("\n");
    for (const std::string& summary : summaries) std::printf("- %s\n", summary.substr(summary.find('\n') + 1).c_str());
    std::fflush(stdout);
}
