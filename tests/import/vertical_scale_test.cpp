// The vertical scale on hand-made elevations: how much flat land is lifted,
// where the sea and the land go against the water plane, what happens to
// samples outside the survey, and the viewer's own heights kept as read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "formats/heightmap_raw.h"
#include "formats/scene.h"
#include "tools/import/vertical_scale.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

ImportOptions WithExaggeration(double exaggeration) {
    ImportOptions options;
    options.exaggeration = exaggeration;
    return options;
}

ImportOptions WithRange(double low, double high) {
    ImportOptions options;
    options.heightRange = true;
    options.rangeLow = low;
    options.rangeHigh = high;
    return options;
}

ImportOptions RawInput(double exaggeration = 0) {
    ImportOptions options = WithExaggeration(exaggeration);
    options.source.rawSide = 3;
    return options;
}

std::vector<uint16_t> Encode(const std::vector<float>& elevations, const VerticalScale& scale,
                             int64_t* clipped = nullptr) {
    Grid map(static_cast<int>(elevations.size()), 1);
    map.values = elevations;
    std::vector<uint16_t> raw;
    const int64_t count = EncodeHeights(map, scale, raw);
    if (clipped != nullptr) *clipped = count;
    return raw;
}

double Height(uint16_t raw) { return raw / kRawPerUnit; }

// The map is metresAcross × mapSize wide; relief is measured from sea level
// when the land reaches the sea, else from its lowest point.
TEST(DefaultExaggeration, LiftsOnlyLandWhoseReliefIsSmallAgainstItsWidthAndNeverPastTheTop) {
    struct Case {
        const char* land;
        double metresAcross;
        int mapSize;
        double lowest, highest;
        double expected;
    };
    const Case cases[] = {
        // 1000 m over 30.7 km: 3.3 % of the width, steep enough as it is.
        {"hills", 30, 1024, 200, 1200, 1.0},
        // 88 m over 11.5 km: lifted until the relief is 2 % of the width.
        {"coastal plain", 90, 128, -1, 88, 0.02 * 90 * 128 / 88},
        // The sea floor is no relief: 100 m of land above a 3000 m deep sea.
        {"island on a deep sea", 90, 128, -3000, 100, 0.02 * 90 * 128 / 100},
        // 100 m over 100 km would need 20 times: at most 4.
        {"plain", 100, 1024, 50, 150, kMostLift},
        // Lifted 4 times, 500 m would stand 200 units: squeezed so the highest
        // land is at the top, its lowest point 0.25 above the water plane.
        {"wide plateau", 10, 16384, 1000, 1500, (kTopHeight - kWaterLevel - kLandAboveWater) * 10 / 500},
        // 9000 m on 1 m cells: squeezed far under true proportions.
        {"tall needle", 1, 256, 0.5, 9000.5, (kTopHeight - kWaterLevel - kLandAboveWater) / 9000},
        {"flat", 30, 512, 120, 120, 1.0},
    };
    for (const Case& c : cases) {
        const VerticalScale s = ChooseVerticalScale(ImportOptions{}, c.metresAcross, c.mapSize, {c.lowest, c.highest});
        EXPECT_NEAR(s.exaggeration, c.expected, 1e-9 * c.expected) << c.land;
        EXPECT_DOUBLE_EQ(s.metresUp, c.metresAcross / s.exaggeration) << c.land;
        EXPECT_LE(s.HeightOf(c.highest), kTopHeight + 1e-9) << c.land;
    }
}

TEST(VerticalScale, PutsSeaLevelOnTheWaterPlaneOrTheLowestLandJustAboveIt) {
    const VerticalScale coast = ChooseVerticalScale(ImportOptions{}, 50, 512, {-30, 400});
    EXPECT_TRUE(coast.seaLevel);
    EXPECT_DOUBLE_EQ(coast.HeightOf(0), kWaterLevel);

    const VerticalScale inland = ChooseVerticalScale(ImportOptions{}, 30, 512, {200, 900});
    EXPECT_FALSE(inland.seaLevel);
    EXPECT_DOUBLE_EQ(inland.HeightOf(200), kWaterLevel + kLandAboveWater);

    EXPECT_DOUBLE_EQ(ChooseVerticalScale(WithExaggeration(3), 30, 512, {200, 900}).metresUp, 10.0);
}

