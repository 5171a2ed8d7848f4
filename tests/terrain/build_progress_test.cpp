// Progress of long builds: nothing for a short one; for a long one each
// phase printed once and the drawer called at most every quarter second.
#include "terrain/build_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>
#include "tests/support/console_capture.h"

namespace {

struct Drawn {
    std::string phase;
    int percent;
};
std::vector<Drawn> drawn;

bool Record(const char* phase, int percent) {
    drawn.push_back({phase, percent});
    return true;
}

void Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

class BuildProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        drawn.clear();
        ResetConsoleLog();
        BuildProgress::SetDrawer(Record);
    }
    void TearDown() override { BuildProgress::SetDrawer(nullptr); }
};

TEST_F(BuildProgressTest, AShortBuildShowsNothing) {
    BuildProgress::Begin();
    BuildProgress::Phase("reading");
    BuildProgress::Advance(0.5);
    BuildProgress::Phase("measuring");
    BuildProgress::Advance(1);
    BuildProgress::End();
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(ConsoleLog(), "");
}

TEST_F(BuildProgressTest, ALongBuildPrintsItsPhasesAndDrawsEveryQuarterSecond) {
    BuildProgress::Begin();
    BuildProgress::Phase("reading");
    Wait(1050);
    BuildProgress::Advance(0.5);  // now long: the phase is printed and drawn
    BuildProgress::Advance(0.6);  // too soon to draw again
    BuildProgress::Phase("measuring");
    Wait(300);
    BuildProgress::Advance(1.5);  // clamped
    BuildProgress::End();
    BuildProgress::Advance(0.7);  // after the end: nothing
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].phase, "reading");
    EXPECT_EQ(drawn[0].percent, 50);
    EXPECT_EQ(drawn[1].phase, "measuring");
    EXPECT_EQ(drawn[1].percent, 100);
    EXPECT_EQ(ConsoleLog(), "Terrain build: reading...\nTerrain build: measuring...\n");
}

bool Refuse(const char* phase, int percent) {
    drawn.push_back({phase, percent});
    return false;
}

// The drawer asks to stop (the user quits): every later report of that
// build says stop, drawn or not; the next build runs on.
TEST_F(BuildProgressTest, ADrawerThatSaysStopStopsTheBuildUntilTheNext) {
    BuildProgress::SetDrawer(Refuse);
    BuildProgress::Begin();
    BuildProgress::Phase("opening the land");
    EXPECT_TRUE(BuildProgress::Advance(0.1));  // short so far: not drawn, goes on
    Wait(1050);
    EXPECT_FALSE(BuildProgress::Advance(0.2));  // drawn: stop
    EXPECT_FALSE(BuildProgress::Advance(0.3));  // too soon to draw: still stop
    BuildProgress::End();
    EXPECT_EQ(drawn.size(), 1u);

    BuildProgress::SetDrawer(Record);
    BuildProgress::Begin();
    BuildProgress::Phase("reading");
    EXPECT_TRUE(BuildProgress::Advance(0.5));
    BuildProgress::End();
}

TEST_F(BuildProgressTest, WorkOutsideABuildReportsNothing) {
    BuildProgress::Phase("measuring");
    Wait(1050);
    BuildProgress::Advance(0.5);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(ConsoleLog(), "");
}

}  // namespace
