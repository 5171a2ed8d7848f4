// Start-up, frames and shutdown of the whole viewer, each run in a child
// process (it opens its own window and shuts GLFW down), with standard
// output and the mirrored console log gathered in one file.
#include "app/shell.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "app/app_state.h"
#include "app/camera.h"
#include "app/config.h"
#include "app/input.h"
#include "app/platform.h"
#include "app/profiler.h"
#include "app/progress_screen.h"
#include "app/test_object.h"
#include "console/console.h"
#include "terrain/terrain.h"
#include "tests/support/console_capture.h"
#include "tests/support/gl_fixture.h"

namespace {

// The child process runs the test body again from its start: it finds the
// parent's folder through the environment instead of making its own.
constexpr const char* kFolderVariable = "QUADSCAPE_SHELL_TEST_FOLDER";

std::string MakeFolder(const char* config, const char* autoexec) {
    std::string folder;
    if (const char* inherited = getenv(kFolderVariable)) {
        folder = inherited;
    } else {
        char name[] = "/tmp/quadscape-shell-XXXXXX";
        if (!mkdtemp(name)) return "";
        folder = name;
        setenv(kFolderVariable, name, 1);
    }
    std::ofstream(folder + "/config.cfg") << config;
    std::ofstream(folder + "/autoexec.csf") << autoexec;
    return folder;
}

std::string ReadFile(const std::string& path) {
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

// In the child: everything printed goes to output.txt of the run folder.
void EnterRunFolder(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) exit(2);
    int fd = open("output.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) exit(2);
    fflush(stdout);  // what the test runner printed stays out of the file
    dup2(fd, 1);
    dup2(fd, 2);
    setvbuf(stdout, nullptr, _IONBF, 0);
    setenv("ALSOFT_DRIVERS", "null", 1);
}

// The texts must appear in this order; others may stand between them.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& texts) {
    size_t at = 0;
    for (const std::string& text : texts) {
        size_t found = output.find(text, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << text << "\n--- output ---\n"
                                            << output;
        at = found + text.size();
    }
}

// Runs the viewer the way RunViewer does, with `act` between the first
// three frames and the rest of the loop; reports what it saw on stdout.
[[noreturn]] void RunChildViewer(const std::string& folder, void (*act)()) {
    EnterRunFolder(folder);
    if (!StartUp()) exit(3);
    TestObject::SetUp();
    for (int i = 0; i < 3; ++i) RunFrame();
    int width, height;
    glfwGetWindowSize(Platform::Window(), &width, &height);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    printf("[window %dx%d viewport %dx%d]\n", width, height, viewport[2], viewport[3]);
    act();
    int frames = 0;
    while (!QuitRequested()) {
        RunFrame();
        ++frames;
    }
    printf("[frames after the event: %d]\n", frames);
    ReleaseSubsystems();
    ShutDown();
    exit(0);
}

class ShellRun : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setenv("QUADSCAPE_ECHO_LOG", "1", 1);  // inherited by the child process
    }
    void TearDown() override {
        unsetenv("QUADSCAPE_ECHO_LOG");
        unsetenv(kFolderVariable);
    }
};

const char* const kConfig =
    "[VIDEO]\nScreenX 320\nScreenY 240\nFullscreen 0\nColorBits 32\nDepthBits 24\n"
    "[MAPPING]\nQuit ESCAPE\nConsole KEY_^\n";

TEST_F(ShellRun, StartsUpInOrderAndQuitsOnEscape) {
    const std::string folder = MakeFolder(kConfig, "setmovementspeed 36 kmh\n");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(RunChildViewer(folder, [] { Platform::OnKey(GLFW_KEY_ESCAPE, GLFW_PRESS); }),
                testing::ExitedWithCode(0), "");
    const std::string output = ReadFile(folder + "/output.txt");
    ExpectInOrder(output,
                  {"GLFW initialized\n", "OpenGL initialized\n", "Video Mode set to 32bit Color and 24bit Depth\n",
                   "OpenGL extensions initialized\n", "Material Manager initialized\n", "OpenAL initialized\n",
                   "Font initialized\n", "Timer initialized, Measured CPU speed: ",
                   "Camera set to 45 degree fov and 5000 units view distance\n",
                   "Mouse and Keyboard Callbacks registered\n", "Available Console Commands:",
                   "[window 320x240 viewport 320x240]\n", "[frames after the event: 1]\n", "Shutting down...\n"});
    EXPECT_TRUE(std::regex_search(output, std::regex("CPU speed: [0-9]+\\.[0-9]{2}Mhz\n")));
    // The start-up script runs between the callbacks and the command list.
    if (!Console::GetState().commandList.empty())
        ExpectInOrder(output,
                      {"Mouse and Keyboard Callbacks registered\n",
                       "Movement speed set to 10.00mps = 36.00kmh = 22.37mph\n", "Available Console Commands:"});
    EXPECT_EQ(output.find("GLFW initialized\n"), 0u);  // nothing printed before it
}

