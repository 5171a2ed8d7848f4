/*
 * Checks the profiler's measurement and display helpers against a fake clock. FakeTicks replaces
 * the tick source in Profiler::State, so the tests set every tick count themselves. Sections made
 * by CreateSection measure Begin/End runs less a read overhead measured once, and average them
 * into one ring sample per interval. AddSample updates minimum, maximum, average and graph top,
 * and UnitFor, LayoutFor, GraphPosition, FormatLabels and CountFrame are checked against worked
 * tables. Profiler state and the section list are global, so the fixture saves and restores the
 * tick source and tick length and zeroes the overhead and frame-clock fields before each test.
 */
#include "app/profiler.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numeric>

namespace {

// A clock the test moves by hand; every read may also advance it by a step,
// as a real serialised read costs ticks.
uint64_t fakeNow = 0;
// Ticks added after each read; zero makes reads free.
uint64_t ticksPerRead = 0;

// Returns the time before the advance, so a read's cost shows up only in the next read.
uint64_t FakeTicks() {
    const uint64_t now = fakeNow;
    fakeNow += ticksPerRead;
    return now;
}

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Profiler::State& state = Profiler::GetState();
        // Saved because Profiler state is global and outlives the test.
        savedSource = state.tickSource;
        savedSecondsPerTick = Timer::SecondsPerTick();
        state.tickSource = &FakeTicks;
        // A power of two, so that elapsed times add up exactly.
        Timer::SetSecondsPerTick(1.0f / 1024);
        fakeNow = 1 << 20;
        ticksPerRead = 0;
        Profiler::SetEnabled(true);
        // A zero overhead makes the next CreateSection measure it anew, and the frame-clock fields
        // restart CountFrame from scratch.
        state.tickOverhead = 0;
        state.ticksPerFrame = 0;
        state.frameCounter = 0;
        state.lastFrameTick = 0;
        state.frameClockStarted = false;
    }
    void TearDown() override {
        Profiler::GetState().tickSource = savedSource;
        Timer::SetSecondsPerTick(savedSecondsPerTick);
        Profiler::SetEnabled(true);
    }
    // One measured run of `length` ticks, begun `gapBefore` ticks from now.
    static void Run(ProfilerSection* section, uint64_t length, uint64_t gapBefore = 0) {
        // With ticksPerRead at zero, the section measures length less the stored overhead.
        fakeNow += gapBefore;
        Profiler::Begin(section);
        fakeNow += length;
        Profiler::End(section);
    }
    uint64_t (*savedSource)() = nullptr;
    float savedSecondsPerTick = 0;
};

// A ring of n samples ready for AddSample, without tick readings.
ProfilerSection Ring(uint32_t n) {
    ProfilerSection section;
    // Skips CreateSection: nothing is added to Sections() and no overhead is measured; the scale
    // of 1 matches a fresh section's graph top.
    section.samples.assign(n, 0);
    section.inverseVerticalScale = 1;
    return section;
}

TEST_F(ProfilerTest, CreateSectionSizesTheRingFromHistoryAndInterval) {
    struct Case {
        float interval, history;
        uint32_t n;
    };
    // 0.2 as a float lies slightly above 0.2: 5 s give 24 samples, 4 s give 19.
    const Case cases[] = {{0.2f, 5.0f, 24},
                          {0.2f, 4.0f, 19},
                          {0.25f, 1.0f, 4},
                          {0.0f, 30.7f, 30},
                          // Fewer than two samples would leave no graph width or no ring slot.
                          {0.5f, 0.2f, 2},
                          {0.0f, 0.0f, 2},
                          {0.2f, -1.0f, 2}};
    // With interval 0 the history itself is the sample count, truncated: 30.7 gives 30; any result
    // below 2 is raised to 2.
    for (const Case& c : cases) {
        // Sections() keeps every section made so far, in this and earlier tests, so the count is
        // read before each call.
        const size_t before = Profiler::Sections().size();
        ProfilerSection* s = Profiler::CreateSection("Sized", c.interval, c.history);
        SCOPED_TRACE(testing::Message() << "interval " << c.interval << " history " << c.history);
        EXPECT_EQ(s->samples.size(), c.n);
        // n samples span n - 1 steps across the graph width.
        EXPECT_FLOAT_EQ(s->horizontalStep, 1.0f / static_cast<float>(c.n - 1));
        EXPECT_TRUE(std::all_of(s->samples.begin(), s->samples.end(), [](uint32_t v) { return v == 0; }));
        EXPECT_EQ(s->name, "Sized");
        EXPECT_EQ(s->history, c.history);
        EXPECT_EQ(s->inverseVerticalScale, 1.0f) << "a graph of top 1 until the first sample";
        ASSERT_EQ(Profiler::Sections().size(), before + 1);
        EXPECT_EQ(Profiler::Sections().back().get(), s);
    }
}

