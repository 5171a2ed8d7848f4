/*
 * Drives a benchmark run through the viewer itself. A private temporary folder mirrors the build's
 * run folder by symlinks, with the start-up script stripped of map loading. Each map is loaded by
 * writing and running a one-line console script, timed and with memory sampled around it. The
 * camera then sits at the loop's first pose for settling frames, and each mode flies a full circle
 * of measured frames. MeasuredFrame brackets RunFrame with resets and reads of the counting layer,
 * terrain timers and fragment queries. EnterRunFolder must come before LoadMap, which writes its
 * script into the current folder.
 */
#include "bench/flight/flight_run.h"

#include <GL/glew.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/shell.h"
#include "bench/flight/clocks.h"
#include "bench/flight/land.h"
#include "bench/flight/terrain_timing.h"
#include "console/console.h"
#include "resources/shader_program.h"
#include "terrain/terrain.h"
#include "formats/data_files.h"

namespace {

// Frames drawn at the first pose before the loop; the settled figures come from the last of them.
constexpr int kSettleFrames = 30;
constexpr float kHeightAboveGround = 30.0f;
constexpr float kPitchDown = 12.0f;  // degrees
// Loop radius in world units, capped in PlaceCamera for small maps.
constexpr float kLoopRadius = 600.0f;

// Set by EnterRunFolder from the working directory before it changes folder, so shots and the
// return trip use it.
std::string startFolder = ".";  // where shots are saved
// Empty until EnterRunFolder gets as far as its chdir; LeaveRunFolder does nothing while it is
// empty.
std::string runFolder;

bool FileExists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// The latest "Total Memory used" of the console log, in kb.
double ReportedKilobytes() {
    const Console::Log& s = Console::GetLog();
    static const char kTotal[] = "  Total Memory used: ";
    // Walks back from currentLine through the ring buffer; adding kLogLines before the modulo
    // keeps the index non-negative, e.g. were kLogLines 100, currentLine 2 and back 5 would give
    // 97.
    for (int back = 0; back < Console::kLogLines; ++back) {
        const std::string& line = s.lines[(s.currentLine + Console::kLogLines - back) % Console::kLogLines];
        // sizeof counts the terminating zero, hence the minus one to land on the number.
        if (line.rfind(kTotal, 0) == 0) return std::atof(line.c_str() + sizeof kTotal - 1);
    }
    return 0;
}

// Pose of frame f of a loop of n frames: on a circle around the map's centre,
// heading along it, a fixed height above the ground, looking slightly down.
void PlaceCamera(int frame, int frames) {
    const Terrain& terrain = *CurrentTerrain();
    // Capped at 0.3 of the side in samples, e.g. 1025 samples gives min(600, 307.2) = 307.2.
    const float radius = std::fmin(kLoopRadius, (terrain.SamplesPerSide() - 1) * 0.3f);
    // A fraction frame/frames of a full turn in radians; frame 0 is angle 0, so PlaceCamera(0, 1)
    // is every loop's first pose.
    const float angle = float(frame) / float(frames) * 6.2831853f;
    const float x = std::cos(angle) * radius, z = std::sin(angle) * radius;
    Camera& camera = MainCamera();
    // The camera starts at the ground height under the point plus a fixed clearance, before the
    // two turns below.
    camera.Init(x, terrain.HeightAt(x, z, 1) + kHeightAboveGround, z);
    // Turning by -angle about the up axis points the view along the circle.
    camera.Rotate(-angle * 57.29578f, 0, 1, 0, false);
    camera.Rotate(kPitchDown, 1, 0, 0, false);
}

// lod: the viewer as it is; perpatch: the same levels submitted patch by
// patch (origin, attribute pointer and one draw per range, the old way);
// brute: every patch at level 0.
void ApplyMode(const std::string& mode) {
    TerrainControls& controls = CurrentTerrain()->Controls();
    LodMode& lod = controls.lod.mode;
    // Toggles only when the current selection disagrees with the wanted one: brute wants no
    // per-patch selection, while lod and perpatch want it.
    if (SelectsPerPatch(lod) != (mode != "brute")) lod = ToggledSelection(lod);
    controls.lod.fixedLod = 0;
    controls.drawPatchByPatch = mode == "perpatch";
}

bool LinkRunFolderEntries(const std::string& folder) {
    // Links each entry of QS_RUN_DIR into folder except autoexec.csf, which WriteStartUpScript
    // writes instead.
    DIR* dir = opendir(QS_RUN_DIR);
    if (!dir) return false;
    bool linked = true;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name == "autoexec.csf") continue;
        // The symlink call comes before the AND, so every entry is still tried after a failure;
        // the result is false if any link failed.
        linked = symlink((std::string(QS_RUN_DIR) + "/" + name).c_str(), (folder + "/" + name).c_str()) == 0 && linked;
    }
    closedir(dir);
    return linked;
}

