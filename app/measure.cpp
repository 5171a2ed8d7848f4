/*
 * Keeps one measured path on the current land. Clicks are queued by input and turned into grid
 * points on the next UpdateMeasure; Remeasure then samples the whole path through MeasurePath,
 * reading heights from the resident map's surface or from a PointProbe opened lazily on the main
 * thread, and records where every sample lies so the path can be drawn. DrawMeasureOverlay formats
 * the lines and plot from the resulting PathMeasure, and WriteMeasuredProfile writes it as CSV. A
 * change of land forgets the path and the probe.
 */
#include "app/measure.h"

#include <GL/glew.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/land_pick.h"
#include "app/land_readout.h"
#include "base/write_file.h"
#include "console/console.h"
#include "console/font.h"
#include "raster/network_files.h"
#include "resources/material_manager.h"
#include "resources/overlay_batch.h"
#include "terrain/terrain.h"

using MaterialManager::Capability;

namespace {

constexpr double kDegreesPerRadian = 180 / 3.14159265358979323846;
// The plot's box in overlay units, under the land line where the sky
// usually is, and at most this many of its segments.
constexpr OverlayBatch::Rect kPlot = {52, 4, 99, 26};
// A longer profile is plotted from every n-th sample.
constexpr size_t kMostPlotSegments = 300;

struct Measure {
    bool on = false;
    // Pixels clicked since the last update, resolved against that frame's terrain.
    std::vector<std::pair<int, int>> clicks;
    bool pointRemoved = false;  // remeasured with the next frame's terrain
    std::vector<GridPoint> points;
    std::vector<GridPoint> samples;  // where each profile sample lies on the grid
    PathMeasure path;
    const LandSource* land = nullptr;
    std::string source;
    // Once set, a failed open is not retried until the land changes, so the error is printed once.
    std::unique_ptr<PointProbe> probe;  // opened when the land's first point is measured
    bool probeFailed = false;
};

Measure measure;

// Keeps the land and its probe: only the path goes.
void Forget() {
    measure.points.clear(), measure.samples.clear(), measure.clicks.clear();
    measure.path = PathMeasure{};
}

// The land is identified as in the readout: pointer and opened name. The probe is dropped so the
// next land opens its own.
void FollowLand(const LandSource* land) {
    const std::string source = land ? land->openName : std::string();
    if (land == measure.land && source == measure.source) return;
    Forget();
    measure.land = land, measure.source = source;
    measure.probe.reset();
    measure.probeFailed = false;
}

// Called only when measure.land is set; returns null while opening has failed.
PointProbe* SourceProbe() {
    if (!measure.probe && !measure.probeFailed) {
        measure.probe = std::make_unique<PointProbe>();
        std::string error;
        if (!measure.probe->Open(GdalOpenName(measure.land->options.path), measure.source, error,
                                 measure.land->finerLevels)) {
            Console::PrintfLine(512, "ERROR: the path cannot be measured: %s\n", error.c_str());
            measure.probe.reset();
            measure.probeFailed = true;
        }
    }
    return measure.probe.get();
}

// Each call rebuilds samples and path from the points alone, so removing a point needs nothing
// else.
void Remeasure(const Terrain& terrain) {
    measure.samples.clear();
    measure.path = PathMeasure{};
    if (measure.points.empty()) return;
    // MeasurePath's reads arrive in path order, so `samples` becomes the drawn polyline.
    auto record = [](double column, double row) { measure.samples.push_back({column, row}); };
    if (!measure.land) {
        // The resident map: its own (x, z) and its drawn heights.
        measure.path = MeasurePath(
            measure.points,
            [&](double x, double z) {
                record(x, z);
                ProbedPoint p;
                p.x = x, p.y = z, p.metres = terrain.SurfaceAt(float(x), float(z));
                return p;
            },
            false);
        return;
    }
    PointProbe* probe = SourceProbe();
    // Without a probe the path stays empty: the points are kept but nothing is drawn or plotted.
    if (!probe) return;
    measure.path = MeasurePath(
        measure.points,
        [&](double column, double row) {
            record(column, row);
            return probe->At(column, row);
        },
        probe->HasLatLon());
}

Vector3 WorldOf(const Terrain& terrain, const GridPoint& p) { return WorldAt(terrain, measure.land, p); }

// Over the land, not hidden by it: the path stays readable behind a hill.
void DrawPath(const Terrain& terrain) {
    if (measure.samples.empty()) return;
    MaterialManager::Disable(Capability::DepthTest);
    MaterialManager::DisableTexture2D();
    auto draw = [&terrain](GLenum mode, const std::vector<GridPoint>& points) {
        glBegin(mode);
        for (const GridPoint& p : points) {
            const Vector3 v = WorldOf(terrain, p);
            glVertex3f(v.x, v.y, v.z);
        }
        glEnd();
    };
    glLineWidth(2);
    SetColor(1, 0.85f, 0.1f, 1);
    draw(GL_LINE_STRIP, measure.samples);
    glPointSize(7);
    SetColor(1, 0.3f, 0.1f, 1);
    draw(GL_POINTS, measure.points);
    glPointSize(1);
    glLineWidth(1);
    SetColor(1, 1, 1, 1);
    MaterialManager::Enable(Capability::DepthTest);
}

// The first line is always there; the others need two points.
std::vector<std::string> Lines() {
    const PathMeasure& m = measure.path;
    const std::string unit = m.geodesic ? " m" : "";
    std::vector<std::string> lines = {FormatReading(
        "Measure: %.0f points (click with the free cursor (F) to add, Backspace removes the last, X writes "
        "the profile)",
        double(measure.points.size()))};
    if (measure.points.size() < 2) return lines;
    lines.push_back(FormatReading(m.geodesic
                                      ? "Length: %.1f m on the ellipsoid, %.1f m along the ground"
                                      : "Length: %.1f, %.1f along the ground (the land's units: no coordinate system)",
                                  m.length, m.groundLength));
    lines.push_back(FormatReading("Rise from first to last point: %+.1f", m.rise) + unit +
                    FormatReading("   steepest slope: %.1f deg (%.0f%%)", std::atan(m.steepest) * kDegreesPerRadian,
                                  100 * m.steepest));
    return lines;
}

void DrawPlot() {
    const std::vector<ProfileSample>& profile = measure.path.profile;
    // The test also rejects a NaN length, which would divide each x by it.
    if (profile.size() < 2 || !(measure.path.profile.back().distance > 0)) return;
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const ProfileSample& s : profile)
        if (std::isfinite(s.point.metres)) low = std::min(low, s.point.metres), high = std::max(high, s.point.metres);
    // Only finite heights set the range; with none, low stays above high and nothing is drawn.
    if (!(low <= high)) return;
    // A flat profile would divide by zero: all heights at 100 give the range 100 to 101, drawn
    // along the bottom.
    if (high - low < 1) high = low + 1;
    SetColor(0, 0, 0, 0.55f);
    OverlayBatch::AddQuad(kPlot);
    // The extra room at the top leaves space for the title line.
    const float left = kPlot.left + 1, right = kPlot.right - 1, top = kPlot.top + 3, bottom = kPlot.bottom - 1;
    const double length = profile.back().distance;
    auto x = [&](double distance) { return float(left + (right - left) * distance / length); };
    auto y = [&](double metres) { return float(bottom - (bottom - top) * (metres - low) / (high - low)); };
    SetColor(1, 0.85f, 0.1f, 1);
    // With 1000 samples the stride is 3; the loop's bound lets the last step clamp to the final
    // sample, so the plot always reaches the path's end.
    const size_t stride = std::max<size_t>(1, profile.size() / kMostPlotSegments);
    size_t last = 0;
    for (size_t i = stride; i < profile.size() + stride - 1; i += stride) {
        const size_t k = std::min(i, profile.size() - 1);
        const ProfileSample &a = profile[last], &b = profile[k];
        // A segment with a no-data end is skipped, leaving a gap.
        if (std::isfinite(a.point.metres) && std::isfinite(b.point.metres))
            OverlayBatch::AddLine(x(a.distance), y(a.point.metres), x(b.distance), y(b.point.metres));
        last = k;
    }
    SetColor(1, 1, 1, 1);
    const char* unit = measure.path.geodesic ? " m" : "";
    Font::DrawText(
        FormatReading("Profile: %.0f to %.0f", low, high) + unit + FormatReading(" over %.0f", length) + unit,
        kPlot.left + 1, kPlot.top + 0.5f, 2, false);
}

