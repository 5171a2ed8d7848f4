/*
 * Tests the TGA and DDS readers end to end. Each test writes a crafted file, hands the reader an
 * open stream, and checks the texture it leaves bound, that texture's level parameters and the
 * images read back. The spy's copies of the uploaded bytes and the console log are checked as
 * well. Well-formed files must give exactly the levels and faces they hold, in file order. Broken
 * ones must return 0 with the expected message, or none, and must not create a texture name or
 * upload anything.
 */
#include "resources/image_loaders.h"

#include "formats/cube_map.h"

#include "tests/resources/resources_gl_fixture.h"

namespace {

class ImageLoaderTest : public ResourcesGlTest {
protected:
    // Runs a reader on a file holding bytes; position receives where the
    // reader left the stream.
    GLuint Read(GLuint (*reader)(FILE*), const Bytes& bytes, long* position = nullptr) {
        // A fresh numbered file per call, so cases within one test never overwrite each other's
        // input.
        const std::string path = files.Write("image" + std::to_string(++fileCount_), bytes);
        FILE* file = std::fopen(path.c_str(), "rb");
        EXPECT_NE(file, nullptr);
        if (!file) return 0;
        const GLuint texture = reader(file);
        // Read after the reader returns and before the file is closed, so it is the offset where
        // the reader stopped.
        if (position) *position = std::ftell(file);
        std::fclose(file);
        return texture;
    }

private:
    int fileCount_ = 0;
};

// ---- TGA -----------------------------------------------------------------

TEST_F(ImageLoaderTest, TgaDepthsGiveTheirFormatsTopRowFirst) {
    // Each case is 2x2. With 8 bits, file rows bottom [1, 2] and top [3, 4] come back top first as
    // {3, 4, 1, 2}. With 24 bits, file bytes 1, 2, 3 are one blue-green-red pixel that becomes 3,
    // 2, 1.
    struct Case {
        unsigned depth;
        GLenum format;
        int components;
        Bytes file;      // bottom row first, blue-green-red
        Bytes expected;  // top row first, red-green-blue
    };
    const Case cases[] = {
        {8, GL_LUMINANCE, 1, {1, 2, 3, 4}, {3, 4, 1, 2}},
        {16, GL_LUMINANCE_ALPHA, 2, {10, 11, 12, 13, 20, 21, 22, 23}, {20, 21, 22, 23, 10, 11, 12, 13}},
        {24, GL_RGB, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {9, 8, 7, 12, 11, 10, 3, 2, 1, 6, 5, 4}},
        {32,
         GL_RGBA,
         4,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         {11, 10, 9, 12, 15, 14, 13, 16, 3, 2, 1, 4, 7, 6, 5, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const GLuint texture = Read(LoadTGA, TgaFile(2, 2, c.depth, c.file));
        ASSERT_NE(texture, 0u);
        // The material manager's record of unit 0 must agree with the texture OpenGL has bound.
        EXPECT_EQ(MaterialManager::GetState().unitTable[0], texture);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
        EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.format));
        EXPECT_EQ(TexImage(GL_TEXTURE_2D, 0, c.format, c.components), c.expected);
        // A level 1 of width 1 shows that mipmaps were built down from the 2x2 image.
        EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 1) << "full mipmap chain";
    }
}

// Rows whose length is no multiple of four: OpenGL must be told they are
// packed, or it would read past the pixels.
TEST_F(ImageLoaderTest, TgaRowsOfAnyLengthAreHandedOverExactly) {
    // Each case has rows of 3 or 2 bytes. For 1x2 at 24 bits, alignment 4 would make the driver
    // read 4 + 3 = 7 bytes from a 6-byte image; the upload matches the exact 6 bytes only if the
    // alignment was 1 during the call.
    struct Case {
        unsigned width, height, depth;
        Bytes file, uploaded;
    };
    const Case cases[] = {
        {1, 2, 24, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}},
        {3, 2, 8, {1, 2, 3, 4, 5, 6}, {4, 5, 6, 1, 2, 3}},
        {1, 3, 16, {1, 2, 3, 4, 5, 6}, {5, 6, 3, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.depth);
        ResetGlSpy();
        ASSERT_NE(Read(LoadTGA, TgaFile(c.width, c.height, c.depth, c.file)), 0u);
        const auto uploads = GlUploads("gluBuild2DMipmaps");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].bytes, c.uploaded);
        EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 4) << "the caller's alignment is restored";
    }
}

