/*
 * Tells, once a frame, what lies under the pointed pixel. UpdateReadout follows the land's source,
 * picks the land at the free cursor or the screen centre, turns the hit into a grid point and
 * hands it to a ReadingThread, which reads the raster away from the main thread and leaves its
 * latest answer to be taken on a later frame. The lines formatted from that answer, or from the
 * resident map's drawn heights when there is no source, are kept in the file's one readout record
 * for ReadoutLines. A change of land stops the thread and starts a new one with a cleared point
 * and reading.
 */
#include "app/land_readout.h"

#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "app/input.h"
#include "base/earth.h"
#include "app/land_pick.h"
#include "formats/scene.h"
#include "raster/network_files.h"
#include "terrain/terrain.h"

namespace {

// The source read on a thread of its own: the latest point asked replaces
// any not read yet, and the latest answer waits to be taken. A thread held
// inside a read by a stalled server is not waited for when the land goes:
// it ends on its own, its state shared, its handle kept open to the end of
// the process as the node workers keep theirs.
class ReadingThread {
public:
    // A joinable std::thread being destroyed ends the process, so the handle is joined or detached
    // here first.
    ~ReadingThread() { Stop(); }
    // Stopping first keeps one reader per object; each start gets a fresh Shared, so a detached
    // older thread keeps its own state. The strings are copied into the new thread.
    void Start(const std::string& raster, const std::string& grid, int finerLevels, bool remote) {
        Stop();
        shared_ = std::make_shared<Shared>();
        shared_->remote = remote;
        thread_ = std::thread(Run, shared_, raster, grid, finerLevels);
    }
    // Moving shared_ out first makes Ask, Take, HasLatLon and Geographic return their defaults
    // from here on, even while this waits.
    void Stop() {
        if (!shared_) return;
        std::shared_ptr<Shared> shared = std::move(shared_);
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->stop = true;
        shared->wake.notify_all();
        // Local sources are waited for until Run leaves its loop; a remote one also stops the wait
        // once the thread is inside a read, and because `reading` starts true, that includes a
        // thread still opening its source.
        shared->ended.wait(lock, [&] { return shared->gone || (shared->reading && shared->remote); });
        // Set under the lock: if the thread is not gone, it can only reach its last steps after
        // this unlock, so it sees the flag.
        shared->abandoned = !shared->gone;
        lock.unlock();
        if (shared->abandoned)
            thread_.detach();
        else
            thread_.join();
    }
    // Overwrites a point not yet read, so the thread only ever reads the newest one.
    void Ask(const GridPoint& point) {
        if (!shared_) return;
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->asked = point;
        shared_->wake.notify_all();
    }
    // Clears the answer it copies, so each answer is taken once; false when no new answer has
    // arrived.
    bool Take(ProbedPoint& out) {
        if (!shared_) return false;
        std::lock_guard<std::mutex> lock(shared_->mutex);
        if (!shared_->answer) return false;
        out = *shared_->answer;
        shared_->answer.reset();
        return true;
    }
    // False until Run has opened the source, and false when opening failed.
    bool HasLatLon() {
        if (!shared_) return false;
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->latLon;
    }
    bool Geographic() {
        if (!shared_) return false;
        std::lock_guard<std::mutex> lock(shared_->mutex);
        return shared_->geographic;
    }

private:
    // Guarded by the mutex; `remote` is set before the thread starts.
    struct Shared {
        // One mutex guards every field; `wake` rouses Run for a point or a stop, `ended` rouses
        // Stop when Run leaves or starts a read.
        std::mutex mutex;
        std::condition_variable wake, ended;
        // `stop` asks Run to end, `gone` says it has, `abandoned` says Stop detached it instead of
        // joining.
        bool stop = false, latLon = false, geographic = false, reading = true, gone = false, remote = false,
             abandoned = false;
        // At most one pending point; a newer Ask replaces it.
        std::optional<GridPoint> asked;
        std::optional<ProbedPoint> answer;
    };

