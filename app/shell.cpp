#include "app/shell.h"

#include <AL/alut.h>
#include <GL/glew.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <thread>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/config.h"
#include "app/flight_recorder.h"
#include "app/frame_capture.h"
#include "app/globe_view.h"
#include "app/input.h"
#include "app/land_markers.h"
#include "app/land_readout.h"
#include "app/measure.h"
#include "app/overlay.h"
#include "app/platform.h"
#include "app/point_and_go.h"
#include "app/profiler.h"
#include "app/progress_screen.h"
#include "app/saved_view.h"
#include "app/start_up_map.h"
#include "app/test_object.h"
#include "base/timer.h"
#include "console/console.h"
#include "console/font.h"
#include "formats/data_files.h"
#include "formats/scene.h"
#include "particles/particles.h"
#include "resources/material_manager.h"
#include "resources/render_state.h"
#include "resources/shader_program.h"
#include "resources/sound.h"
#include "stream/land_source.h"
#include "terrain/build_progress.h"
#include "terrain/streamed_land.h"
#include "terrain/terrain.h"

namespace {

// Only the lines before the window exists go to standard output.
void PrintEarly(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
}

bool OpenConfiguredWindow() {
    const int fullscreen = ConfigTable::Get(Setting::Fullscreen);
    const int depthBits = ConfigTable::Get(Setting::DepthBits);
    const int colorBits = ConfigTable::Get(Setting::ColorBits);
    const int height = ConfigTable::Get(Setting::ScreenY);
    const int width = ConfigTable::Get(Setting::ScreenX);
    if (Platform::OpenWindow(width, height, colorBits, depthBits, fullscreen != 0)) return true;
    PrintEarly("Could not set Video Mode\n");
    Platform::Terminate();
    return false;
}

// The configured window size, or the size the window was given for a
// missing one; the viewport and the projection cover the window.
void WindowExtent(int& width, int& height) {
    width = ConfigTable::Get(Setting::ScreenX);
    height = ConfigTable::Get(Setting::ScreenY);
    Platform::ResolveWindowSize(width, height);
}

void InitGraphics() {
    Console::Print("OpenGL initialized\n");
    Console::Printf(50, "Video Mode set to %dbit Color and %dbit Depth\n", ConfigTable::Get(Setting::ColorBits),
                    ConfigTable::Get(Setting::DepthBits));

    if (glewInit() != GLEW_OK)
        Console::Print("ERROR: OpenGL extenstions failed to initialize!\n");
    else
        Console::Print("OpenGL extensions initialized\n");
    MaterialManager::Init();
    Console::Print("Material Manager initialized\n");
    Console::Init();

    int width, height;
    WindowExtent(width, height);
    glViewport(0, 0, width, height);
    RenderState::SetBaseline();
    glClearColor(0, 0, 0, 1);
}

void InitAudio() {
    const bool opened = alutInit(nullptr, nullptr) == AL_TRUE;
    if (alGetError() != AL_NO_ERROR || !opened)
        Console::Print("ERROR: OpenAL failed to initialize!\n");
    else
        Console::Print("OpenAL initialized\n");
}

// Calibrating the tick timer busy-waits a second: with land to open the
// rate is measured asleep on a thread of its own beside the opening, and
// the first frame that finds it measured takes it up and says its line, so
// that neither the opening nor the land's first picture waits for it (the
// frames before it take no time).
std::future<Timer::Rate> measuring;

void PrintTimerLine() {
    Console::Print("Timer initialized, Measured CPU speed: ");
    Console::Printf(50, "%.2fMhz\n", 1e-6 / Timer::SecondsPerTick());
}

void InitTimer(bool besideLand) {
    if (besideLand) {
        measuring = std::async(std::launch::async, Timer::MeasureAsleep);
        RestartFrameTimer();
        return;
    }
    Timer::Calibrate();
    RestartFrameTimer();
    PrintTimerLine();
}

// The rate measured beside the land's opening, once it is there (or, with
// wait, when it is).
void TakeMeasuredRate(bool wait) {
    if (!measuring.valid()) return;
    if (!wait && measuring.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    Timer::TakeRate(measuring.get());
    PrintTimerLine();
}

void InitCamera() {
    int width, height;
    WindowExtent(width, height);
    MainCamera().SetProjection(uint32_t(width), uint32_t(height), kStartFieldOfView, kNearDistance, kFarDistance);
    Console::Printf(80, "Camera set to %.0f degree fov and %.0f units view distance\n", kStartFieldOfView,
                    kFarDistance);
}

void InitInput() {
    // Remembered first, so that the first motion deltas are 0.
    int x, y;
    Platform::ReadMousePosition(x, y);
    AnchorMouse(x, y);
    AnchorWheel(Platform::WheelPosition());
    Platform::RegisterInputCallbacks();
    Platform::SetKeyRepeat(true);
    Platform::SetCursorCaptured(true);
    Console::Print("Mouse and Keyboard Callbacks registered\n");
}

// Seen from a fixed point above the scene; culling keeps the main camera's planes.
void ApplyExternalView() {
    Camera external;
    external.Init(200, 400, -150);
    external.Rotate(-50, 0, 1, 0, false);
    external.Rotate(50, 1, 0, 0, false);
    external.ApplyView();
}

// Each particle system's draw is timed in the section of its drawing path,
// made when the path first draws.
uint32_t DrawTimedParticleSystem(ParticleSystem* system) {
    static ProfilerSection* sections[2] = {};
    const bool pointSprites = PointSpritesEnabled();
    ProfilerSection*& section = sections[pointSprites];
    if (section == nullptr) section = Profiler::CreateSection(pointSprites ? "Particle PS" : "Particle VP", 0.2f, 4.0f);
    Profiler::Begin(section);
    const uint32_t primitives = DrawParticleSystem(system);
    Profiler::End(section);
    return primitives;
}

// The terrain draws the sky only when it has land (commands run during
// the event poll can make or drop it).
bool FrameDrawsSky() {
    const Terrain* terrain = CurrentTerrain();
    return terrain && terrain->HasLand();
}

}  // namespace

bool StartUp(bool landFollows) {
    ClearKeysAndMotion();
    if (ReadConfig() != 0) {
        PrintEarly("Could not read configuration file, run config.exe!\n");
        return false;
    }
    if (!Platform::Init()) {
        PrintEarly("GLFW failed to initialize!\n");
        return false;
    }
    PrintEarly("GLFW initialized\n");
    if (!OpenConfiguredWindow()) return false;
    Platform::RegisterWindowSizeCallback();

    InitGraphics();
    InitAudio();
    Font::Load(kConsoleFontFile);
    Console::Print("Font initialized\n");
    // The land takes the start-up map's place: autoexec.csf does not build it.
    if (landFollows) HoldMapsForLand();
    InitTimer(landFollows);
    InitCamera();
    InitInput();
    ReportActionsWithoutKey();
    BuildProgress::SetDrawer(DrawProgressScreen);

    Console::RetryMissingBackground();
    Console::RunScript("autoexec.csf");
    Console::ListCommands();
    return true;
}

void KeepCameraOverTerrain() {
    const Terrain* terrain = CurrentTerrain();
    if (!terrain || !terrain->HasLand()) return;
    const LandExtent extent = terrain->Extent();
    const float halfWidth = float(extent.halfWidth), halfDepth = float(extent.halfDepth);
    Camera& camera = MainCamera();
    Vector3 p = camera.Position();
    // The globe has no edge to keep to.
    if (!OnGlobe(terrain)) {
        p.x = std::min(std::max(p.x, -halfWidth), halfWidth);
        p.z = std::min(std::max(p.z, -halfDepth), halfDepth);
    }
    const float ground = terrain->HeightAt(p.x, p.z, 1) + 1.0f;
    if (ground > p.y) p.y = ground;
    camera.SetPosition(p);
}

void BeginFrame() {
    if (!Platform::WindowOpen()) {
        SetQuitRequested(true);
        return;
    }
    TakeMeasuredRate(false);
    GlobeSteering globe;
    ProcessActions(MeasureFrameTime(), GlobeSteeringOf(CurrentTerrain(), MainCamera(), globe) ? &globe : nullptr);
    ForgetKeyTaps();
    Platform::SwapBuffers();
    // After the event poll, whose commands can make or drop the terrain.
    if (Terrain* terrain = CurrentTerrain()) FollowCameraOnGlobe(*terrain, MainCamera());
    MainCamera().ApplyView();
    if (ExternalCameraEnabled()) {
        ApplyExternalView();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    } else if (FrameDrawsSky()) {
        // The sky covers the whole picture.
        glClear(GL_DEPTH_BUFFER_BIT);
    } else {
        // Nothing else covers it: old pixels (a closed console) would stay.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void RunFrame() {
    static ProfilerSection* const frameSection = Profiler::CreateSection("Frame Time", 0.2f, 5.0f);
    Profiler::Begin(frameSection);
    KeepCameraOverTerrain();
    BeginFrame();

    static ProfilerSection* const cullingSection = Profiler::CreateSection("Terrain Culling", 0.2f, 4.0f);
    Profiler::Begin(cullingSection);
    Terrain* const terrain = CurrentTerrain();
    if (terrain) terrain->Cull(MainCamera().Frustum(), FrameTime());
    Profiler::End(cullingSection);
    FormatLandLine(terrain ? terrain->LandStats() : LandFrameStats{}, terrain ? terrain->Controls().landPixelError : 0);

    TestObject::UpdateSprite(FrameTime());
    UpdateParticleSystems(FrameTime());

    // Drawing order: terrain with sky and water, sprite, particles, probe.
    int triangles = 0;
    if (terrain) triangles += terrain->Render(MainCamera().Frustum(), TerrainDebug());
    RenderState::CheckBaseline("Terrain");
    triangles += TestObject::DrawSprite();
    RenderState::CheckBaseline("Sprite");
    triangles += int(DrawParticleSystems(DrawTimedParticleSystem));
    RenderState::CheckBaseline("Particles");
    SetTriangleCount(triangles);
    SoundManager::UpdateListener(MainCamera().world);
    TestObject::UpdateSound();
    TestObject::UpdateProbe(Paused(), FrameTime());
    RenderState::CheckBaseline("Probe");
    UpdateMeasure(terrain, MainCamera());
    RenderState::CheckBaseline("Measure");
    UpdateReadout(terrain, MainCamera());

    if (terrain) DrawLandMarkers(*terrain, MainCamera());
    EndFrame();
    RenderState::CheckBaseline("Overlay");
    // The finished picture, as the next swap shows it.
    if (TakeKeyPress(kScreenshotKey)) SaveScreenshot();
    Profiler::End(frameSection);
}

void ReleaseSubsystems() {
    StopMeasure();
    StopReadout();
    ReleaseCurrentTerrain();
    ShaderProgram::ReleaseAll();
    SoundManager::ReleaseAll();
    ReleaseParticleSystems();
}

void ShutDown() {
    TakeMeasuredRate(true);
    Console::Print("Shutting down...\n");
    Font::Free();
    SoundManager::CloseDevice();
    // Gives a full-screen desktop its video mode and the cursor back.
    Platform::Terminate();
}

void PlaceCameraOverLand() {
    const Terrain* terrain = CurrentTerrain();
    if (!terrain || !terrain->HasLand()) return;
    // A world raster starts with the whole globe in view; other land on the
    // globe from where flat land's start view stands in the frame it opened in.
    const LandSource* source = terrain->RasterSource();
    if (OnGlobe(terrain) && source && source->wrapsAround) {
        PlaceCameraOverGlobe(MainCamera());
        return;
    }
    const LandExtent land = terrain->Extent();
    const double width = 2 * land.halfWidth, depth = 2 * land.halfDepth;
    const double extent = std::max(width, depth);
    // Far enough to see across the land, with the near plane moved out in
    // proportion so the depth buffer keeps its precision.
    const float far = float(std::clamp(1.5 * extent, double(kFarDistance), 4e6));
    Camera& camera = MainCamera();
    camera.SetViewDistance(std::max(kNearDistance, far * 1e-5f), far);
    // Haze grows with the distance relative to the view distance, which
    // spans the land: its far side fades into the horizon, at any size.
    constexpr float kLandHaze = 0.25f;
    glFogf(GL_FOG_DENSITY, kLandHaze);
    const float z = float(-0.4 * depth);
    const float ground = std::max(terrain->HeightAt(0, z, 1), kWaterLevel);
    const float above = float(std::clamp(0.04 * extent, 30.0, 20000.0));
    // Looking north, tipped 12 degrees down: x east, y up, z forward.
    const float pitch = 12.0f * 3.14159265f / 180.0f;
    Matrix4 world{};
    const float c = std::cos(pitch), s = std::sin(pitch);
    const float axes[12] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0};
    for (int i = 0; i < 12; ++i) world.m[i] = axes[i];
    world.m[12] = 0;
    world.m[13] = ground + above;
    world.m[14] = z;
    world.m[15] = 1;
    if (HoldsView(world)) camera.world = world;
    camera.UpdatePlanes();
}

namespace {

// Flat land has no latitude and longitude to go to: the land's own start view stays.
void GoToStart(Terrain& terrain, const GotoOptions& go) {
    if (!GoToPlace(terrain, MainCamera(), {go.latitude, go.longitude, go.height}))
        Console::Print("ERROR: --goto needs land on the globe: this land is flat (no coordinate system, or --flat)\n");
}

}  // namespace

bool OpenLandOnStart(const ViewerOptions& options) {
    Terrain& terrain = CurrentTerrainOrNew(TerrainSettingsFromConfig());
    const StreamedLand* land = terrain.OpenLand(options.land);
    const bool opened = land != nullptr;
    if (opened) {
        SetLandMarkers(land->Source());
        RememberLandFrame(terrain);
        PlaceCameraOverLand();
        if (OnGlobe(&terrain)) LetSpeedFollowHeight();
        if (options.go.given) GoToStart(terrain, options.go);
    }
    FinishLandStart(opened);
    return opened;
}

void FinishLandStart(bool opened) { ReleaseHeldMap(opened); }

namespace {

// The options that go together, the image and the flight's keyframes,
// checked before any window opens or the record folder is made; false
// after one line of reason on standard error.
bool PrepareRun(const ViewerOptions& options, FlightPath& flight) {
    std::string error;
    const RecordOptions& record = options.record;
    // A followed track's flight is made once the land is open.
    const bool ready =
        CheckRecordOptions(options, error) && CheckImageOptions(options, error) && CheckGotoOptions(options, error) &&
        (record.folder.empty() || record.flightPath.empty() || ReadFlightPath(record.flightPath, flight, error)) &&
        (options.land.imagePath.empty() || CheckLandImage(options.land, error)) &&
        (record.folder.empty() || PrepareRecordFolder(record.folder, error));
    if (!ready) std::fprintf(stderr, "quadscape: %s\n", error.c_str());
    return ready;
}

// The flight along --follow's track over the opened land; false after one ERROR line.
bool FollowTrack(const ViewerOptions& options, FlightPath& flight) {
    std::string error;
    if (FollowPath(options.land, options.follow, flight, error)) return true;
    Console::PrintfLine(512, "ERROR: Cannot follow %s: %s\n", options.follow.track.c_str(), error.c_str());
    return false;
}

// The --view pose, before any window opens; false after one line of reason
// on standard error.
bool PrepareStartView(const ViewerOptions& options, std::optional<CameraKey>& view) {
    if (options.view.empty()) return true;
    CameraKey pose;
    std::string error;
    if (!ParseStartView(options.view, pose, error)) {
        std::fprintf(stderr, "quadscape: %s\n", error.c_str());
        return false;
    }
    view = pose;
    return true;
}

// Where the camera starts and CamHome flies back to: the --view pose, else
// where the start-up script or the land placed it.
void PlaceStartView(const std::optional<CameraKey>& view) {
    Camera& camera = MainCamera();
    if (view && HoldsView(CameraWorldOfPose(*view))) camera.world = CameraWorldOfPose(*view);
    camera.UpdatePlanes();
    SetStartView(camera.world);
}

// Land from the command line is the first picture: the console closes, a
// line names the key that opens it again, and the readout tells the land.
void ShowLandFirst() {
    Console::GetState().consoleOpen = false;
    ShowConsoleKeyLine(KeyOf(Action::Console));
    SetReadoutShown(true);
}

int RecordAndQuit(const ViewerOptions& options, FlightPath flight) {
    int code = 1;
    const bool opened = OpenLandOnStart(options);
    // A recording is the same twice whatever the timer: it waits for it.
    TakeMeasuredRate(true);
    if (!opened)
        PrintEarly("Nothing recorded: the land could not be opened\n");
    else if (options.follow.track.empty() || FollowTrack(options, flight))
        code = RecordFlight(flight, options.record);
    ReleaseSubsystems();
    ShutDown();
    return code;
}

}  // namespace

int RunViewer(const ViewerOptions& options) {
    FlightPath flight;
    std::optional<CameraKey> view;
    if (!PrepareRun(options, flight) || !PrepareStartView(options, view)) return 2;
    const bool recording = !options.record.folder.empty();
    const bool withLand = !options.land.path.empty();
    if (!StartUp(withLand)) return recording ? 1 : 0;
    if (recording) return RecordAndQuit(options, flight);
    FlightPath followed;
    bool following = false;
    if (withLand && OpenLandOnStart(options)) {
        Console::Print("Press F12 to save a screenshot\n");
        ShowLandFirst();
        following = !options.follow.track.empty() && FollowTrack(options, followed);
    }
    PlaceStartView(view);
    SetViewsFile(options.viewsFile);
    TestObject::SetUp();
    const auto start = std::chrono::steady_clock::now();
    while (!QuitRequested()) {
        if (following)
            PlaceCameraOnPath(followed,
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        RunFrame();
    }
    ReleaseSubsystems();
    ShutDown();
    return 0;
}
