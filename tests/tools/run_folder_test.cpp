// Checks the files the build generated into the run folder, read back with
// readers that are not ours (ImageMagick, sox) and by the layouts the
// viewer's readers expect.
#include <gtest/gtest.h>

#include <filesystem>

#include "formats/glf.h"
#include "formats/scene.h"
#include "tests/tools/test_files.h"
#include "tools/data/dds_writer.h"

namespace {

// Paths are built under the run folder given by the build as QS_RUN_DIR.
std::string RunFile(const std::string& name) { return std::string(QS_RUN_DIR) + "/" + name; }

TEST(RunFolder, HoldsEveryFileTheViewerReads) {
    for (const char* name :
         {"verdana.glf", "verdanasmall.glf", "console.dds", "ani.dds", "test.tga", "blend.tga", "detail.tga",
          "sphere.dds", "sky.dds", "normal.dds", "spark.tga", "idle.wav", "terrain256.raw", "terrain512.raw",
          "terrain1024.raw", "terrain2048.raw", "config.cfg", "autoexec.csf"})
        EXPECT_TRUE(std::filesystem::is_regular_file(RunFile(name))) << name << " missing; build quadscape_run_data";
}

// The hand-written scripts turn to the start view and back by the turns the
// importer's scene scripts also undo.
TEST(RunFolder, ScriptsTurnToAndFromTheOneStartView) {
    // Reads a whole run-folder file as text, byte for byte.
    const auto text = [](const char* name) {
        const Bytes bytes = tools_test::ReadFileBytes(RunFile(name));
        return std::string(bytes.begin(), bytes.end());
    };
    // The start view turns by yaw about the y axis first, then by pitch about the x axis.
    const std::string turnTo =
        "camrotate " + std::to_string(kStartYaw) + " 0 1 0\ncamrotate " + std::to_string(kStartPitch) + " 1 0 0\n";
    // Undoing applies the opposite turns, 360 minus each angle, in reverse order: pitch first,
    // then yaw.
    const std::string turnBack = "camrotate " + std::to_string(360 - kStartPitch) + " 1 0 0\ncamrotate " +
                                 std::to_string(360 - kStartYaw) + " 0 1 0\n";
    EXPECT_NE(text("autoexec.csf").find(turnTo), std::string::npos);
    EXPECT_NE(text("scene.csf").find(turnBack), std::string::npos);
}

TEST(RunFolder, ImageMagickReadsEveryImageAtItsSize) {
    const std::pair<const char*, const char*> images[] = {
        {"console.dds", "512x512 DDS"}, {"ani.dds", "128x2048 DDS"},   {"test.tga", "1024x1024 TGA"},
        {"blend.tga", "512x512 TGA"},   {"detail.tga", "256x256 TGA"}, {"sphere.dds", "128x128 DDS"},
        {"sky.dds", "512x512 DDS"},     {"normal.dds", "256x256 DDS"}, {"spark.tga", "64x64 TGA"},
    };
    for (const auto& [name, expected] : images) EXPECT_EQ(tools_test::IdentifyImage(RunFile(name)), expected) << name;
}

TEST(RunFolder, ImagesUseTheFormatsTheViewerExpects) {
    struct Expect {
        const char* name;
        uint32_t fourCc;
        bool cube;
    };
    // fourCC 0 marks the uncompressed normal map; the other two values are the ones the loop below
    // maps to Dxt1 and Dxt5.
    const Expect dds[] = {{"console.dds", 0x31545844, false},
                          {"ani.dds", 0x35545844, false},
                          {"sphere.dds", 0x35545844, false},
                          {"sky.dds", 0x31545844, true},
                          {"normal.dds", 0, false}};
    for (const Expect& e : dds) {
        Bytes file = tools_test::ReadFileBytes(RunFile(e.name));
        ASSERT_GE(file.size(), kDdsHeaderSize) << e.name;
        EXPECT_EQ(GetU32(file, 84), e.fourCc) << e.name;
        EXPECT_EQ(GetU32(file, 112) != 0, e.cube) << e.name;
        // The reader reads linear size × 2 bytes for mipmapped files,
        // × 6 for cube maps: the file must hold at least what it uploads.
        uint32_t levels = std::max(1u, GetU32(file, 28));
        // For a cube map, six times the level-zero size at offset 20; for other files the loop
        // below adds up every level instead.
        size_t uploaded = e.cube ? 6u * GetU32(file, 20) : 0;
        // Width and height come from offsets 16 and 12 and halve down to 1 for each level.
        for (uint32_t level = 0, w = GetU32(file, 16), h = GetU32(file, 12); !e.cube && level < levels; ++level) {
            uploaded += DdsLevelSize(static_cast<int>(w), static_cast<int>(h),
                                     e.fourCc == 0            ? DdsFormat::Bgra
                                     : e.fourCc == 0x31545844 ? DdsFormat::Dxt1
                                                              : DdsFormat::Dxt5);
            w = std::max(1u, w / 2);
            h = std::max(1u, h / 2);
        }
        // Exact equality: the file holds no more and no less than the reader uploads.
        EXPECT_EQ(file.size(), kDdsHeaderSize + uploaded) << e.name;
    }
    const std::pair<const char*, int> tga[] = {
        {"test.tga", 32}, {"blend.tga", 24}, {"detail.tga", 24}, {"spark.tga", 32}};
    // Byte 16 of a TGA header is the bits per pixel.
    for (const auto& [name, bits] : tga) EXPECT_EQ(tools_test::ReadFileBytes(RunFile(name)).at(16), bits) << name;
}

TEST(RunFolder, HeightmapsHoldSamplesPerSideSquared) {
    for (int size : {256, 512, 1024, 2048})
        EXPECT_EQ(std::filesystem::file_size(RunFile("terrain" + std::to_string(size) + ".raw")),
                  static_cast<uintmax_t>(size + 1) * (size + 1) * 2)
            << size;
}

TEST(RunFolder, FontsMatchTheirHeaders) {
    for (const char* name : {"verdana.glf", "verdanasmall.glf"}) {
        Bytes file = tools_test::ReadFileBytes(RunFile(name));
        ASSERT_GE(file.size(), kGlfHeaderSize) << name;
        uint32_t width = GetU32(file, 4), height = GetU32(file, 8), first = GetU32(file, 12), last = GetU32(file, 16);
        EXPECT_EQ(first, 32u);
        EXPECT_EQ(last, 126u);
        // Header, one record per glyph from first to last, and two bytes per texel.
        EXPECT_EQ(file.size(), kGlfHeaderSize + kGlfGlyphSize * (last - first + 1) + width * height * 2) << name;
    }
}

TEST(RunFolder, SoxReadsTheHum) {
    // sox --i prints the file's header summary, which is searched for channels, rate and sample
    // encoding.
    std::string info = tools_test::RunCommand("sox --i '" + RunFile("idle.wav") + "'");
    EXPECT_NE(info.find("Channels       : 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate    : 22050"), std::string::npos) << info;
    EXPECT_NE(info.find("16-bit Signed Integer PCM"), std::string::npos) << info;
}

}  // namespace