TEST_F(ImageLoaderTest, BrokenTgaFilesAreRefusedWithoutTouchingOpenGl) {
    // A 2x2, 24-bit header with no pixels; the slices below cut it into truncated files.
    const Bytes header = TgaFile(2, 2, 24, {});
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    };
    // Eleven and seventeen bytes both fall short of TGA's 18-byte header. Only the unsupported
    // depths log a message; the other refusals are silent.
    const Case cases[] = {
        {"empty", {}, ""},
        {"11 bytes", Slice(header, 0, 11), ""},
        {"17 bytes", Slice(header, 0, 17), ""},
        {"width 0", TgaFile(0, 2, 8, {1, 2}), ""},
        {"height 0", TgaFile(2, 0, 8, {1, 2}), ""},
        {"pixels one byte short", TgaFile(2, 2, 24, Pattern(11, 1)), ""},
        {"65535 x 65535 with four bytes", TgaFile(65535, 65535, 32, {1, 2, 3, 4}), ""},
        {"depth 15", TgaFile(1, 1, 15, {1, 2}), "ERROR: Unsupported TGA pixel depth 15\n"},
        {"depth 0", TgaFile(1, 1, 0, {1, 2}), "ERROR: Unsupported TGA pixel depth 0\n"},
        {"depth 64", TgaFile(1, 1, 64, Pattern(8, 2)), "ERROR: Unsupported TGA pixel depth 64\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetConsoleLog();
        ResetGlSpy();
        EXPECT_EQ(Read(LoadTGA, c.file), 0u);
        EXPECT_EQ(ConsoleLog(), c.message);
        // No texture name may exist for a refused file, so the refusal must come before
        // glGenTextures.
        EXPECT_EQ(GlCalls("glGenTextures"), 0);
        EXPECT_TRUE(GlUploads("gluBuild2DMipmaps").empty());
    }
}

// ---- DDS -----------------------------------------------------------------

TEST_F(ImageLoaderTest, CompressedDdsUploadsEveryStoredLevel) {
    // Block sizes in bytes: 8 for DXT1 and 16 for DXT3 and DXT5, each block covering 4x4 pixels.
    struct Case {
        const char* fourCC;
        GLenum format;
        GLint blockBytes;
    };
    const Case cases[] = {
        {"DXT1", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8},
        {"DXT3", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16},
        {"DXT5", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fourCC);
        // 8x8 in four levels: 4, 1, 1 and 1 blocks.
        const uint32_t linearSize = 4 * c.blockBytes;
        // The data is twice the level-0 size, 8 blocks, while the 8x8 chain needs only 7 blocks.
        const Bytes data = Pattern(2 * linearSize, c.blockBytes);
        long position = 0;
        const GLuint texture = Read(LoadDDS, DdsFile({8, 8, linearSize, 4, c.fourCC, 0}, data), &position);
        ASSERT_NE(texture, 0u);
        // The reader consumes the 128-byte header plus twice the linear size, even though the last
        // block is not uploaded.
        EXPECT_EQ(position, static_cast<long>(128 + 2 * linearSize)) << "reads the header's estimate";
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
        // Level 0 at 8x8 is 2x2 blocks; the 4x4, 2x2 and 1x1 levels each still take one whole
        // block.
        const GLint sizes[] = {4 * c.blockBytes, c.blockBytes, c.blockBytes, c.blockBytes};
        size_t offset = 0;
        for (GLint level = 0; level < 4; ++level) {
            EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT), static_cast<GLint>(c.format));
            EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH), 8 >> level);
            EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, level, GL_TEXTURE_COMPRESSED_IMAGE_SIZE), sizes[level]);
            EXPECT_EQ(CompressedImage(GL_TEXTURE_2D, level), Slice(data, offset, sizes[level])) << "level " << level;
            offset += sizes[level];
        }
    }
}