// A press released before the next frame (a quick tap at a low frame rate)
// still quits.
TEST_F(ShellRun, EscapeTappedBetweenTwoFramesQuits) {
    const std::string folder = MakeFolder(kConfig, "");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(RunChildViewer(folder,
                               [] {
                                   Platform::OnKey(GLFW_KEY_ESCAPE, GLFW_PRESS);
                                   Platform::OnKey(GLFW_KEY_ESCAPE, GLFW_RELEASE);
                               }),
                testing::ExitedWithCode(0), "");
    ExpectInOrder(ReadFile(folder + "/output.txt"), {"[frames after the event: 1]\n", "Shutting down...\n"});
}

// Without a terrain nothing draws a background: the frame clears the
// picture itself, so a closed console leaves no trace.
TEST_F(ShellRun, FramesWithoutSkyStartFromAClearedPicture) {
    const std::string folder = MakeFolder(kConfig, "");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(RunChildViewer(folder,
                               [] {
                                   Profiler::SetEnabled(false);
                                   Console::GetState().consoleOpen = false;
                                   RunFrame();
                                   // Bottom right, where the console panel was.
                                   const Rgba p = ReadPixel(300, 20);
                                   printf("[after closing %d %d %d]\n", p.r, p.g, p.b);
                                   Platform::OnKey(GLFW_KEY_ESCAPE, GLFW_PRESS);
                               }),
                testing::ExitedWithCode(0), "");
    ExpectInOrder(ReadFile(folder + "/output.txt"), {"[after closing 0 0 0]\n", "Shutting down...\n"});
}

TEST_F(ShellRun, ClosedWindowEndsTheLoopAfterOneMoreFrame) {
    const std::string folder = MakeFolder(kConfig, "");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(RunChildViewer(folder, [] { glfwSetWindowShouldClose(Platform::Window(), GLFW_TRUE); }),
                testing::ExitedWithCode(0), "");
    ExpectInOrder(ReadFile(folder + "/output.txt"), {"[frames after the event: 1]\n", "Shutting down...\n"});
}

// Land on the command line takes the start-up map's place: autoexec.csf's
// map is held and its other commands run; the land fails here, so the held
// map is built after all. The timer's rate is measured beside the opening
// and said once, when the viewer takes it up (here at the shutdown, as no
// frame ran).
TEST_F(ShellRun, LandOnTheCommandLineHoldsTheStartUpMap) {
    const std::string folder = MakeFolder(kConfig, "terloadmap missing.raw 64 16\nsetmovementspeed 36 kmh\n");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            EnterRunFolder(folder);
            if (!StartUp(true)) exit(3);
            ViewerOptions options;
            options.land.path = "missing.tif";
            printf("[opened %d]\n", OpenLandOnStart(options));
            ReleaseSubsystems();
            ShutDown();
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    const std::string output = ReadFile(folder + "/output.txt");
    const std::string held = "Map missing.raw not built: the land given on the command line takes its place\n";
    ExpectInOrder(output, {"Camera set to", held, "Movement speed set to 10.00mps", "Available Console Commands:",
                           "ERROR: Could not open land missing.tif", "ERROR: Could not load heightmap missing.raw",
                           "[opened 0]\n", "Timer initialized, Measured CPU speed: ", "Shutting down...\n"});
    EXPECT_EQ(output.find("Timer initialized"), output.rfind("Timer initialized"));
}

// The progress screen of a long build hears the window closing: the build
// is asked to stop and the viewer to quit.
TEST_F(ShellRun, ClosingTheWindowDuringABuildStopsItAndQuits) {
    const std::string folder = MakeFolder(kConfig, "");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            EnterRunFolder(folder);
            if (!StartUp()) exit(3);
            const bool open = DrawProgressScreen("opening the land", 40);
            printf("[goes on %d quit %d]\n", open, QuitRequested());
            glfwSetWindowShouldClose(Platform::Window(), GLFW_TRUE);
            const bool closed = DrawProgressScreen("opening the land", 50);
            printf("[goes on %d quit %d]\n", closed, QuitRequested());
            ShutDown();
            exit(0);
        },
        testing::ExitedWithCode(0), "");
    ExpectInOrder(ReadFile(folder + "/output.txt"), {"[goes on 1 quit 0]\n", "[goes on 0 quit 1]\n"});
}

TEST_F(ShellRun, MissingWindowSettingsCountAsZeroAndTheWindowGetsADefaultSize) {
    const std::string folder = MakeFolder("[MAPPING]\nQuit ESCAPE\n", "");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(RunChildViewer(folder,
                               [] {
                                   printf("[entries %d %d %d %d %d]\n", ConfigTable::Get("ScreenX"),
                                          ConfigTable::Get("ScreenY"), ConfigTable::Get("Fullscreen"),
                                          ConfigTable::Get("ColorBits"), ConfigTable::Get("DepthBits"));
                                   printf("[projection %u %u]\n", MainCamera().screenWidth, MainCamera().screenHeight);
                                   Platform::OnKey(GLFW_KEY_ESCAPE, GLFW_PRESS);
                               }),
                testing::ExitedWithCode(0), "");
    ExpectInOrder(ReadFile(folder + "/output.txt"),
                  {"Video Mode set to 0bit Color and 0bit Depth\n", "[window 640x480 viewport 640x480]\n",
                   "[entries 0 0 0 0 0]\n", "[projection 640 480]\n", "Shutting down...\n"});
}