TEST_F(ProfilerTest, ReadOverheadIsMeasuredOnceAndSubtractedFromEveryRun) {
    ticksPerRead = 7;
    ProfilerSection* s = Profiler::CreateSection("Overhead", 0.25f, 1.0f);
    // The overhead is the 7 ticks one read costs, measured at the first creation after SetUp; the
    // second creation keeps it although reads now cost 3.
    EXPECT_EQ(Profiler::GetState().tickOverhead, 7u);
    ticksPerRead = 3;
    Profiler::CreateSection("Second", 0.25f, 1.0f);
    EXPECT_EQ(Profiler::GetState().tickOverhead, 7u);

    ticksPerRead = 0;
    Run(s, 100);
    // 100 measured ticks less the 7-tick overhead.
    EXPECT_EQ(s->accumulatedTicks, 93u);
    EXPECT_EQ(s->runs, 1u);
}

TEST_F(ProfilerTest, RunsAreAveragedIntoOneSamplePerInterval) {
    // 0.25 s at 1/1024 s per tick is 256 ticks.
    ProfilerSection* s = Profiler::CreateSection("Sampled", 0.25f, 1.0f);  // 256 ticks per interval
    Run(s, 100);
    // 100 ticks fall short of the interval, so there is no sample yet.
    EXPECT_EQ(s->writeIndex, 0u);
    EXPECT_FLOAT_EQ(s->elapsed, 100.0f / 1024);

    Run(s, 106, 50);  // ends 256 ticks after creation
    // The gap counts toward the interval but not toward the runs: 100 + 50 + 106 = 256 ticks reach
    // it, and the sample is the mean run, (100 + 106) / 2 = 103.
    EXPECT_EQ(s->samples[0], 103u);
    EXPECT_EQ(s->writeIndex, 1u);
    EXPECT_EQ(s->runs, 0u);
    EXPECT_EQ(s->accumulatedTicks, 0u);
    EXPECT_FLOAT_EQ(s->elapsed, 0.0f);
    EXPECT_EQ(s->maximum, 103u);
    EXPECT_EQ(s->minimum, 0u);  // the ring still holds its initial zeros
    // 103 / 4 truncates to 25.
    EXPECT_EQ(s->average, 103u / 4);
    // 1000 is the smallest power of ten not below the maximum of 103.
    EXPECT_FLOAT_EQ(s->inverseVerticalScale, 1.0f / 1000);

    // A long run leaves more than an interval over: the next run samples at once.
    Run(s, 600);
    // 600 ticks exceed 256, so 600 is sampled into slot 1 and 344 ticks carry over.
    EXPECT_EQ(s->writeIndex, 2u);
    EXPECT_FLOAT_EQ(s->elapsed, (600.0f - 256.0f) / 1024);
    // 344 + 10 = 354 ticks still reach the interval, so 10 is sampled and 98 ticks carry on.
    Run(s, 10);
    EXPECT_EQ(s->writeIndex, 3u);
    EXPECT_EQ(s->samples[2], 10u);
    Run(s, 10);
    EXPECT_EQ(s->writeIndex, 3u) << "only one sample per call";
}

TEST_F(ProfilerTest, WriteIndexWrapsAroundTheRing) {
    ProfilerSection* s = Profiler::CreateSection("Wrapping", 0.0f, 3.0f);  // a sample at every End
    // Three slots: runs of 10, 20 and 30 fill them, and 40 overwrites slot 0, so the index wraps
    // to 1.
    for (uint64_t length : {10, 20, 30, 40}) Run(s, length);
    EXPECT_EQ(s->writeIndex, 1u);
    EXPECT_EQ(s->samples[0], 40u);
    EXPECT_EQ(s->samples[1], 20u);
    EXPECT_EQ(s->samples[2], 30u);
    EXPECT_EQ(s->minimum, 20u);
    EXPECT_EQ(s->maximum, 40u);
    // (40 + 20 + 30) / 3 = 30.
    EXPECT_EQ(s->average, 30u);
}