// The viewer's start-up script minus its map: the benchmark loads its own.
bool WriteStartUpScript(const std::string& folder) {
    std::ifstream in(std::string(QS_RUN_DIR) + "/autoexec.csf");
    std::ofstream out(folder + "/autoexec.csf");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("terloadmap", 0) != 0 && line.rfind("tercreatemap", 0) != 0) out << line << "\n";
    // Success needs the input read to its end and every write to have gone through; an unopened
    // source leaves eof unset and so fails.
    return bool(in.eof()) && bool(out);
}

}  // namespace

FrameSample MeasuredFrame() {
    FrameSample sample;
    // Counters, timers and the first fragment query start before the clocks are read, so that
    // setup stays out of the times.
    ResetGlCounts();
    ResetTerrainTimes();
    BeginFragmentCount();
    const double wall = WallMs(), cpu = ThreadCpuMs();
    RunFrame();
    // GL counts are read before glFinish, so the benchmark's own glFinish, which passes through
    // the counting layer, is not counted.
    sample.gl = ReadGlCounts();
    const double finishing = WallMs();
    glFinish();
    // finishMs isolates the driver's remaining work; cpuMs and wallMs below still include it.
    sample.finishMs = WallMs() - finishing;
    sample.cpuMs = ThreadCpuMs() - cpu;
    sample.wallMs = WallMs() - wall;
    // Fragment queries end only after glFinish, as the counting layer asks.
    sample.fragments = EndFragmentCount();
    sample.triangles = TriangleCount();
    sample.terrain = ReadTerrainTimes();
    // Without a terrain, land stays zero.
    if (const Terrain* terrain = CurrentTerrain()) sample.land = terrain->LandStats();
    return sample;
}

void SaveShot(const std::string& path) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    // Three bytes per pixel with pack alignment 1, so rows carry no padding, e.g. a width of 1024
    // gives 3072-byte rows.
    std::vector<unsigned char> pixels(size_t(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const std::string fullPath = startFolder + "/" + path;
    FILE* file = std::fopen(fullPath.c_str(), "wb");
    // A file that cannot be opened is skipped with no message.
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", w, h);
    // OpenGL rows start at the bottom and PPM rows at the top, so rows are written last to first.
    for (int row = h - 1; row >= 0; --row) std::fwrite(&pixels[size_t(row) * w * 3], 1, size_t(w) * 3, file);
    std::fclose(file);
    std::printf("saved %s\n", fullPath.c_str());
}

bool FlightModeKnown(const std::string& mode) { return mode == "lod" || mode == "perpatch" || mode == "brute"; }

bool ResolveMap(const std::string& text, MapSpec& map) {
    // rfind takes the last colon, so a path that itself contains colons still splits just before
    // the size.
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        map.source = text.substr(0, colon);
        // atoi yields 0 for a non-number; this branch checks only that the file exists, not the
        // size.
        map.mapSize = std::atoi(text.c_str() + colon + 1);
        // The link name comes from the size, e.g. terrain.raw:1025 is linked as map1025.raw.
        map.name = "map" + std::to_string(map.mapSize) + ".raw";
        return FileExists(map.source);
    }
    map.mapSize = std::atoi(text.c_str());
    // Sizes below 2 are refused, including the 0 that unparsable text gives.
    if (map.mapSize < 2) return false;
    map.name = HeightmapFileName(map.mapSize);
    map.source = std::string(QS_RUN_DIR) + "/" + map.name;
    // The data kit's map is preferred; generated land is built only when that file is absent.
    if (FileExists(map.source)) return true;
    // mkdir's failure, as when the folder exists, is ignored; EnsureLandFile's result decides.
    mkdir(QS_BENCH_MAPS_DIR, 0755);
    map.name = "land" + std::to_string(map.mapSize) + ".raw";
    map.source = std::string(QS_BENCH_MAPS_DIR) + "/" + map.name;
    if (EnsureLandFile(map.source, map.mapSize)) return true;
    std::fprintf(stderr, "cannot write %s\n", map.source.c_str());
    return false;
}

