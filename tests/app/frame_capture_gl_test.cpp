// Pictures read back from OpenGL and written as PNG files come out the way
// image files hold them: the top row first.
#include "app/frame_capture.h"

#include <stb/stb_image.h>

#include <vector>

#include "tests/support/gl_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using FrameCapture = GlTest;

// Each 6-pixel RGB row is 18 bytes, so packing rows to 4 or 8 bytes would shift every row after
// the first.
constexpr int kWidth = 6, kHeight = 4;  // rows of 18 bytes: not a multiple of 4

// Red above, blue below, and one green pixel in the top-left corner.
void DrawMarkedPicture() {
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    // GL's origin is the bottom-left corner, so y = kHeight/2 covers the top two rows, and y =
    // kHeight − 1 is the top row.
    glScissor(0, kHeight / 2, kWidth, kHeight / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, kHeight - 1, 1, 1);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // Puts the clear colour back to black so later drawing starts from it.
    glClearColor(0, 0, 0, 1);
}

// Rows are listed top first, each pixel as R, G, B bytes.
std::vector<uint8_t> ExpectedPicture() {
    std::vector<uint8_t> rgb;
    for (int row = 0; row < kHeight; ++row)
        for (int column = 0; column < kWidth; ++column) {
            const bool corner = row == 0 && column == 0, top = row < kHeight / 2;
            rgb.insert(rgb.end(),
                       {uint8_t(!corner && top ? 255 : 0), uint8_t(corner ? 255 : 0), uint8_t(top ? 0 : 255)});
        }
    return rgb;
}

TEST_F(FrameCapture, ReadsTheTopRowFirstAndLeavesThePackAlignment) {
    DrawMarkedPicture();
    // A non-default alignment. ReadPicture must still pack rows tightly and leave this setting
    // unchanged.
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    const Picture picture = ReadPicture(kWidth, kHeight);
    GLint alignment = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Restores GL's default alignment of 4 for the tests that follow.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(picture.width, kWidth);
    EXPECT_EQ(picture.height, kHeight);
    EXPECT_EQ(picture.rgb, ExpectedPicture());
}

TEST_F(FrameCapture, WritesAPngThatReadsBackTheSame) {
    DrawMarkedPicture();
    TempDir folder("capture");
    const std::string path = folder.Path("picture.png");
    ASSERT_TRUE(WritePng(path, ReadPicture(kWidth, kHeight)));
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    const std::vector<uint8_t> read(pixels, pixels + size_t(width) * height * 3);
    stbi_image_free(pixels);
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    EXPECT_EQ(read, ExpectedPicture());
    // A folder that does not exist makes WritePng return false.
    EXPECT_FALSE(WritePng(folder.Path("no-such-folder/picture.png"), ReadPicture(kWidth, kHeight)));
}

}  // namespace