TEST_F(ProfilerTest, RunsOutsideTheSampleRangeAreHeldAtItsEnds) {
    ticksPerRead = 10;
    ProfilerSection* s = Profiler::CreateSection("Clamped", 0.0f, 4.0f);
    ticksPerRead = 0;
    Run(s, 4);  // shorter than the read overhead
    // 4 - 10 would fall below zero, so the sample is held at 0.
    EXPECT_EQ(s->samples[0], 0u);
    Run(s, uint64_t{6} << 32);
    // 6 x 2^32 ticks do not fit 32 bits, so the sample is held at the largest uint32_t.
    EXPECT_EQ(s->samples[1], std::numeric_limits<uint32_t>::max());
}

TEST_F(ProfilerTest, SwitchedOffSectionsNeitherMeasureNorAdvance) {
    ProfilerSection* s = Profiler::CreateSection("Switched", 0.25f, 1.0f);
    Run(s, 50);
    Profiler::SetEnabled(false);
    // Neither the 1000-tick gap nor the 100-tick run counts while the profiler is off.
    Run(s, 100, 1000);
    EXPECT_EQ(s->runs, 1u);
    EXPECT_EQ(s->writeIndex, 0u);

    // Switched on between Begin and End: that run has no measured start.
    Profiler::Begin(s);
    Profiler::SetEnabled(true);
    fakeNow += 20;
    Profiler::End(s);
    // The run begun while off is dropped at End, even though the profiler is on by then.
    EXPECT_EQ(s->runs, 1u);
    EXPECT_EQ(s->accumulatedTicks, 50u);

    // The first measured run takes the whole switched-off time and samples at once.
    Run(s, 30);
    EXPECT_EQ(s->writeIndex, 1u);
    // The sample averages the two measured runs, (50 + 30) / 2 = 40; the time spent off counts
    // only toward the interval, and more than 0.25 s is still left over after sampling.
    EXPECT_EQ(s->samples[0], 40u);
    EXPECT_GT(s->elapsed, 0.25f);
}

// The "profiler" command switches inside the frame's own section: between
// its Begin and End. Neither way round may a run take in the time off.
TEST_F(ProfilerTest, NoRunSpansATimeTheProfilerWasOff) {
    const auto toggle = [] { Profiler::SetEnabled(!Profiler::Enabled()); };
    ProfilerSection* s = Profiler::CreateSection("Frame", 0.25f, 1.0f);
    Run(s, 50);
    Profiler::Begin(s);
    toggle();  // off inside a run
    Profiler::End(s);
    // A hundred frames while off change nothing.
    for (int frame = 0; frame < 100; ++frame) Run(s, 1000, 1000);
    Profiler::Begin(s);
    toggle();  // on again inside a run that was never begun
    fakeNow += 20;
    Profiler::End(s);
    EXPECT_EQ(s->runs, 1u);
    EXPECT_EQ(s->accumulatedTicks, 50u);

    Profiler::Begin(s);
    toggle();
    fakeNow += uint64_t{1} << 30;  // a long command while off
    toggle();
    // Switched back on before End, but the run spanned time off, so it is dropped.
    Profiler::End(s);
    EXPECT_EQ(s->runs, 1u);
    EXPECT_EQ(s->accumulatedTicks, 50u);

    Run(s, 30);
    EXPECT_EQ(s->samples[0], 40u) << "the runs measured while on";
}

TEST_F(ProfilerTest, MinimumMaximumAndAverageFollowTheRing) {
    ProfilerSection s = Ring(5);
    // A fixed seed gives the same sequence on every run.
    std::srand(7);
    for (int i = 0; i < 400; ++i) {
        // Few distinct values, so that overwritten extremes and ties are common.
        const uint32_t value = 1 + static_cast<uint32_t>(std::rand() % 6) * 1000;
        // Values are 1, 1001, ... 5001; after each sample the kept minimum, maximum and average
        // must equal a fresh scan of the ring, also when the old extreme has just been
        // overwritten.
        Profiler::AddSample(s, value);
        const std::vector<uint32_t>& ring = s.samples;
        const uint64_t sum = std::accumulate(ring.begin(), ring.end(), uint64_t{0});
        SCOPED_TRACE(i);
        EXPECT_EQ(s.maximum, *std::max_element(ring.begin(), ring.end()));
        EXPECT_EQ(s.minimum, *std::min_element(ring.begin(), ring.end()));
        // The average is the integer mean over all slots, unfilled zeros included.
        EXPECT_EQ(s.average, sum / ring.size());
    }
}