TEST_F(ImageLoaderTest, FullDxt1ChainOf256TakesItsLevelsInFileOrder) {
    // 65536 bytes is twice level 0's 32768. Levels shrink fourfold down to 8x8 (32 bytes), and the
    // last three levels are one 8-byte block each, 43704 bytes in all.
    const Bytes data = Pattern(65536, 7);
    long position = 0;
    ASSERT_NE(Read(LoadDDS, DdsFile({256, 256, 32768, 9, "DXT1", 0}, data), &position), 0u);
    EXPECT_EQ(position, 128 + 65536);
    const size_t sizes[] = {32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
    const auto uploads = GlUploads("glCompressedTexImage2DARB");
    ASSERT_EQ(uploads.size(), 9u);
    size_t offset = 0;
    for (int level = 0; level < 9; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(uploads[level].level, level);
        // Widths halve per level, from 256 at level 0 down to 1.
        EXPECT_EQ(uploads[level].width, std::max(256 >> level, 1));
        EXPECT_EQ(uploads[level].bytes, Slice(data, offset, sizes[level]));
        offset += sizes[level];
    }
    EXPECT_EQ(offset, 43704u);
}

TEST_F(ImageLoaderTest, DdsWithoutMipmapCountHasOneLevel) {
    const Bytes data = Pattern(64, 4);
    // A mipmap count of 0 is taken as one level: 32 bytes, the four blocks of an 8x8 image.
    ASSERT_NE(Read(LoadDDS, DdsFile({8, 8, 32, 0, "DXT1", 0}, data)), 0u);
    EXPECT_EQ(GlUploads("glCompressedTexImage2DARB").size(), 1u);
    EXPECT_EQ(CompressedImage(GL_TEXTURE_2D, 0), Slice(data, 0, 32));
    // A level-1 width of 0 means no level 1 was made.
    EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 0);
}

// The size field may hold the image size, the row pitch or nothing: the
// image is sized from its dimensions.
TEST_F(ImageLoaderTest, UncompressedDdsArrivesAsRgbaInFileRowOrder) {
    const Bytes bgra = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const Bytes rgba = {3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16};
    // 16 is the whole 2x2 BGRA image, 8 is one row's pitch, and 0 is nothing; the same image must
    // result each time.
    for (uint32_t sizeField : {16u, 8u, 0u}) {
        SCOPED_TRACE(sizeField);
        ResetGlSpy();
        const GLuint texture = Read(LoadDDS, DdsFile({2, 2, sizeField, 1, nullptr, 0}, bgra));
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(texture));
        EXPECT_EQ(TexImage(GL_TEXTURE_2D, 0, GL_RGBA, 4), rgba);
        EXPECT_EQ(LevelParameter(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH), 1) << "full mipmap chain";
        const auto uploads = GlUploads("gluBuild2DMipmaps");
        ASSERT_EQ(uploads.size(), 1u);
        // The file's bytes are uploaded unchanged, while reading back as RGBA shows red and blue
        // swapped, so the upload declares the data's blue-first order.
        EXPECT_EQ(uploads[0].bytes, bgra);
    }
}

// The target of the i-th face stored in the file.
GLenum StoredFaceTarget(int i) { return GL_TEXTURE_CUBE_MAP_POSITIVE_X + kStoredFaceOrder[i]; }