// Larger than any framebuffer the driver draws into: the start-up fails
// cleanly instead of ending in an X error at the first buffer swap.
TEST_F(ShellRun, HugeWindowCannotBeSetAndTheViewerEndsWithZero) {
    const std::string folder = MakeFolder("[VIDEO]\nScreenX 100000\nScreenY 100000\nColorBits 32\nDepthBits 24\n", "");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            EnterRunFolder(folder);
            exit(RunViewer() == 0 ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(folder + "/output.txt"), "GLFW initialized\nCould not set Video Mode\n");
}

TEST_F(ShellRun, AnActionWithoutAKeyIsNamedOnceAfterTheCallbacksLine) {
    const std::string folder = MakeFolder("[VIDEO]\nScreenX 320\nScreenY 240\n[MAPPING]\nQuit ESCAPE\n", "");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(RunChildViewer(folder, [] { Platform::OnKey(GLFW_KEY_ESCAPE, GLFW_PRESS); }),
                testing::ExitedWithCode(0), "");
    const std::string output = ReadFile(folder + "/output.txt");
    const std::string line = "Console has no key: closing the window quits\n";
    ExpectInOrder(output, {"Mouse and Keyboard Callbacks registered\n", line, "Shutting down...\n"});
    EXPECT_EQ(output.find(line), output.rfind(line));
}

TEST_F(ShellRun, WithoutADisplayGlfwFailsAndTheViewerEndsWithZero) {
    const std::string folder = MakeFolder(kConfig, "");
    ASSERT_FALSE(folder.empty());
    EXPECT_EXIT(
        {
            EnterRunFolder(folder);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            exit(RunViewer() == 0 ? 0 : 4);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadFile(folder + "/output.txt"), "GLFW failed to initialize!\n");
}

class CameraClamp : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        char folder[] = "/tmp/quadscape-clamp-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        ASSERT_NE(getcwd(oldDirectory_, sizeof oldDirectory_), nullptr);
        ASSERT_EQ(chdir(folder), 0);
    }
    void TearDown() override {
        ReleaseCurrentTerrain();
        MainCamera().Init(0, 0, 0);
        ASSERT_EQ(chdir(oldDirectory_), 0);
    }
    char oldDirectory_[4096] = {};
};

TEST_F(CameraClamp, HoldsTheCameraOverTheTerrainAndAboveTheGround) {
    std::vector<uint16_t> samples(65 * 65);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint16_t(20000 + (i % 65) * 300);
    FILE* file = fopen("clamp.raw", "wb");
    ASSERT_NE(file, nullptr);
    fwrite(samples.data(), sizeof(uint16_t), samples.size(), file);
    fclose(file);
    Terrain& terrain = CurrentTerrainOrNew(TerrainSettings());
    terrain.LoadHeightmap("clamp.raw", 64, 16, MainCamera().farDistance);
    ASSERT_TRUE(terrain.HasMap());
    const int half = terrain.SamplesPerSide() >> 1;

    MainCamera().Init(1000, -50, -1000);
    KeepCameraOverTerrain();
    const Vector3 p = MainCamera().Position();
    EXPECT_EQ(p.x, float(half));
    EXPECT_EQ(p.z, float(-half));
    EXPECT_EQ(p.y, terrain.HeightAt(p.x, p.z, 1) + 1.0f);
    EXPECT_GT(p.y, -50.0f);

    MainCamera().Init(-3, 100000, 5);  // high up and inside: left alone
    KeepCameraOverTerrain();
    EXPECT_EQ(MainCamera().Position().x, -3.0f);
    EXPECT_EQ(MainCamera().Position().y, 100000.0f);
    EXPECT_EQ(MainCamera().Position().z, 5.0f);
}

TEST_F(CameraClamp, TerrainWithoutAMapHoldsNothing) {
    Terrain& terrain = CurrentTerrainOrNew(TerrainSettings());
    terrain.LoadHeightmap("missing.raw", 64, 16, MainCamera().farDistance);
    ASSERT_FALSE(terrain.HasMap());
    MainCamera().Init(1000, -50, -1000);
    KeepCameraOverTerrain();
    EXPECT_EQ(MainCamera().Position().x, 1000.0f);
    EXPECT_EQ(MainCamera().Position().y, -50.0f);
    EXPECT_EQ(MainCamera().Position().z, -1000.0f);
}

TEST_F(CameraClamp, NoTerrainNoClamp) {
    MainCamera().Init(1000, -50, -1000);
    KeepCameraOverTerrain();
    EXPECT_EQ(MainCamera().Position().y, -50.0f);
}

}  // namespace