TEST_F(ProfilerTest, AverageOfLongFramesDoesNotOverflow) {
    ProfilerSection s = Ring(24);
    // 24 x 300000000 = 7.2e9 exceeds 32 bits, so the sum must be held in a wider type.
    for (int i = 0; i < 24; ++i) Profiler::AddSample(s, 300000000);
    EXPECT_EQ(s.average, 300000000u);
    EXPECT_EQ(s.minimum, 300000000u);
}

TEST_F(ProfilerTest, GraphTopIsTheSmallestPowerOfTenNotBelowTheMaximum) {
    struct Case {
        uint32_t maximum;
        float top;
    };
    const Case cases[] = {{0, 1},    {1, 1},       {2, 10},         {10, 10},
                          {11, 100}, {1000, 1000}, {2500000, 1e7f}, {4000000000u, 1e10f}};
    for (const Case& c : cases) {
        // A ring of 2 keeps a zero beside the sample, so the maximum is the case's value; 0 still
        // gives a top of 1, and 4e9 gives 1e10, beyond 32 bits.
        ProfilerSection s = Ring(2);
        Profiler::AddSample(s, c.maximum);
        EXPECT_FLOAT_EQ(1 / s.inverseVerticalScale, c.top) << c.maximum;
    }
}

TEST(ProfilerUnits, SwitchAboveOneThousandAndOneMillionTicks) {
    struct Case {
        uint32_t maximum, divisor;
        const char* suffix;
    };
    const Case cases[] = {{0, 1, "t"},           {1000, 1, "t"},           {1001, 1000, "kt"},
                          {1000000, 1000, "kt"}, {1000001, 1000000, "mt"}, {4000000000u, 1000000, "mt"}};
    // Each bound is inclusive: 1000 stays in ticks and 1000000 in thousands, and one more switches
    // the unit.
    for (const Case& c : cases) {
        const Profiler::TickUnit unit = Profiler::UnitFor(c.maximum);
        EXPECT_EQ(unit.divisor, c.divisor) << c.maximum;
        EXPECT_STREQ(unit.suffix, c.suffix) << c.maximum;
    }
}

TEST(ProfilerLayout, ScaleAndGraphsPerColumnFollowTheSectionCount) {
    struct Case {
        size_t count;
        float scale;
        int perColumn;
    };
    const Case cases[] = {{0, 1.0f, 6},      {24, 1.0f, 6},  {25, 0.857f, 7}, {28, 0.857f, 7}, {29, 0.8f, 7},
                          {35, 0.8f, 7},     {36, 0.75f, 8}, {40, 0.75f, 8},  {41, 0.666f, 9}, {54, 0.666f, 9},
                          {55, 0.6f, 9},     {60, 0.6f, 9},  {61, 0.57f, 10}, {70, 0.57f, 10}, {71, 0.5454f, 11},
                          {77, 0.5454f, 11}, {78, 0.5f, 12}, {500, 0.5f, 12}};
    // The floats are compared with EXPECT_EQ, so the layout must yield these literals exactly; 500
    // sections keep scale 0.5 and 12 per column, like 78.
    for (const Case& c : cases) {
        const Profiler::GraphLayout layout = Profiler::LayoutFor(c.count);
        EXPECT_EQ(layout.scale, c.scale) << c.count;
        EXPECT_EQ(layout.perColumn, c.perColumn) << c.count;
    }
}

