#include "app/flight_recorder.h"

#include <GL/glew.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/camera.h"
#include "app/frame_capture.h"
#include "app/globe_view.h"
#include "app/land_markers.h"
#include "base/log.h"
#include "formats/scene.h"
#include "resources/render_state.h"
#include "terrain/terrain.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A frame whose land has not come to rest by then is recorded anyway.
constexpr auto kRestWait = std::chrono::seconds(20);
// Between tries the reader threads get the cores.
constexpr auto kRetryPause = std::chrono::milliseconds(5);

// One line for the console's log and for standard output.
__attribute__((format(printf, 1, 2))) void Say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Console::PrintfLineAlsoTo(stdout, 1024, format, args);
    va_end(args);
}

// A framebuffer of its own: the frames' size does not depend on the window.
struct OffscreenTarget {
    GLuint framebuffer = 0, color = 0, depth = 0;

    OffscreenTarget() = default;
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;
    ~OffscreenTarget() {
        if (framebuffer) glDeleteFramebuffers(1, &framebuffer);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
    }
};

GLuint Renderbuffer(GLenum format, int width, int height) {
    GLuint buffer = 0;
    glGenRenderbuffers(1, &buffer);
    glBindRenderbuffer(GL_RENDERBUFFER, buffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return buffer;
}

// Leaves the target bound; false with one line of reason.
bool OpenOffscreenTarget(OffscreenTarget& target, int width, int height, std::string& error) {
    if (!GLEW_ARB_framebuffer_object && !GLEW_VERSION_3_0) {
        error = "this OpenGL cannot draw off screen (no framebuffer objects)";
        return false;
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    if (width > largest || height > largest) {
        error = "frames of " + std::to_string(width) + "x" + std::to_string(height) +
                " are larger than this OpenGL draws (" + std::to_string(largest) + " pixels a side)";
        return false;
    }
    target.color = Renderbuffer(GL_RGBA8, width, height);
    target.depth = Renderbuffer(GL_DEPTH_COMPONENT24, width, height);
    glGenFramebuffers(1, &target.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    error = "OpenGL could not make a framebuffer of " + std::to_string(width) + "x" + std::to_string(height);
    return false;
}

// What recording changes and hands back: the viewport and the projection
// of the window.
struct WindowView {
    GLint viewport[4] = {};
    uint32_t width = 0, height = 0;
    float fieldOfView = 0;
};

WindowView SaveWindowView() {
    WindowView saved;
    glGetIntegerv(GL_VIEWPORT, saved.viewport);
    const Camera& camera = MainCamera();
    saved.width = camera.screenWidth;
    saved.height = camera.screenHeight;
    saved.fieldOfView = camera.fieldOfView;
    return saved;
}

void SetFrameView(int width, int height) {
    glViewport(0, 0, width, height);
    Camera& camera = MainCamera();
    camera.SetProjection(uint32_t(width), uint32_t(height), kStartFieldOfView, camera.nearDistance, camera.farDistance);
}

void RestoreWindowView(const WindowView& saved) {
    glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
    Camera& camera = MainCamera();
    camera.SetProjection(saved.width, saved.height, saved.fieldOfView, camera.nearDistance, camera.farDistance);
}

void PlaceCamera(const CameraKey& pose) {
    const Matrix4 world = CameraWorldOfPose(pose);
    Camera& camera = MainCamera();
    if (HoldsView(world)) camera.world = world;
}

// Sky, land and water alone, without the debug views: nothing but the land
// and the view shapes the picture. The redraws of one recorded frame wait
// for the land alone, not for a clock: each counts as the longest frame.
// On the globe the view follows the land drawn (the planes by the height
// above it): true when it changed.
bool DrawLandFrame(Terrain& terrain) {
    Camera& camera = MainCamera();
    const bool viewChanged = FollowCameraOnGlobe(terrain, camera);
    camera.ApplyView();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    terrain.Cull(camera.Frustum(), kLongestFrameSeconds);
    terrain.Render(camera.Frustum(), TerrainDebugView{});
    // The land's own markers and labels belong to its picture.
    DrawLandMarkers(terrain, camera);
    RenderState::CheckBaseline("Recorded frame");
    glFlush();
    return viewChanged;
}

// False when the land did not come to rest in time. At rest the view no
// longer changes with the land either.
bool DrawUntilAtRest(Terrain& terrain) {
    const Clock::time_point deadline = Clock::now() + kRestWait;
    for (;;) {
        const bool viewChanged = DrawLandFrame(terrain);
        if (terrain.LandAtRest() && !viewChanged) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(kRetryPause);
    }
}

bool WriteFrames(const FlightPath& path, const RecordOptions& options, Terrain& terrain) {
    const int frames = FlightFrameCount(path, options.fps);
    const Clock::time_point start = Clock::now();
    bool toldUnrested = false;
    for (int frame = 0; frame < frames; ++frame) {
        PlaceCameraOnPath(path, double(frame) / options.fps);
        if (!DrawUntilAtRest(terrain) && !toldUnrested) {
            Say("Frame %d is recorded before its land came to rest (after %lld s); so may later ones be\n", frame + 1,
                static_cast<long long>(kRestWait.count()));
            toldUnrested = true;
        }
        DrawLandFrame(terrain);
        const std::string file = FramePath(options.folder, frame);
        if (!WritePng(file, ReadPicture(options.width, options.height))) {
            Say("ERROR: Could not write %s\n", file.c_str());
            return false;
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        Say("Recording frame %d of %d, about %.0f s left\n", frame + 1, frames,
            elapsed / (frame + 1) * (frames - frame - 1));
    }
    return true;
}

// ffmpeg reads a "%" of the input's folder as part of its number pattern.
std::string EscapePercent(const std::string& text) {
    std::string escaped;
    for (char c : text) escaped += c == '%' ? std::string("%%") : std::string(1, c);
    return escaped;
}

std::string VideoPath(const std::string& folder) { return (std::filesystem::path(folder) / "flight.mp4").string(); }

// Runs ffmpeg without a shell; false when it could not make the video.
bool EncodeVideo(const RecordOptions& options, int frames) {
    std::vector<std::string> arguments = VideoEncoderArguments(options, frames);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (spawned == ENOENT) {
        Say("ffmpeg is not installed: the frames are in %s\n", options.folder.c_str());
        return true;
    }
    if (spawned != 0) {
        Say("ERROR: Could not start ffmpeg: %s\n", std::strerror(spawned));
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const std::string video = VideoPath(options.folder);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        Say("Video saved to %s\n", video.c_str());
        return true;
    }
    Say("ERROR: ffmpeg could not make %s (the frames are in %s)\n", video.c_str(), options.folder.c_str());
    return false;
}

}  // namespace

bool PrepareRecordFolder(const std::string& folder, std::string& error) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (!code && std::filesystem::is_directory(folder, code)) return true;
    error = "cannot make the folder " + folder + ": " + (code ? code.message() : "it is not a folder");
    return false;
}

std::string FramePath(const std::string& folder, int frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", frame + 1);
    return (std::filesystem::path(folder) / name).string();
}

std::vector<std::string> VideoEncoderArguments(const RecordOptions& options, int frames) {
    const std::string fps = std::to_string(options.fps);
    const std::string pattern = (std::filesystem::path(EscapePercent(options.folder)) / "frame_%05d.png").string();
    // Frames beyond this flight's, left by a longer one, stay out; x264's
    // 4:2:0 colour needs even sides.
    return {"ffmpeg",
            "-nostdin",
            "-hide_banner",
            "-loglevel",
            "error",
            "-y",
            "-framerate",
            fps,
            "-start_number",
            "1",
            "-i",
            pattern,
            "-frames:v",
            std::to_string(frames),
            "-vf",
            "crop=trunc(iw/2)*2:trunc(ih/2)*2",
            "-c:v",
            "libx264",
            "-pix_fmt",
            "yuv420p",
            "-r",
            fps,
            VideoPath(options.folder)};
}

void PlaceCameraOnPath(const FlightPath& path, double seconds) {
    const CameraKey pose = SampleFlightPath(path, path.keys.front().time + seconds);
    Terrain* terrain = CurrentTerrain();
    if (OnGlobe(terrain))
        PlaceCameraOnGlobe(*terrain, MainCamera(), pose, path.geodetic);
    else
        PlaceCamera(pose);
}

int RecordFlight(const FlightPath& path, const RecordOptions& options) {
    Terrain* terrain = CurrentTerrain();
    if (terrain == nullptr || !terrain->HasLand()) {
        Say("Nothing recorded: there is no land to fly over\n");
        return 1;
    }
    if (path.geodetic && !OnGlobe(terrain)) {
        Say("Nothing recorded: a flight in latitude and longitude needs land on the globe\n");
        return 1;
    }
    OffscreenTarget target;
    std::string error;
    if (!OpenOffscreenTarget(target, options.width, options.height, error)) {
        Say("ERROR: Nothing recorded: %s\n", error.c_str());
        return 1;
    }
    const WindowView window = SaveWindowView();
    SetFrameView(options.width, options.height);
    const bool written = WriteFrames(path, options, *terrain);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    RestoreWindowView(window);
    if (!written) return 1;
    return EncodeVideo(options, FlightFrameCount(path, options.fps)) ? 0 : 1;
}