    // Opens the probe without holding the lock, publishes what the source offers, then serves
    // points one at a time until stopped. After a failed open each point still gets an answer: a
    // default ProbedPoint.
    static void Run(std::shared_ptr<Shared> shared, std::string raster, std::string grid, int finerLevels) {
        auto probe = std::make_unique<PointProbe>();
        std::string error;
        const bool opened = probe->Open(raster, grid, error, finerLevels);
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->latLon = opened && probe->HasLatLon();
        shared->geographic = opened && probe->Geographic();
        for (;;) {
            shared->reading = false;
            shared->wake.wait(lock, [&] { return shared->stop || shared->asked.has_value(); });
            // Stop is tested before the point, so a point still pending at a stop is never read.
            if (shared->stop) break;
            const GridPoint point = *shared->asked;
            shared->asked.reset();
            shared->reading = true;
            // Unlocked during the read so that Ask, Take and Stop never wait on a slow disk or
            // server.
            lock.unlock();
            const ProbedPoint reading = opened ? probe->At(point.column, point.row) : ProbedPoint{};
            lock.lock();
            shared->answer = reading;
        }
        shared->gone = true;
        shared->ended.notify_all();
        if (shared->abandoned) (void)probe.release();  // open until the process ends
    }

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

// The one readout of the program, kept between frames.
struct Readout {
    bool shown = false;  // shown from the start over land from the command line
    const LandSource* land = nullptr;
    std::string source;  // the land's grid as opened: a new land at a freed address differs in it
    ReadingThread reader;
    // NaN so the first finite point never passes the closeness test and is always asked for.
    GridPoint asked{NAN, NAN};
    // The last answer taken; it stays shown while a newer read is pending.
    std::optional<ProbedPoint> reading;
    std::vector<std::string> lines;
    bool atCentre = false;
};

Readout readout;

}  // namespace

// Output longer than the 199 characters the buffer holds is cut by snprintf; arguments the format
// does not use are ignored.
std::string FormatReading(const char* format, double a, double b, double c, double d) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

namespace {

// The same pointer and the same opened name count as the same land; anything else restarts the
// reader.
void FollowLand(const LandSource* land) {
    const std::string source = land ? land->openName : std::string();
    if (land == readout.land && source == readout.source) return;
    readout.reader.Stop();
    readout.land = land, readout.source = source;
    // Cleared so the new land's first point is asked for and the old land's values are never shown
    // over it.
    readout.asked = {NAN, NAN};
    readout.reading.reset();
    if (land)
        readout.reader.Start(GdalOpenName(land->options.path), source, land->finerLevels,
                             IsNetworkName(land->options.path));
}

// The pixel the user points at: the free cursor, else the centre.
void PointedPixel(const Camera& camera, double& x, double& y) {
    const InputState& input = GetInput();
    // The half pixel aims at the pixel's centre.
    x = input.cursorFree ? input.lastMouseX + 0.5 : camera.screenWidth * 0.5;
    y = input.cursorFree ? input.lastMouseY + 0.5 : camera.screenHeight * 0.5;
}

// Heights are divided by the land's vertical exaggeration: with 2, a world height of 100 reads as
// 50 m.
void RasterLines(const LandSource& land, const Terrain& terrain, const Camera& camera,
                 const std::optional<PickedPoint>& picked) {
    const double up = 1 / land.layout.exaggeration;
    const Vector3 eye = camera.Position();
    // With land picked but no answer yet, for example on the first frames after a change of land,
    // only the camera line is written.
    if (picked && readout.reading) {
        const ProbedPoint& p = *readout.reading;
        // Without latitude and longitude the raster's raw x and y; a geographic source gets six
        // decimals for x and y, a projected one a single decimal.
        const char* format = !readout.reader.HasLatLon()   ? "Point: x %.1f  y %.1f (the raster's own units: no "
                                                             "coordinate system)"
                             : readout.reader.Geographic() ? "Point: x %.6f  y %.6f   lat %.6f  lon %.6f"
                                                           : "Point: x %.1f  y %.1f   lat %.6f  lon %.6f";
        readout.lines.push_back(FormatReading(format, p.x, p.y, p.latitude, p.longitude));
        const Vector3 d = picked->point - eye;
        // Only the vertical part is scaled back, so the distance is in the source's metres rather
        // than exaggerated ones.
        const double distance = std::sqrt(double(d.x) * d.x + double(d.z) * d.z + d.y * up * d.y * up);
        const std::string water = picked->onWater ? "   (under the water plane)" : "";
        // A non-finite elevation from the probe reads as no data.
        readout.lines.push_back((std::isfinite(p.metres)
                                     ? FormatReading("Elevation: %.1f m   distance: %.1f m", p.metres, distance)
                                     : FormatReading("Elevation: no data   distance: %.1f m", distance)) +
                                water);
    } else if (!picked) {
        readout.lines.push_back("Point: no land under the cursor");
    }
    const EarthFrame* earth = terrain.Earth();
    // On the globe the camera's height comes from its geodetic position; on flat land from its
    // world y, both less the water level.
    const double aboveSea =
        earth ? GeodeticOf(FromFrame(*earth, {eye.x, eye.y, eye.z})).height - kWaterLevel : eye.y - kWaterLevel;
    readout.lines.push_back(FormatReading("Camera: %.1f m above the ground, %.1f m above sea level",
                                          (eye.y - terrain.SurfaceAt(eye.x, eye.z)) * up, aboveSea * up));
}

// The resident map has no source: heights come from the drawn surface, and nothing is rescaled.
void ResidentLines(const Terrain& terrain, const Camera& camera, const std::optional<PickedPoint>& picked) {
    const Vector3 eye = camera.Position();
    if (picked) {
        const Vector3& p = picked->point;
        readout.lines.push_back(
            FormatReading("Point: x %.1f  z %.1f  height %.1f  distance %.1f (map units: no coordinate system)", p.x,
                          p.z, terrain.SurfaceAt(p.x, p.z), picked->distance) +
            (picked->onWater ? "   (under the water plane)" : ""));
    } else {
        readout.lines.push_back("Point: no land under the cursor");
    }
    readout.lines.push_back(FormatReading("Camera: %.1f above the ground, %.1f above the water (map units)",
                                          eye.y - terrain.SurfaceAt(eye.x, eye.z), eye.y - kWaterLevel));
}

}  // namespace

GridPoint GridAt(const Terrain& terrain, const LandSource* land, Vector3 point) {
    // Without a source the grid is the map's own (x, z).
    if (!land) return {point.x, point.z};
    GridPoint at;
    // On the globe the point goes through the Earth frame; a point SampleAt cannot place gives
    // NaN, which callers skip.
    if (terrain.Earth()) return terrain.SampleAt(point, at.column, at.row) ? at : GridPoint{NAN, NAN};
    return {land->layout.ColumnAt(point.x), land->layout.RowAt(point.z)};
}

Vector3 WorldAt(const Terrain& terrain, const LandSource* land, const GridPoint& p) {
    // The inverse of GridAt; the height comes from the drawn surface, so marks sit on the land as
    // shown.
    if (!land) return {float(p.column), terrain.SurfaceAt(float(p.column), float(p.row)), float(p.row)};
    Vector3 world = terrain.WorldOfSample(p.column, p.row, kWaterLevel);
    // The height given to WorldOfSample is replaced by the drawn surface's.
    world.y = terrain.SurfaceAt(world.x, world.z);
    return world;
}

bool ReadoutShown() { return readout.shown; }
void SetReadoutShown(bool shown) { readout.shown = shown; }

// The lines are cleared first, so they stay empty while hidden or without land.
void UpdateReadout(const Terrain* terrain, const Camera& camera) {
    readout.lines.clear();
    const bool hasLand = terrain && terrain->HasLand();
    // The land is followed even while hidden, so the reader is ready once the readout is shown.
    FollowLand(hasLand ? terrain->RasterSource() : nullptr);
    readout.atCentre = hasLand && readout.shown && !GetInput().cursorFree;
    if (!hasLand || !readout.shown) return;
    double px, py;
    PointedPixel(camera, px, py);
    const std::optional<PickedPoint> picked = PickLand(GroundOf(*terrain), camera, px, py);
    const LandSource* land = readout.land;
    if (!land) return ResidentLines(*terrain, camera, picked);
    const GridPoint at = picked ? GridAt(*terrain, land, picked->point) : GridPoint{NAN, NAN};
    // A miss or an unplaceable point asks for nothing and keeps the last reading.
    if (std::isfinite(at.column) && std::isfinite(at.row)) {
        // Read again only when the point moved by a visible share of a sample.
        if (!(std::fabs(at.column - readout.asked.column) < 1e-3 && std::fabs(at.row - readout.asked.row) < 1e-3))
            readout.reader.Ask(readout.asked = at);
    }
    ProbedPoint reading;
    // Taken after asking, so the lines may show the previous point's answer for a frame or more.
    if (readout.reader.Take(reading)) readout.reading = reading;
    RasterLines(*land, *terrain, camera, picked);
}

const std::vector<std::string>& ReadoutLines() { return readout.lines; }

bool ReadoutAtCentre() { return readout.atCentre; }

void StopReadout() { FollowLand(nullptr); }
