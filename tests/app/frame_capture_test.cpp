/*
 * Checks that FreeScreenshotName picks the lowest screenshot number whose file is missing from the
 * working directory, filling gaps before going past the highest file.
 */
#include "app/frame_capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

TEST(FrameCapture, AScreenshotTakesTheFirstFreeNumber) {
    TempDir folder("screenshots");
    char oldDirectory[4096];
    ASSERT_NE(getcwd(oldDirectory, sizeof oldDirectory), nullptr);
    // The name is looked up in the working directory, so the test moves into the temporary folder
    // and returns before checking anything.
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    const std::string first = FreeScreenshotName();
    folder.Write("screenshot-0001.png", std::string("x"));
    folder.Write("screenshot-0003.png", std::string("x"));
    const std::string gap = FreeScreenshotName();
    folder.Write("screenshot-0002.png", std::string("x"));
    // With 0001, 0002 and 0003 all present, the first missing number is 4.
    const std::string next = FreeScreenshotName();
    ASSERT_EQ(chdir(oldDirectory), 0);
    EXPECT_EQ(first, "screenshot-0001.png");
    EXPECT_EQ(gap, "screenshot-0002.png");
    EXPECT_EQ(next, "screenshot-0004.png");
}

}  // namespace