// The first profile-NNNN.csv absent from the current directory; an error while checking counts as
// absent.
std::string FreeProfileName() {
    char name[32];
    for (int number = 1;; ++number) {
        std::snprintf(name, sizeof name, "profile-%04d.csv", number);
        std::error_code error;
        if (!std::filesystem::exists(name, error)) return name;
    }
}

}  // namespace

bool MeasureOn() { return measure.on; }

void SetMeasureOn(bool on) {
    measure.on = on;
    // Forgets the path but keeps the land's probe for the next measure.
    if (!on) Forget();
}

void QueueMeasureClick(int x, int y) { measure.clicks.push_back({x, y}); }

// The flag makes the next update remeasure with that frame's terrain.
void RemoveLastMeasurePoint() {
    if (!measure.on || measure.points.empty()) return;
    measure.points.pop_back();
    measure.pointRemoved = true;
}

void UpdateMeasure(Terrain* terrain, const Camera& camera) {
    const bool hasLand = terrain && terrain->HasLand();
    FollowLand(hasLand ? terrain->RasterSource() : nullptr);
    if (!hasLand || !measure.on) return;
    // Remeasured only when something changed, since the source is read on this thread.
    if (!measure.clicks.empty() || measure.pointRemoved) {
        for (const auto& [x, y] : measure.clicks) {
            // Clicks that miss the land, or cannot be placed on the grid, add no point.
            const std::optional<PickedPoint> picked = PickLand(GroundOf(*terrain), camera, x + 0.5, y + 0.5);
            const GridPoint at = picked ? GridAt(*terrain, measure.land, picked->point) : GridPoint{NAN, NAN};
            if (std::isfinite(at.column) && std::isfinite(at.row)) measure.points.push_back(at);
        }
        measure.clicks.clear();
        measure.pointRemoved = false;
        Remeasure(*terrain);
    }
    DrawPath(*terrain);
}