TEST(ProfilerLayout, GraphsFillColumnsFromTheTop) {
    const Profiler::GraphLayout layout = Profiler::LayoutFor(25);
    struct Case {
        size_t i;
        float x, y;
    };
    const Case cases[] = {{0, 0.5f, 3.5f},
                          {6, 0.5f, 0.857f * 96 + 3.5f},
                          {7, 0.857f * 25 + 0.5f, 3.5f},
                          {24, 0.857f * 75 + 0.5f, 0.857f * 48 + 3.5f}};
    // With 25 graphs at 7 per column and scale 0.857, rows step 16 x scale and columns 25 x scale
    // from (0.5, 3.5): graph 6 ends column 0 (6 x 16 = 96), graph 7 starts column 1, and graph 24
    // sits in column 3, row 3 (75 and 48).
    for (const Case& c : cases) {
        float x, y;
        Profiler::GraphPosition(c.i, layout, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.i;
        EXPECT_FLOAT_EQ(y, c.y) << c.i;
    }
}

TEST_F(ProfilerTest, LabelsUseTheUnitOfTheMaximum) {
    ProfilerSection s = Ring(4);
    s.interval = 0.2f;
    s.history = 5.0f;
    Profiler::AddSample(s, 1200000);
    Profiler::AddSample(s, 2500000);
    Profiler::SectionLabels labels;
    // At 5000000 ticks per frame, the maximum 2500000 shows as 2 and 50.0%, the average (1200000 +
    // 2500000) / 4 = 925000 as 0 and 18.5%, and the minimum 0 as 0 and 0.0%; the top of 1e7 reads
    // 10mt and the newest, 2500000, truncates to 2mt.
    Profiler::FormatLabels(s, 5000000, labels);
    EXPECT_STREQ(labels.top, "10mt");
    EXPECT_STREQ(labels.newest, "2mt");
    EXPECT_STREQ(labels.history, "-5.00s");
    EXPECT_STREQ(labels.statistics, "2(50.0%)\n0(18.5%)\n0(0.0%)");

    ProfilerSection plain = Ring(2);
    plain.history = 30;  // an interval of 0 counts runs, not seconds
    Profiler::AddSample(plain, 1000);
    Profiler::FormatLabels(plain, 0, labels);
    EXPECT_STREQ(labels.top, "1000t");
    EXPECT_STREQ(labels.newest, "1000t");
    EXPECT_STREQ(labels.history, "-30");
    Profiler::AddSample(plain, 1001);
    Profiler::FormatLabels(plain, 0, labels);
    // One tick more moves the maximum into thousands: the top of 10000 reads 10kt and 1001
    // truncates to 1kt.
    EXPECT_STREQ(labels.top, "10kt");
    EXPECT_STREQ(labels.newest, "1kt");
}

TEST_F(ProfilerTest, SharesReadZeroUntilTheFrameLengthIsKnown) {
    ProfilerSection s = Ring(2);
    Profiler::AddSample(s, 500);
    Profiler::AddSample(s, 700);
    Profiler::SectionLabels labels;
    Profiler::FormatLabels(s, 0, labels);
    // Zero ticks per frame gives every share 0.0%; the lines are maximum 700, average 600 and
    // minimum 500.
    EXPECT_STREQ(labels.statistics, "700(0.0%)\n600(0.0%)\n500(0.0%)");
    EXPECT_STREQ(labels.top, "1000t");

    ProfilerSection fresh = Ring(3);
    Profiler::FormatLabels(fresh, 0, labels);
    // A fresh ring keeps its initial top of 1.
    EXPECT_STREQ(labels.top, "1t");
    EXPECT_STREQ(labels.newest, "0t");
}

TEST_F(ProfilerTest, TicksPerFrameIsMeasuredEvery51FramesAfterTheFirst) {
    Profiler::State& state = Profiler::GetState();
    Profiler::CountFrame();  // starts the frame clock
    for (int frame = 0; frame < 50; ++frame) {
        fakeNow += 1000;
        Profiler::CountFrame();
    }
    // 50 frames after the start are one short of the 51-frame span.
    EXPECT_EQ(state.ticksPerFrame, 0u);
    fakeNow += 1000;
    Profiler::CountFrame();
    // 51 frames x 1000 ticks / 51 = 1000.
    EXPECT_EQ(state.ticksPerFrame, 1000u);
    for (int frame = 0; frame < 51; ++frame) {
        fakeNow += 3000;
        Profiler::CountFrame();
    }
    // A new 51-frame span replaces the old value rather than blending with it.
    EXPECT_EQ(state.ticksPerFrame, 3000u);
    // Frames of 0.1 s at 3 GHz: 51 of them take more ticks than 32 bits hold.
    for (int frame = 0; frame < 51; ++frame) {
        fakeNow += 300000000;
        Profiler::CountFrame();
    }
    // 51 x 300000000 = 1.53e10 ticks, yet the per-frame value fits 32 bits.
    EXPECT_EQ(state.ticksPerFrame, 300000000u);
}

}  // namespace