TEST_F(ImageLoaderTest, CubeMapFacesTakeTheFileBlocksInTheirOrder) {
    const Bytes data = Pattern(48, 5);
    long position = 0;
    // One DXT1 level of 4x4 is one 8-byte block per face, 48 bytes for six faces, and the reader
    // stops right after them.
    const GLuint cube = Read(LoadDDS, DdsFile({4, 4, 8, 1, "DXT1", 0xFE00}, data), &position);
    ASSERT_NE(cube, 0u);
    EXPECT_EQ(position, 128 + 48);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_CUBE_MAP));
    // Loading a cube map leaves unit 0's recorded 2D texture alone.
    EXPECT_NE(MaterialManager::GetState().unitTable[0], cube) << "never bound as a 2D texture";
    // Bound here only to read the faces back, and unbound at the end so the next test starts
    // clean.
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CompressedImage(StoredFaceTarget(i), 0), Slice(data, 8 * i, 8)) << "face " << i;
    EXPECT_EQ(TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

// Each face is stored with all its levels before the next face.
TEST_F(ImageLoaderTest, CubeMapFacesKeepTheirOwnLevels) {
    const Bytes data = Pattern(6 * 40, 6);
    // Two levels of 8x8 DXT1 make 32 + 8 = 40 bytes per face: face i's level 0 sits at 40·i and
    // its level 1 at 40·i + 32.
    const GLuint cube = Read(LoadDDS, DdsFile({8, 8, 32, 2, "DXT1", 0xFE00}, data));
    ASSERT_NE(cube, 0u);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(CompressedImage(StoredFaceTarget(i), 0), Slice(data, 40 * i, 32));
        EXPECT_EQ(CompressedImage(StoredFaceTarget(i), 1), Slice(data, 40 * i + 32, 8));
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(ImageLoaderTest, UncompressedCubeMapFacesArriveAsRgba) {
    const Bytes data = Pattern(24, 8);
    const GLuint cube = Read(LoadDDS, DdsFile({1, 1, 4, 1, nullptr, 0xFE00}, data));
    ASSERT_NE(cube, 0u);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (int i = 0; i < 6; ++i) {
        const Bytes bgra = Slice(data, 4 * i, 4);
        // Each 1x1 face is four file bytes, read back with the first and third swapped.
        EXPECT_EQ(TexImage(StoredFaceTarget(i), 0, GL_RGBA, 4), (Bytes{bgra[2], bgra[1], bgra[0], bgra[3]})) << i;
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
}

TEST_F(ImageLoaderTest, UnknownFourCharacterCodeGivesATextureWithoutImageOnItsHeadersTarget) {
    struct Case {
        uint32_t caps2;
        GLenum target, otherTarget, binding, otherBinding;
    } cases[] = {
        {0, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_CUBE_MAP},
        {0xFE00, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D, GL_TEXTURE_BINDING_CUBE_MAP, GL_TEXTURE_BINDING_2D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caps2);
        ResetConsoleLog();
        ResetGlSpy();
        // For an unknown code the texture name is still created and bound, but no upload of any
        // kind happens.
        const GLuint texture = Read(LoadDDS, DdsFile({4, 4, 16, 1, "ATI2", c.caps2}, Pattern(16, 9)));
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(ConsoleLog(), "ERROR: Unknown format!\n");
        EXPECT_EQ(GlUploads("glCompressedTexImage2DARB").size() + GlUploads("gluBuild2DMipmaps").size(), 0u);
        EXPECT_EQ(Integer(c.binding), static_cast<GLint>(texture));
        EXPECT_NE(Integer(c.otherBinding), static_cast<GLint>(texture));
        EXPECT_EQ(glIsEnabled(GL_TEXTURE_CUBE_MAP), GL_FALSE);
        // Bound once, the name belongs to that target for good.
        glBindTexture(c.otherTarget, texture);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_OPERATION));
        // These restore the state for the next case: nothing stays on the other target, and 2D is
        // bound back to the texture unit 0 records.
        glBindTexture(c.otherTarget, 0);
        glBindTexture(GL_TEXTURE_2D, MaterialManager::GetState().unitTable[0]);
    }
}

// Headers that overstate or understate their data, as long as the file
// holds every byte the image needs.
TEST_F(ImageLoaderTest, LyingDdsHeadersUploadOnlyWhatTheImageNeeds) {
    struct Case {
        const char* name;
        DdsFields fields;
        size_t dataBytes;
        std::vector<size_t> levelSizes;
    };
    // 4x4 DXT1 needs only 8 bytes, whatever the size field says. The 4x4 DXT5 chain has three
    // levels (4, 2, 1) of one 16-byte block each, however many the header claims. A 1x64 DXT1
    // chain is 128 + 64 + 32 + 16 + 8 + 8 + 8 = 264 bytes, more than twice level 0, and every
    // level is still uploaded.
    const Case cases[] = {
        {"size field far too large", {4, 4, 0xFFFFFFFF, 1, "DXT1", 0}, 8, {8}},
        {"mipmap count beyond the chain", {4, 4, 8, 1000, "DXT5", 0}, 48, {16, 16, 16}},
        {"narrow chain above twice level 0", {1, 64, 128, 7, "DXT1", 0}, 264, {128, 64, 32, 16, 8, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetGlSpy();
        const Bytes data = Pattern(c.dataBytes, 10);
        ASSERT_NE(Read(LoadDDS, DdsFile(c.fields, data)), 0u);
        const auto uploads = GlUploads("glCompressedTexImage2DARB");
        ASSERT_EQ(uploads.size(), c.levelSizes.size());
        size_t offset = 0;
        for (size_t level = 0; level < uploads.size(); ++level) {
            EXPECT_EQ(uploads[level].bytes, Slice(data, offset, c.levelSizes[level])) << "level " << level;
            offset += c.levelSizes[level];
        }
    }
}

TEST_F(ImageLoaderTest, BrokenDdsFilesAreRefusedWithoutTouchingOpenGl) {
    const std::string incomplete = "ERROR: DDS header is incomplete\n";
    const std::string size = "ERROR: DDS image size is out of range\n";
    const std::string shorter = "ERROR: DDS file is shorter than its image\n";
    const Bytes header = DdsFile({4, 4, 8, 1, "DXT1", 0}, {});
    struct Case {
        const char* name;
        Bytes file;
        std::string message;
    };
    // An 8x8 chain of 4 levels needs 32 + 8 + 8 + 8 = 56 bytes. A 4x4 BGRA image needs 64, not its
    // 16-byte pitch. The 1x64 chain needs 264, not 256. Six DXT1 faces need 48, and six 2x2 BGRA
    // faces need 96. A huge mipmap count still leaves three 8-byte levels, 24 bytes, against 16.
    const Case cases[] = {
        {"empty", {}, incomplete},
        {"127 bytes", Slice(header, 0, 127), incomplete},
        {"width 0", DdsFile({0, 4, 8, 1, "DXT1", 0}, Pattern(8, 1)), size},
        {"height 0", DdsFile({4, 0, 0, 1, nullptr, 0}, Pattern(8, 1)), size},
        {"width beyond any texture", DdsFile({70000, 4, 8, 1, "DXT1", 0}, Pattern(8, 1)), size},
        {"chain one byte short", DdsFile({8, 8, 32, 4, "DXT1", 0}, Pattern(55, 1)), shorter},
        {"no data at all", header, shorter},
        {"uncompressed with only the row pitch", DdsFile({4, 4, 16, 1, nullptr, 0}, Pattern(16, 1)), shorter},
        {"narrow chain with twice level 0", DdsFile({1, 64, 128, 7, "DXT1", 0}, Pattern(256, 1)), shorter},
        {"cube map with five faces", DdsFile({4, 4, 8, 1, "DXT1", 0xFE00}, Pattern(40, 1)), shorter},
        {"uncompressed cube with five faces", DdsFile({2, 2, 16, 1, nullptr, 0xFE00}, Pattern(80, 1)), shorter},
        {"huge mipmap count", DdsFile({4, 4, 8, 0xFFFFFFFF, "DXT1", 0}, Pattern(16, 1)), shorter},
        {"huge image, tiny file", DdsFile({65536, 65536, 0xFFFFFFFF, 17, "DXT5", 0xFE00}, Pattern(64, 1)), shorter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetConsoleLog();
        ResetGlSpy();
        EXPECT_EQ(Read(LoadDDS, c.file), 0u);
        EXPECT_EQ(ConsoleLog(), c.message);
        EXPECT_EQ(GlCalls("glGenTextures"), 0);
        // None of the three upload paths may be reached.
        EXPECT_EQ(GlUploads("glCompressedTexImage2DARB").size() + GlUploads("gluBuild2DMipmaps").size() +
                      GlUploads("glTexImage2D").size(),
                  0u);
    }
}

}  // namespace