void DrawMeasureOverlay(float above, float lineHeight) {
    if (!measure.on) return;
    const std::vector<std::string> lines = Lines();
    // Stacked upward, so the last line ends just above `above` whatever the count.
    for (size_t i = 0; i < lines.size(); ++i)
        Font::DrawText(lines[i], 0.5f, above - lineHeight * float(lines.size() - i), 2, false);
    DrawPlot();
}

// The file is written atomically; on failure the name chosen is reported and nothing is returned.
std::string WriteMeasuredProfile() {
    if (measure.path.profile.empty()) {
        Console::Print("No profile to write: measure a path first (M, then click on the land)\n");
        return {};
    }
    const std::string name = FreeProfileName();
    int errorNumber = 0;
    if (WriteFileAtomically(name, ProfileCsv(measure.path), errorNumber) != WriteStep::Done) {
        Console::PrintfLine(300, "ERROR: the profile cannot be written to %s (%s)\n", name.c_str(),
                            std::strerror(errorNumber));
        return {};
    }
    Console::PrintfLine(300, "Profile written to %s%s\n", name.c_str(),
                        measure.path.geodesic ? "" : " (no coordinate system: no latitude or longitude columns)");
    return name;
}

// Also drops the probe, closing the source's handle.
void StopMeasure() {
    SetMeasureOn(false);
    FollowLand(nullptr);
}
