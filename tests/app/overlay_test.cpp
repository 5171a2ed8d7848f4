/*
 * Checks the text lines of the overlay: the frame-rate line, the land error line and the line
 * naming the console key. Each line is kept in shared state that the Format and Show calls
 * overwrite and the accessors return. The first test reads the starting values, so it expects no
 * frame to have run before it.
 */
#include "app/overlay.h"
#include "formats/key_codes.h"
#include "terrain/land.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(FrameLine, StartsAsMeasuringWithTheLineSwitchedOn) {
    EXPECT_STREQ(FpsText(), "Fps: measuring");
    EXPECT_TRUE(FpsEnabled());
    EXPECT_EQ(FramesPerSecond(), 0.0f);
}

TEST(FrameLine, ShowsFrameAndTriangleRates) {
    struct Case {
        float fps;
        int triangles;
        const char* text;
    };
    // 118.81 frames a second times 100000 triangles is 11.88 million triangles a second, shown to
    // two decimals.
    const Case cases[] = {
        {120.0f / 1.01f, 100000, "Fps: 118.81   Tris: 100000  (11.88 MTri/s)"},
        {0.0f, 2, "Fps: 0.00   Tris: 2  (0.00 MTri/s)"},
        {60.0f, 0, "Fps: 60.00   Tris: 0  (0.00 MTri/s)"},
    };
    for (const Case& c : cases) {
        char text[80];
        FormatFrameLine(text, sizeof text, c.fps, c.triangles);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(FrameLine, IsCutToItsBuffer) {
    char text[80];
    // The huge rate and count overflow the 80-byte buffer. The text is cut to 79 characters plus
    // the terminator, keeping its start.
    FormatFrameLine(text, sizeof text, 3.0e38f, 2147483647);
    EXPECT_EQ(std::string(text).size(), 79u);
    EXPECT_EQ(std::string(text).rfind("Fps: 3", 0), 0u);
}

TEST(LandLine, SaysTheErrorInEffectOnlyWhileLandHasOne) {
    EXPECT_STREQ(LandLine(), "") << "no land yet";
    LandFrameStats land;
    land.pixelError = 3.614f;
    // The error is shown to two decimals next to the finest error given.
    FormatLandLine(land, 2.0f);
    EXPECT_STREQ(LandLine(), "Land error: 3.61 px (finest 2.00)");
    FormatLandLine(LandFrameStats{}, 2.0f);  // a resident map, or no land
    EXPECT_STREQ(LandLine(), "");
}

TEST(ConsoleKeyLine, NamesTheKeyAsPeopleReadIt) {
    EXPECT_STREQ(ConsoleKeyLine(), "") << "shown only once land is";
    // A key with its own name or position hint gets it, a mouse button is spelled out, and code 0
    // clears the line.
    const std::pair<int, const char*> cases[] = {
        {KEY_CIRCUMFLEX, "Press ^ (left of 1) for the console"},
        {KEY_F, "Press F for the console"},
        {MOUSE_BUTTON_MIDDLE, "Press Middle Mouse Button for the console"},
        {0, ""},  // no key: nothing to name
    };
    for (const auto& [code, line] : cases) {
        ShowConsoleKeyLine(code);
        EXPECT_STREQ(ConsoleKeyLine(), line) << code;
    }
}

}  // namespace