// Whatever the scale, the sea (0 m and below) is under the water surface,
// deep enough not to show through it, and any land above 0 m stands above it.
TEST(VerticalScale, KeepsTheSeaUnderTheWaterAndTheLandAboveItAtAnyExaggeration) {
    const std::vector<float> elevations = {-4000, -30, -0.01f, 0, 0.001f, 0.5f, 30, 400};
    for (double exaggeration : {0.0, 0.05, 1.0, 20.0}) {
        SCOPED_TRACE(exaggeration);
        const VerticalScale s = ChooseVerticalScale(WithExaggeration(exaggeration), 50, 512, {-4000, 400});
        const std::vector<uint16_t> raw = Encode(elevations, s);
        for (size_t i = 0; i < elevations.size(); ++i) {
            if (elevations[i] <= 0) {
                EXPECT_LE(Height(raw[i]), kWaterLevel - kSeaBelowWater) << elevations[i] << " m is sea";
            } else {
                EXPECT_GT(Height(raw[i]), kWaterLevel) << elevations[i] << " m is land";
            }
            if (i > 0) {
                EXPECT_LE(raw[i - 1], raw[i]) << "higher ground never comes out lower";
            }
        }
        // Away from the shore the heights follow the scale.
        EXPECT_NEAR(Height(raw[7]), std::min(kTopHeight, s.HeightOf(400)), 1 / kRawPerUnit);
    }
}

TEST(VerticalScale, LaysSamplesOutsideTheSurveyFlatUnderTheWaterWithoutCountingThem) {
    const VerticalScale scales[] = {
        ChooseVerticalScale(ImportOptions{}, 50, 512, {-30, 400}),
        ChooseVerticalScale(ImportOptions{}, 50, 512, {200, 900}),
        ChooseVerticalScale(WithRange(100, 900), 50, 512, {200, 900}),
    };
    for (const VerticalScale& s : scales) {
        int64_t clipped = -1;
        const std::vector<uint16_t> raw = Encode({kNaN, 250, kNaN}, s, &clipped);
        EXPECT_EQ(clipped, 0);
        EXPECT_EQ(raw[0], raw[2]);
        EXPECT_LE(Height(raw[0]), kOutsideHeight);
        EXPECT_GT(Height(raw[0]), kOutsideHeight - 1 / kRawPerUnit) << "just under, not at the bottom";
    }
}

TEST(VerticalScale, MapsAGivenRangeOntoTheWholeHeightAndClipsBeyondIt) {
    const VerticalScale r = ChooseVerticalScale(WithRange(100, 100 + kTopHeight * 4), 30, 512, {0, 5000});
    EXPECT_DOUBLE_EQ(r.HeightOf(100), 0.0);
    EXPECT_DOUBLE_EQ(r.HeightOf(100 + kTopHeight * 4), kTopHeight);
    int64_t clipped = 0;
    EXPECT_EQ(Encode({50, 300, 5000}, r, &clipped), (std::vector<uint16_t>{0, 25600, 65535}));
    EXPECT_EQ(clipped, 2) << "below the bottom and above the top";

    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Encode({infinity, -infinity}, r, &clipped), (std::vector<uint16_t>{65535, 0}));
    EXPECT_EQ(clipped, 2) << "no undefined conversion";
}

// The viewer's own heights in units (raw / 512) come back as the same raw
// values, under and above the water plane alike; an exaggeration stretches
// them about the water plane.
TEST(VerticalScale, KeepsTheViewersOwnHeightsUnlessAskedOtherwise) {
    const std::vector<uint16_t> samples = {0, 1, 512, 4000, 4172, 4173, 4200, 30000, 65535};
    std::vector<float> units;
    for (uint16_t v : samples) units.push_back(static_cast<float>(v / kRawPerUnit));

    const VerticalScale kept = ChooseVerticalScale(RawInput(), 1, 2, {0, 65535 / kRawPerUnit});
    EXPECT_DOUBLE_EQ(kept.exaggeration, 1.0);
    int64_t clipped = -1;
    EXPECT_EQ(Encode(units, kept, &clipped), samples);
    EXPECT_EQ(clipped, 0);

    const VerticalScale doubled = ChooseVerticalScale(RawInput(2), 1, 2, {0, 65535 / kRawPerUnit});
    const std::vector<uint16_t> stretched = Encode(units, doubled);
    for (size_t i = 0; i < samples.size(); ++i) {
        const double expected = std::clamp(kWaterLevel + 2.0 * (units[i] - kWaterLevel), 0.0, kTopHeight);
        EXPECT_NEAR(Height(stretched[i]), expected, 1 / kRawPerUnit) << samples[i];
        EXPECT_EQ(Height(stretched[i]) < kWaterLevel, Height(samples[i]) < kWaterLevel) << samples[i];
    }
}

}  // namespace
