// The level-of-detail mode: one value that answers as the two console
// switches did (per-patch selection, distance rule) after any sequence of
// toggles, and puts the rule they chose in force.
#include <gtest/gtest.h>

#include "terrain/lod.h"

namespace {

// The level each rule gives one patch: fixed 7; 120 units away the
// distance bands of step 25 give 1; the error rule steps from 3 toward the
// allowed 0.45 x 120 = 54, to 4.
int LevelUnder(LodMode mode) {
    LodRules rules;
    rules.mode = mode;
    rules.fixedLod = 7;
    DistanceBands bands;
    MakeDistanceBands(bands, rules.lodStep, 9);
    const float errors[9] = {0, 2, 4, 8, 16, 32, 64, 128, 256};
    return ChooseLevel(rules, bands, 3, errors, 9, 120.0f * 120.0f);
}

int LevelOfTheSwitches(bool perPatch, bool distance) { return !perPatch ? 7 : distance ? 1 : 4; }

TEST(LodMode, EverySequenceOfTogglesAnswersAsTheTwoSwitches) {
    const LodMode start = LodRules().mode;
    EXPECT_TRUE(SelectsPerPatch(start));
    EXPECT_FALSE(PrefersDistanceRule(start));
    EXPECT_EQ(LevelUnder(start), LevelOfTheSwitches(true, false));
    // Bit i of `toggles` picks the i-th toggle: 1 the distance switch, 0 selection.
    for (int length = 1; length <= 6; ++length)
        for (int toggles = 0; toggles < (1 << length); ++toggles) {
            LodMode mode = start;
            bool perPatch = true, distance = false;
            for (int i = 0; i < length; ++i) {
                if (toggles >> i & 1) {
                    mode = ToggledDistanceRule(mode);
                    distance = !distance;
                } else {
                    mode = ToggledSelection(mode);
                    perPatch = !perPatch;
                }
                ASSERT_EQ(SelectsPerPatch(mode), perPatch) << length << " " << toggles << " " << i;
                ASSERT_EQ(PrefersDistanceRule(mode), distance) << length << " " << toggles << " " << i;
                ASSERT_EQ(LevelUnder(mode), LevelOfTheSwitches(perPatch, distance)) << length << " " << toggles;
            }
        }
}

}  // namespace
