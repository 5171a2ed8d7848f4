/*
 * Checks how GLFW input reaches the game's input state. InputCodeOfGlfwKey maps GLFW key numbers
 * to input codes, and the Platform callbacks OnKey, OnScroll, OnCursor and OnMouseButton write the
 * translated events into GetInput(). The translation tests call the function directly. The
 * callbacks share one global input state, so the PlatformEvents fixture clears keys and motion and
 * closes the console before each event test. ResolveWindowSize is checked for how it fills in
 * absent or non-positive window sides.
 */
#include "app/platform.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "app/input.h"
#include "console/console.h"
#include "formats/glfw_keys.h"
#include "formats/key_codes.h"

namespace {

TEST(KeyTranslation, SpecialKeysByTable) {
    const std::pair<int, int> table[] = {
        {GLFW_KEY_ESCAPE, 257},      {GLFW_KEY_ENTER, 294},        {GLFW_KEY_TAB, 293},
        {GLFW_KEY_BACKSPACE, 295},   {GLFW_KEY_INSERT, 296},       {GLFW_KEY_DELETE, 297},
        {GLFW_KEY_PAGE_UP, 298},     {GLFW_KEY_PAGE_DOWN, 299},    {GLFW_KEY_HOME, 300},
        {GLFW_KEY_END, 301},         {GLFW_KEY_UP, 283},           {GLFW_KEY_DOWN, 284},
        {GLFW_KEY_LEFT, 285},        {GLFW_KEY_RIGHT, 286},        {GLFW_KEY_LEFT_SHIFT, 287},
        {GLFW_KEY_RIGHT_SHIFT, 288}, {GLFW_KEY_LEFT_CONTROL, 289}, {GLFW_KEY_RIGHT_CONTROL, 290},
        {GLFW_KEY_LEFT_ALT, 291},    {GLFW_KEY_RIGHT_ALT, 292},    {GLFW_KEY_F1, 258},
        {GLFW_KEY_F12, 269},         {GLFW_KEY_F25, 282},          {GLFW_KEY_KP_0, 302},
        {GLFW_KEY_KP_9, 311},        {GLFW_KEY_KP_DIVIDE, 312},    {GLFW_KEY_KP_MULTIPLY, 313},
        {GLFW_KEY_KP_SUBTRACT, 314}, {GLFW_KEY_KP_ADD, 315},       {GLFW_KEY_KP_DECIMAL, 316},
        {GLFW_KEY_KP_EQUAL, 317},    {GLFW_KEY_KP_ENTER, 318},     {GLFW_KEY_NUM_LOCK, 319},
        {GLFW_KEY_CAPS_LOCK, 320},   {GLFW_KEY_SCROLL_LOCK, 321},  {GLFW_KEY_PAUSE, 322},
        {GLFW_KEY_LEFT_SUPER, 323},  {GLFW_KEY_RIGHT_SUPER, 324},  {GLFW_KEY_MENU, 325}};
    // Each pair is a GLFW key and the input code it must become; the streamed GLFW number names a
    // failing pair.
    for (const auto& [glfw3, code] : table) EXPECT_EQ(InputCodeOfGlfwKey(glfw3), code) << glfw3;
}

TEST(KeyTranslation, PrintableKeysKeepTheirCharacter) {
    // Letters, digits and the listed punctuation pass through unchanged, since GLFW numbers these
    // keys by their ASCII character.
    for (int key = 'A'; key <= 'Z'; ++key) EXPECT_EQ(InputCodeOfGlfwKey(key), key);
    for (int key = '0'; key <= '9'; ++key) EXPECT_EQ(InputCodeOfGlfwKey(key), key);
    for (int key : {' ', '\'', ',', '-', '.', '/', ';', '=', '[', '\\', ']'})
        EXPECT_EQ(InputCodeOfGlfwKey(key), key) << char(key);
}

// The grave-accent key is the one printable key that does not keep its character: it becomes '^'.
TEST(KeyTranslation, GraveAccentIsTheCircumflexKey) { EXPECT_EQ(InputCodeOfGlfwKey(GLFW_KEY_GRAVE_ACCENT), '^'); }

TEST(KeyTranslation, KeysWithoutAnInputCode) {
    // Unknown keys, keys with no entry, values past GLFW_KEY_LAST, negatives and stray small
    // numbers all yield -1.
    for (int key : {GLFW_KEY_UNKNOWN, GLFW_KEY_WORLD_1, GLFW_KEY_WORLD_2, GLFW_KEY_PRINT_SCREEN, GLFW_KEY_LAST + 1,
                    100000, -50, 0, 1, 255})
        EXPECT_EQ(InputCodeOfGlfwKey(key), -1) << key;
}

TEST(KeyTranslation, NoTwoKeysShareACodeAndAllFitTheStateTable) {
    std::set<int> seen;
    // Sweeps every GLFW key number; the set catches two keys translating to one code, which would
    // make them share a KeyStates slot.
    for (int key = 0; key <= GLFW_KEY_LAST; ++key) {
        const int code = InputCodeOfGlfwKey(key);
        if (code < 0) continue;
        EXPECT_TRUE(seen.insert(code).second) << "code " << code << " from key " << key;
        // Key codes must stay below MOUSE_BUTTON_LEFT, the bound the test sets for the key part of
        // the state table that mouse buttons also use.
        EXPECT_LT(code, MOUSE_BUTTON_LEFT);
    }
    // 48 is 26 letters, 10 digits, 11 punctuation keys and the grave accent, as listed in the
    // printable tests.
    EXPECT_EQ(seen.size(), 117u);  // 48 printable and 69 special keys
}

class PlatformEvents : public testing::Test {
protected:
    // Every event test starts from cleared key states and motion with the console closed.
    void SetUp() override {
        ClearKeysAndMotion();
        Console::GetState().consoleOpen = false;
    }
    // Each test ends with the console open and key repeat off, whatever it switched.
    void TearDown() override {
        Console::GetState().consoleOpen = true;
        Platform::SetKeyRepeat(false);
    }
};

TEST_F(PlatformEvents, KeysArriveTranslated) {
    Platform::OnKey(GLFW_KEY_ESCAPE, GLFW_PRESS);
    EXPECT_EQ(GetInput().KeyStates[257], 1);
    // Slot 256 is GLFW's own escape number: only the translated code may be set.
    EXPECT_EQ(GetInput().KeyStates[256], 0);
    Platform::OnKey(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    EXPECT_EQ(GetInput().KeyStates[257], 0);
    Platform::OnKey(GLFW_KEY_PRINT_SCREEN, GLFW_PRESS);  // no input code: dropped
    Platform::OnKey(GLFW_KEY_UNKNOWN, GLFW_PRESS);
    // After the untranslatable presses the whole table is still zero, so those events were dropped
    // rather than stored in another slot.
    for (unsigned char state : GetInput().KeyStates) EXPECT_EQ(state, 0);
}

TEST_F(PlatformEvents, RepeatsArePressesOnlyWithKeyRepeatOn) {
    Platform::SetKeyRepeat(false);
    // With repeat off a GLFW_REPEAT event sets nothing; with it on the same event counts as a
    // press.
    Platform::OnKey(GLFW_KEY_W, GLFW_REPEAT);
    EXPECT_EQ(GetInput().KeyStates['W'], 0);
    Platform::SetKeyRepeat(true);
    Platform::OnKey(GLFW_KEY_W, GLFW_REPEAT);
    EXPECT_EQ(GetInput().KeyStates['W'], 1);
}

TEST_F(PlatformEvents, WheelOffsetsAccumulateIntoAPosition) {
    const int start = Platform::WheelPosition();
    // Anchoring at the current position makes every expected position relative to it.
    AnchorWheel(start);
    Platform::OnScroll(1);
    EXPECT_EQ(GetInput().MouseDeltas[2], 1);
    Platform::OnScroll(2);
    // Deltas are per event: the second scroll reports 2, not 3, while the position sums both.
    EXPECT_EQ(GetInput().MouseDeltas[2], 2);
    EXPECT_EQ(Platform::WheelPosition(), start + 3);
    Platform::OnScroll(-0.5);  // half a notch back crosses below the last whole one
    Platform::OnScroll(-0.5);
    EXPECT_EQ(Platform::WheelPosition(), start + 2);
    // lastWheel follows the whole-notch position.
    EXPECT_EQ(GetInput().lastWheel, start + 2);
}

TEST_F(PlatformEvents, FirstReportAfterCapturingOnlyReanchors) {
    AnchorMouse(0, 0);
    // The same holds whether the cursor is being captured or released.
    for (bool captured : {true, false}) {
        Platform::SetCursorCaptured(captured);
        Platform::OnCursor(640, 512);  // a jump made by the capture, not by the user
        // The first report after SetCursorCaptured only moves the anchor to (640, 512) and yields
        // no motion.
        EXPECT_EQ(GetInput().MouseDeltas[0], 0);
        EXPECT_EQ(GetInput().MouseDeltas[1], 0);
        EXPECT_EQ(GetInput().lastMouseX, 640);
        Platform::OnCursor(650, 500);
        // The next report is measured from the new anchor: 650 - 640 = 10 and 500 - 512 = -12.
        EXPECT_EQ(GetInput().MouseDeltas[0], 10);
        EXPECT_EQ(GetInput().MouseDeltas[1], -12);
        ClearKeysAndMotion();
    }
}

TEST_F(PlatformEvents, CursorAndButtons) {
    AnchorMouse(0, 0);
    Platform::OnCursor(10.7, -3.2);
    // Positions are floored, not truncated: 10.7 becomes 10 but -3.2 becomes -4.
    EXPECT_EQ(GetInput().lastMouseX, 10);
    EXPECT_EQ(GetInput().lastMouseY, -4);
    EXPECT_EQ(GetInput().MouseDeltas[0], 10);
    Platform::OnMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_PRESS);
    // Mouse buttons share the KeyStates table; the middle button uses slot 352.
    EXPECT_EQ(GetInput().KeyStates[352], 1);
    Platform::OnMouseButton(GLFW_MOUSE_BUTTON_MIDDLE, GLFW_RELEASE);
    EXPECT_EQ(GetInput().KeyStates[352], 0);
}

TEST(WindowSize, MissingSidesTakeTheOldLibraryDefaults) {
    const struct {
        int width, height, expectedWidth, expectedHeight;
    } cases[] = {{1024, 768, 1024, 768}, {0, 0, 640, 480},   {800, 0, 800, 600},
                 {0, 600, 800, 600},     {-5, -5, 640, 480}, {1, 1, 1, 1}};
    // Two zero or negative sides give 640 by 480, one missing side beside 800 or 600 gives 800 by
    // 600, and positive sides, even 1 by 1, are kept as given.
    for (const auto& c : cases) {
        int width = c.width, height = c.height;
        Platform::ResolveWindowSize(width, height);
        EXPECT_EQ(width, c.expectedWidth);
        EXPECT_EQ(height, c.expectedHeight);
    }
}

}  // namespace
