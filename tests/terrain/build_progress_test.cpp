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

void Record(const char* phase, int percent) { drawn.push_back({phase, percent}); }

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

TEST_F(BuildProgressTest, WorkOutsideABuildReportsNothing) {
    BuildProgress::Phase("measuring");
    Wait(1050);
    BuildProgress::Advance(0.5);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(ConsoleLog(), "");
}

}  // namespace
