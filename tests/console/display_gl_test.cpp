#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/overlay.h"
#include "console/console.h"
#include "console/font.h"
#include "resources/material_manager.h"
#include "tests/console/console_test_support.h"
#include "tests/console/glf_fixture.h"
#include "tests/resources/test_files.h"
#include "tests/support/gl_fixture.h"

namespace {

class ConsoleDisplay : public BlockFontTest {
protected:
    ConsoleDisplay() : BlockFontTest("quadscape-console-display-test") {}
    void SetUp() override {
        BlockFontTest::SetUp();
        Console::ClearLine();
        S().autotype = false;
        S().backgroundTexture = 0;
    }
    void TearDown() override {
        Console::ClearLine();
        S().autotype = true;
        S().scrollOffset = 0;
        ResetConsoleLog();
        BlockFontTest::TearDown();
    }
    static Console::State& S() { return Console::GetState(); }

    // Quads of the console grouped by the row they stand on (their top y,
    // rounded), leaving out the panel.
    static std::map<int, std::vector<FeedbackQuad>> Rows() {
        std::map<int, std::vector<FeedbackQuad>> rows;
        for (const FeedbackQuad& q : CaptureOverlay(Console::Draw))
            if (q.Bottom() - q.Top() < 3) rows[int(std::lround(q.Top()))].push_back(q);
        return rows;
    }
};

struct Colour {
    float r, g, b;
};

void ExpectColour(const FeedbackQuad& q, Colour c, int index) {
    EXPECT_NEAR(q.r, c.r, 1e-3f) << "character " << index;
    EXPECT_NEAR(q.g, c.g, 1e-3f) << "character " << index;
    EXPECT_NEAR(q.b, c.b, 1e-3f) << "character " << index;
}

const Colour kText{0.2f, 0.8f, 1.0f};
const Colour kCurrentHint{0, 1, 0};
const Colour kLaterHint{0, 170 / 255.0f, 0};

Rgba OverlayPixel(float x, float y) {
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    return ReadPixel(int(x * viewport[2] / 100), int(viewport[3] - y * viewport[3] / 100));
}

// The background is read once; only a background that could not be read
// is tried again, and then its error is printed again.
TEST_F(ConsoleDisplay, OnlyAMissingBackgroundIsLoadedAgain) {
    ScratchDir dir;
    const std::string missing = "ERROR: Opening file console.dds failed\n";
    Console::Init();
    Console::RetryMissingBackground();
    EXPECT_EQ(ConsoleLog(), missing + missing);
    EXPECT_EQ(S().backgroundTexture, 0u);

    const Bytes block = {0xff, 0xff, 0, 0, 0, 0, 0, 0};  // one DXT1 block of white
    const Bytes file = DdsFile({4, 4, 8, 1, "DXT1", 0}, block);
    ScratchDir::Write("console.dds", std::string(file.begin(), file.end()));
    Console::RetryMissingBackground();
    const uint32_t background = S().backgroundTexture;
    EXPECT_NE(background, 0u);
    Console::RetryMissingBackground();
    EXPECT_EQ(S().backgroundTexture, background);
    EXPECT_EQ(ConsoleLog(), missing + missing);
    MaterialManager::ReleaseTexture(background);
}

TEST_F(ConsoleDisplay, PanelAndLogTextReachTheFramebuffer) {
    Console::Print("abc\n");
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    BeginOverlay();
    Console::Draw();
    EndOverlay();
    struct Probe {
        const char* what;
        float x, y;
        Rgba expected;
    };
    const Probe probes[] = {
        {"outside the panel", 0.5f, 0.5f, {0, 0, 0, 0}},
        {"empty panel", 50, 50, {0, 20, 61, 0}},  // (0, 0.1, 0.3) at 0.8 over black
        {"log text on the bottom row", 3, 91, {51, 204, 255, 0}},
        {"after the text of that row", 9, 91, {0, 20, 61, 0}},
        {"row above it, empty", 3, 89, {0, 20, 61, 0}},
        {"input line prompt", 3, 95, {51, 204, 255, 0}},
    };
    for (const Probe& p : probes) {
        const Rgba got = OverlayPixel(p.x, p.y);
        EXPECT_NEAR(got.r, p.expected.r, 2) << p.what;
        EXPECT_NEAR(got.g, p.expected.g, 2) << p.what;
        EXPECT_NEAR(got.b, p.expected.b, 2) << p.what;
    }
}

TEST_F(ConsoleDisplay, NewestCompleteLineSitsOnTheBottomRowAndTheOpenLineIsHidden) {
    Console::Print("a\nopen line");
    const auto rows = Rows();
    ASSERT_EQ(rows.count(90), 1u);
    ASSERT_EQ(rows.at(90).size(), 1u);
    EXPECT_NEAR(rows.at(90)[0].Left(), 2, 1e-3f);
    for (int y = 2; y < 90; y += 2) EXPECT_EQ(rows.count(y), 0u) << "row " << y;
}

// Line k holds k % 30 + 1 characters, so a row's glyph count tells which
// line it shows.
TEST_F(ConsoleDisplay, ScrollingShowsOlderLinesUpToTheOldestInTheRing) {
    for (int k = 0; k < 250; ++k) Console::Print((std::string(k % 30 + 1, 'x') + "\n").c_str());
    auto length = [](int printed) { return size_t(printed % 30 + 1); };
    auto rows = Rows();
    EXPECT_EQ(rows.at(90).size(), length(249));  // newest complete line
    EXPECT_EQ(rows.at(2).size(), length(205));
    S().scrollOffset = 154;
    rows = Rows();
    EXPECT_EQ(rows.at(2).size(), length(51));  // the line right after the open one
    EXPECT_EQ(rows.at(90).size(), length(95));
}

struct InputCase {
    const char* typed;
    const char* visible;        // characters drawn on the input line
    int plain, current, later;  // how many are in text colour and each hint colour
};

TEST_F(ConsoleDisplay, InputLineShowsPromptValuesCursorAndHints) {
    const InputCase cases[] = {
        {"", ":>_", 3, 0, 0},
        {"cam", ":>cam_", 6, 0, 0},
        {"camrotate 30 ", ":>camrotate 30 _<fAxisX><fAxisY><fAxisZ>", 16, 8, 16},
        {"camrotate ", ":>camrotate _<fDegree><fAxisX><fAxisY><fAxisZ>", 13, 9, 24},
        {"camsetfov 60 ", ":>camsetfov 60 ", 15, 0, 0},  // all values finished: no cursor, no hint
        {"wireframe ", ":>wireframe ", 12, 0, 0},        // no parameters: no cursor
    };
    for (const InputCase& c : cases) {
        Console::ClearLine();
        Type(c.typed);
        const auto rows = Rows();
        ASSERT_EQ(rows.count(94), 1u) << c.typed;
        const auto& line = rows.at(94);
        ASSERT_EQ(line.size(), std::string(c.visible).size()) << c.typed;
        ASSERT_EQ(line.size(), size_t(c.plain + c.current + c.later));
        EXPECT_NEAR(line[0].Left(), 2, 1e-3f);
        for (int i = 0; i < int(line.size()); ++i) {
            const Colour expected = i < c.plain ? kText : i < c.plain + c.current ? kCurrentHint : kLaterHint;
            ExpectColour(line[i], expected, i);
        }
    }
}

// Lines far wider than the window (a script of long lines) draw only the
// glyphs that start inside it, so a frame costs the same whatever the lines
// hold; a colour code beyond the edge still colours the rows below, as it
// would if the whole line were drawn.
TEST_F(ConsoleDisplay, LongLinesDrawOnlyTheirVisibleStart) {
    Console::Print((std::string(100000, 'a') + "^ff0000" + std::string(100000, 'b') + "\nc\n").c_str());
    Type("script " + std::string(100000, 'x'));
    // Seen at a tenth of its width: whatever were drawn past the window's
    // edge (up to x = 1000) would be captured too.
    const auto squeezed = CaptureOverlay([] {
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glScalef(0.1f, 1, 1);
        glMatrixMode(GL_MODELVIEW);
        Console::Draw();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
    });
    std::map<int, std::vector<FeedbackQuad>> rows;
    for (const FeedbackQuad& q : squeezed)
        if (q.Bottom() - q.Top() < 3) rows[int(std::lround(q.Top()))].push_back(q);
    struct Row {
        int y;
        size_t glyphs;
        float lastLeft;  // at a tenth
        Colour colour;
    } expected[] = {
        {88, 49, 9.8f, kText},            // glyphs at x = 2, 4, ..., 98
        {94, 50, 9.9f, Colour{1, 0, 0}},  // the narrow "i" of "script" puts them at 13, 15, ..., 99
    };
    for (const Row& row : expected) {
        SCOPED_TRACE(row.y);
        ASSERT_EQ(rows.count(row.y), 1u);
        ASSERT_EQ(rows.at(row.y).size(), row.glyphs);
        EXPECT_NEAR(rows.at(row.y).back().Left(), row.lastLeft, 1e-3f);
        ExpectColour(rows.at(row.y).back(), row.colour, int(row.glyphs) - 1);
    }
    ASSERT_EQ(rows.at(90).size(), 1u);
    ExpectColour(rows.at(90)[0], Colour{1, 0, 0}, 0);
}

TEST_F(ConsoleDisplay, LeavesWhiteAndKeepsTheStateCacheInStep) {
    Type("camrotate ");
    CaptureOverlay(Console::Draw);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (float component : colour) EXPECT_FLOAT_EQ(component, 1.0f);
    // Without a font nothing draws after the panel; texturing must still
    // be on as far as both OpenGL and the cache know.
    Font::Free();
    CaptureOverlay(Console::Draw);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(MaterialManager::GetState().texture2DEnabled);
}

TEST_F(ConsoleDisplay, PanelCoversOneToNinetyNine) {
    const auto quads = CaptureOverlay(Console::Draw);
    ASSERT_FALSE(quads.empty());
    const FeedbackQuad& panel = quads[0];
    EXPECT_NEAR(panel.Left(), 1, 1e-3f);
    EXPECT_NEAR(panel.Top(), 1, 1e-3f);
    EXPECT_NEAR(panel.Right(), 99, 1e-3f);
    EXPECT_NEAR(panel.Bottom(), 99, 1e-3f);
    ExpectColour(panel, {0, 0.1f, 0.3f}, 0);
}

}  // namespace