bool EnterRunFolder(const std::vector<MapSpec>& maps) {
    char here[4096];
    // startFolder stays "." if getcwd fails.
    if (getcwd(here, sizeof here)) startFolder = here;
    // mkdtemp replaces the X's in place, so folder then holds the created path.
    char folder[] = "/tmp/quadscape-flight-XXXXXX";
    if (!mkdtemp(folder) || !LinkRunFolderEntries(folder) || !WriteStartUpScript(folder)) return false;
    for (const MapSpec& map : maps) {
        const std::string link = std::string(folder) + "/" + map.name;
        // An existing entry of that name, from the run folder or an earlier map, is kept;
        // otherwise the map's source is linked in.
        if (!FileExists(link) && symlink(map.source.c_str(), link.c_str()) != 0) return false;
    }
    runFolder = folder;
    // runFolder is set before chdir, so LeaveRunFolder can still remove the folder if the chdir
    // fails.
    return chdir(folder) == 0;
}

void LeaveRunFolder() {
    // Nothing is removed unless the process is back in the start folder first.
    if (runFolder.empty() || chdir(startFolder.c_str()) != 0) return;
    if (DIR* dir = opendir(runFolder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') unlink((runFolder + "/" + entry->d_name).c_str());
        closedir(dir);
    }
    // rmdir succeeds only once the folder is empty.
    rmdir(runFolder.c_str());
}

bool LoadMap(const MapSpec& map, int patchSize, MapResult& result) {
    result.map = map;
    result.patchSize = patchSize;
    // The load runs through the console's own command, using the map's name in the run folder.
    std::ofstream("flight_load.csf") << "terloadmap " << map.name << " " << map.mapSize << " " << patchSize << "\n";
    result.residentBeforeMb = ProcessMegabytes("VmRSS:");
    // The resident size is read before the peak is reset, so peakMb below covers only this load.
    ResetPeakMemory();
    // Process CPU time includes helper threads, unlike ThreadCpuMs.
    const double start = WallMs(), startCpu = ProcessCpuSeconds();
    Console::RunScript("flight_load.csf");
    result.buildSeconds = (WallMs() - start) / 1000.0;
    result.buildCpuSeconds = ProcessCpuSeconds() - startCpu;
    result.peakMb = ProcessMegabytes("VmHWM:");
    result.reportKb = ReportedKilobytes();
    const Terrain* terrain = CurrentTerrain();
    // A failed load is noticed only here, after the timings and memory figures were already
    // filled.
    if (!terrain || !terrain->HasMap()) {
        std::fprintf(stderr, "%s was not loaded\n", map.name.c_str());
        return false;
    }
    // Naming the programs splits fragment counts by pass, and the terrain program marks patch
    // origins in the counting layer.
    NameVertexProgram(terrain->Look().terrainVertexProgram, "terrain");
    NameVertexProgram(terrain->Look().waterVertexProgram, "water");
    NameVertexProgram(ShaderProgram::Load(kParticleProgramFile), "particles");
    SetTerrainProgram(terrain->Look().terrainVertexProgram);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The viewport's area, e.g. 1280 by 720 gives 921600.
    result.pixels = viewport[2] * viewport[3];
    return true;
}

void SettleAtFirstPose(MapResult& result) {
    // Settling always uses lod, whatever modes the loop later flies.
    ApplyMode("lod");
    for (int frame = 1; frame <= kSettleFrames; ++frame) {
        PlaceCamera(0, 1);
        const FrameSample sample = MeasuredFrame();
        // The first frame is kept whole; each later frame only overwrites the triangle count,
        // ending with the last settling frame's.
        if (frame == 1) result.first = sample;
        result.settledTriangles = sample.triangles;
    }
    // The peak was reset in LoadMap, so this one spans the load and the settling frames.
    result.peakSettledMb = ProcessMegabytes("VmHWM:");
}

Column FlyLoop(const std::string& mode, int frames, int shotFrame, const std::string& label) {
    Column column{mode, {}};
    // The mode is applied per loop, so each Column is flown in its own mode.
    ApplyMode(mode);
    for (int frame = 0; frame < frames; ++frame) {
        PlaceCamera(frame, frames);
        column.frames.push_back(MeasuredFrame());
        // A shotFrame outside 0 to frames-1 takes no shot.
        if (frame == shotFrame)
            SaveShot(label.substr(0, label.find('.')) + "-" + mode + "-" + std::to_string(frame) + ".ppm");
    }
    return column;
}
