/*
 * Tests conversion from PNG to raw heightmap. WritePng writes test images through libpng with a
 * chosen size, bit depth and colour type. ReadPngHeightmap must accept 16-bit greyscale with
 * square sides of a power of two plus one, and must refuse every other case with a one-line reason
 * and an empty map. IsHeightmapSide is checked directly. The converter program, run as a child
 * process, must either convert or fail with one ERROR line and leave no output file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <png.h>

#include "tests/tools/test_files.h"
#include "tools/convert/png_heightmap.h"

namespace {

// Writes a PNG with libpng; samples are taken from value(x, y) per channel.
void WritePng(const std::string& path, int width, int height, int bitDepth, int colourType)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    // ASSERT_NE in a void function returns from WritePng when the file cannot be opened.
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Only RGB, grey with alpha and grey are used here, giving 3, 2 or 1 samples per texel.
    int channels = colourType == PNG_COLOR_TYPE_RGB ? 3 : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
    int bytes = bitDepth / 8;
    std::vector<png_byte> row(static_cast<size_t>(width) * channels * bytes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Each channel of a texel gets the same value, e.g. (1, 0) gives 1000 + 0x0102 and (0,
            // 1) gives 7 + 0x0102.
            unsigned value = static_cast<unsigned>(x * 1000 + y * 7 + 0x0102);
            for (int c = 0; c < channels; ++c) {
                png_byte* p = &row[(static_cast<size_t>(x) * channels + c) * bytes];
                if (bytes == 2) {
                    // PNG stores 16-bit samples big-endian, so the high byte goes first.
                    p[0] = static_cast<png_byte>(value >> 8);
                    p[1] = static_cast<png_byte>(value);
                } else {
                    // At 8 bits only the low byte of the value is kept.
                    p[0] = static_cast<png_byte>(value);
                }
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

TEST(PngHeightmap, ReadsSixteenBitGreyIntoSamplesRowByRow)
{
    tools_test::TempDir dir("png_ok");
    WritePng(dir.File("map.png"), 17, 17, 16, PNG_COLOR_TYPE_GRAY);
    Heightmap map;
    std::string error;
    ASSERT_TRUE(ReadPngHeightmap(dir.File("map.png"), map, error)) << error;
    // 17 samples per side give map size 16.
    EXPECT_EQ(map.mapSize, 16);
    ASSERT_EQ(map.raw.size(), 17u * 17u);
    EXPECT_EQ(map.raw[0], 0x0102);
    EXPECT_EQ(map.raw[1], 1000 + 0x0102);       // column 1 of row 0
    EXPECT_EQ(map.raw[17], 7 + 0x0102);         // column 0 of row 1
    Bytes raw = EncodeRawHeightmap(map);
    EXPECT_EQ(raw[0], 0x02);                    // little-endian in the raw file
    EXPECT_EQ(raw[1], 0x01);
}

TEST(PngHeightmap, RefusesWhatItCannotConvert)
{
    tools_test::TempDir dir("png_bad");
    WritePng(dir.File("eight.png"), 17, 17, 8, PNG_COLOR_TYPE_GRAY);
    WritePng(dir.File("colour.png"), 17, 17, 16, PNG_COLOR_TYPE_RGB);
    WritePng(dir.File("alpha.png"), 17, 17, 16, PNG_COLOR_TYPE_GRAY_ALPHA);
    WritePng(dir.File("even.png"), 16, 16, 16, PNG_COLOR_TYPE_GRAY);
    WritePng(dir.File("oblong.png"), 17, 9, 16, PNG_COLOR_TYPE_GRAY);
    WritePng(dir.File("tiny.png"), 2, 2, 16, PNG_COLOR_TYPE_GRAY);
    // Five bytes of text lack the PNG signature, which tests the "not a PNG" refusal.
    ASSERT_TRUE(WriteFileBytes(dir.File("text.png"), Bytes{'h', 'e', 'l', 'l', 'o'}));
    WritePng(dir.File("good.png"), 17, 17, 16, PNG_COLOR_TYPE_GRAY);
    Bytes cut = tools_test::ReadFileBytes(dir.File("good.png"));
    // Cutting the file in half keeps a valid signature and header but loses image data, so reading
    // fails later, as damaged.
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(WriteFileBytes(dir.File("cut.png"), cut));
    const std::pair<const char*, const char*> cases[] = {
        {"missing.png", "Cannot open"},     {"text.png", "not a PNG"},
        {"eight.png", "8 bits per sample"}, {"colour.png", "greyscale"},
        {"alpha.png", "greyscale"},         {"even.png", "power of two plus one"},
        {"oblong.png", "square"},           {"tiny.png", "power of two plus one"},
        {"cut.png", "damaged"},
    };
    for (const auto& [name, reason] : cases) {
        Heightmap map;
        std::string error;
        EXPECT_FALSE(ReadPngHeightmap(dir.File(name), map, error)) << name;
        EXPECT_NE(error.find(reason), std::string::npos) << name << ": " << error;
        // Each reason must fit on one line, for the program's one-line error output.
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line";
        // A refused file must leave the map with no samples at all, not a partial one.
        EXPECT_TRUE(map.raw.empty()) << name;
    }
}

TEST(PngHeightmap, HeightmapSidesArePowersOfTwoPlusOne)
{
    // 2 is 2⁰ + 1 yet invalid, so the smallest accepted side is 3; 256 and 258 fall either side of
    // 257.
    const std::pair<long, bool> cases[] = {{3, true}, {257, true}, {2049, true}, {2, false}, {1, false},
                                           {0, false}, {256, false}, {258, false}, {1000, false}};
    for (const auto& [side, valid] : cases)
        EXPECT_EQ(IsHeightmapSide(side), valid) << side;
}

TEST(PngToRawProgram, ConvertsOrFailsWithOneLineAndNoOutput)
{
    tools_test::TempDir dir("png_program");
    WritePng(dir.File("good.png"), 33, 33, 16, PNG_COLOR_TYPE_GRAY);
    WritePng(dir.File("colour.png"), 33, 33, 16, PNG_COLOR_TYPE_RGB);
    // The program's path is given by the build as QS_PNG2RAW_PATH.
    const std::string program = QS_PNG2RAW_PATH;
    int status = 0;
    std::string out = tools_test::RunCommand(program + " '" + dir.File("good.png") + "' '" + dir.File("good.raw") + "'", &status);
    EXPECT_EQ(status, 0);
    // 33 samples per side are reported as map size 32, and the raw file holds 33 · 33 two-byte
    // samples.
    EXPECT_NE(out.find("map size 32"), std::string::npos) << out;
    EXPECT_EQ(tools_test::ReadFileBytes(dir.File("good.raw")).size(), 33u * 33u * 2u);

    for (const char* input : {"colour.png", "missing.png"}) {
        std::string raw = dir.File(std::string(input) + ".raw");
        // The redirections apply left to right: stderr goes to the captured pipe, then stdout goes
        // to /dev/null, so only error output is returned.
        std::string errors = tools_test::RunCommand(program + " '" + dir.File(input) + "' '" + raw + "' 2>&1 >/dev/null", &status);
        EXPECT_NE(status, 0) << input;
        // rfind with position 0 matches only at the start, which tests for the "ERROR: " prefix.
        EXPECT_EQ(errors.rfind("ERROR: ", 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        // The output file must not exist at all after a failure, not even empty.
        EXPECT_FALSE(std::filesystem::exists(raw)) << "no partial output for " << input;
    }
}

} // namespace
