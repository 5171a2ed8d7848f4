// Vertex buffers in a real context: both layouts, the chunks, the binding
// record and the fallbacks.
#include <gtest/gtest.h>

#include <cstring>
#include "terrain/vertex_buffer.h"
#include "tests/terrain/terrain_fixture.h"

namespace {

// The whole storage of a buffer, read back from the driver or from memory.
std::vector<uint8_t> Contents(VertexBuffer* buffer, size_t bytes) {
    // For a buffer object the bytes are read back from the driver after binding it to its own
    // target; otherwise they are copied from system memory.
    std::vector<uint8_t> out(bytes);
    if (buffer->isBufferObject) {
        buffer->Bind();
        glGetBufferSubDataARB(buffer->target, 0, GLsizeiptrARB(bytes), out.data());
    } else {
        memcpy(out.data(), buffer->memory.get(), bytes);
    }
    return out;
}

GLint BoundName(GLenum binding) {
    // -1 stays only if the query writes nothing, which no valid binding name equals.
    GLint name = -1;
    glGetIntegerv(binding, &name);
    return name;
}

RawHeight Waves() {
    // Steps of 1237 per column and 3331 per row make neighbouring heights differ, taken modulo
    // 65536 to fit uint16.
    return [](int c, int r) { return uint16_t((c * 1237 + r * 3331) % 65536); };
}

struct LayoutCase {
    int useVbo, unaligned;
    bool bufferObjects, compact;
};

class VertexLayoutTest : public TerrainTest, public ::testing::WithParamInterface<LayoutCase> {};

// Each of the three settings must produce its layout: 16-bit grid positions and one byte per
// height when compact, floats otherwise.
TEST_P(VertexLayoutTest, GridAndHeightsAreStoredInTheLayoutOfTheSettings) {
    const LayoutCase c = GetParam();
    UseBuffers(c.useVbo, c.unaligned);
    const int mapSize = 64, patchSize = 16, side = patchSize + 1;
    Terrain& t = BuildFrom(mapSize, patchSize, Waves());
    EXPECT_EQ(t.Map().compactLayout, c.compact);
    EXPECT_EQ(t.Map().gridBuffer->isBufferObject, c.bufferObjects);
    EXPECT_EQ(t.Map().indexBuffer->isBufferObject, c.bufferObjects);
    EXPECT_EQ(t.Map().indexBuffer->target, GLenum(GL_ELEMENT_ARRAY_BUFFER_ARB));
    EXPECT_EQ(t.Map().gridBuffer->target, GLenum(GL_ARRAY_BUFFER_ARB));
    // Bytes per stored height.
    const size_t width = c.compact ? 1 : 4;

    // The grid holds the chunk-local position of every vertex of the chunk,
    // patch after patch: here one chunk of 4 x 4 patches.
    ASSERT_EQ(t.Map().chunkCount, 1);
    const int n = mapSize / patchSize;
    // Patches × vertices × two coordinates × bytes per coordinate: 16 × 289 × 2 × 4 = 36992 bytes
    // for the float layout.
    std::vector<uint8_t> grid = Contents(t.Map().gridBuffer.get(), n * n * side * side * 2 * (c.compact ? 2 : 4));
    for (int j = 0; j < n * n; ++j)
        for (int v = 0; v < side * side; ++v) {
            const size_t e = size_t(j) * side * side + v;
            float x, z;
            if (c.compact) {
                uint16_t xz[2];
                memcpy(xz, &grid[4 * e], 4);
                x = xz[0];
                z = xz[1];
            } else {
                memcpy(&x, &grid[8 * e], 4);
                memcpy(&z, &grid[8 * e + 4], 4);
            }
            // Positions are local to the chunk: vertex v of patch j sits at column j % n times the
            // patch size plus v % side.
            ASSERT_EQ(x, (j % n) * patchSize + v % side);
            ASSERT_EQ(z, (j / n) * patchSize + v / side);
        }

    std::vector<uint8_t> heights = Contents(t.Map().chunkBuffers[0].get(), n * n * side * side * width);
    std::vector<uint16_t> raw = RawSamples(mapSize, Waves());
    for (int k = 0; k < n * n; ++k) {
        const TerrainPatch& p = t.Map().patches[k];
        EXPECT_EQ(p.chunk, t.Map().chunkBuffers[0].get());
        // Patches were written in row-major order, so the offset follows it.
        const int rowMajor = (p.originZ / patchSize) * n + p.originX / patchSize;
        EXPECT_EQ(p.chunkOffset, int(rowMajor * side * side * width));
        for (int v = 0; v < side * side; ++v) {
            const uint16_t sample = raw[size_t(p.originZ + v / side) * (mapSize + 1) + p.originX + v % side];
            float stored;
            if (c.compact) {
                stored = heights[p.chunkOffset + v];
                // The compact layout keeps whole units only, truncated: sample 1000 gives 1000 /
                // 512 = 1.95, stored as 1.
                ASSERT_EQ(stored, float(int(sample / 512.0f)));
            } else {
                memcpy(&stored, &heights[p.chunkOffset + 4 * v], 4);
                ASSERT_EQ(stored, sample / 512.0f);
            }
        }
    }
}

// Without buffer objects the layout is compact whatever the unaligned flag says, so only one such
// case is listed.
INSTANTIATE_TEST_SUITE_P(Settings, VertexLayoutTest,
                         ::testing::Values(LayoutCase{0, 0, false, true}, LayoutCase{1, 1, true, true},
                                           LayoutCase{1, 0, true, false}));

TEST_F(TerrainTest, SystemMemoryBuffersMakeNoBufferObjects) {
    UseBuffers(0, 0);
    Terrain& t = BuildFrom(32, 8, Waves());
    for (const VertexBuffer* b : {t.Map().gridBuffer.get(), t.Map().indexBuffer.get(), t.Map().chunkBuffers[0].get()}) {
        EXPECT_FALSE(b->isBufferObject);
        EXPECT_EQ(b->name, 0u);
        EXPECT_NE(b->memory, nullptr);
    }
    EXPECT_EQ(BoundVertexBuffer(0), nullptr);
    EXPECT_EQ(BoundVertexBuffer(1), nullptr);
}

TEST_F(TerrainTest, AMap1024IsSplitIntoFourSquareChunks) {
    UseBuffers(1, 1);
    // 1024 / 16 = 64 patches per side and 512-wide chunks hold 32 × 32 patches, so four chunks in
    // a 2 × 2 grid, numbered row-major.
    Terrain& t = BuildFrom(1024, 16, [](int c, int r) { return uint16_t(c ^ r); });
    ASSERT_EQ(t.Map().chunkCount, 4);
    EXPECT_EQ(t.Map().chunkSide, 512);
    for (int k = 0; k < 64 * 64; ++k) {
        const TerrainPatch& p = t.Map().patches[k];
        const int row = p.originZ / 16, column = p.originX / 16;
        ASSERT_EQ(p.chunk, t.Map().chunkBuffers[(row / 32) * 2 + column / 32].get());
        // 289 = 17 × 17 one-byte heights per patch in this compact layout, patches row-major
        // within their chunk.
        ASSERT_EQ(p.chunkOffset, ((row % 32) * 32 + column % 32) * 289);
    }
    GLint size = 0;
    t.Map().chunkBuffers[3]->Bind();
    glGetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    // Each chunk buffer holds exactly its 32 × 32 = 1024 patches: 1024 × 289 = 295936 bytes.
    EXPECT_EQ(size, 1024 * 289);
}

TEST_F(TerrainTest, TheChunkSettingSplitsFinerAndABadOneFallsBackTo512) {
    struct Case {
        int setting, chunks;
        bool complaint;
    };
    // 256 gives 4 × 4 chunks; 1024 and 2048 both give one chunk for a 1024 map; the refused
    // settings fall back to 512 and complain.
    for (Case c : {Case{256, 16, false}, Case{1024, 1, false}, Case{2048, 1, false}, Case{300, 4, true},
                   Case{8, 4, true}, Case{-512, 4, true}}) {
        settings.chunkSetting = c.setting;
        // A new terrain is needed because settings are read at construction and BuildFrom reuses
        // an existing terrain.
        Make();
        ResetConsoleLog();
        Terrain& t = BuildFrom(1024, 16, [](int, int) { return uint16_t(0); });
        EXPECT_EQ(t.Map().chunkCount, c.chunks) << c.setting;
        EXPECT_EQ(ConsoleLog().find("ERROR: VboChunk") != std::string::npos, c.complaint) << c.setting;
    }
}

// Bind keeps a record per target and skips the GL call when the record already names that buffer.
TEST_F(TerrainTest, BindingIsRecordedAndSkippedWhenRepeated) {
    UseBuffers(1, 0);
    std::unique_ptr<VertexBuffer> a = VertexBuffer::Create(0, 64, settings.bufferObjects);
    std::unique_ptr<VertexBuffer> b = VertexBuffer::Create(0, 64, settings.bufferObjects);
    ASSERT_TRUE(a->isBufferObject && b->isBufferObject);
    a->Bind();
    EXPECT_EQ(BoundVertexBuffer(0), a.get());
    EXPECT_EQ(BoundName(GL_ARRAY_BUFFER_BINDING_ARB), GLint(a->name));
    // Repeating a bind relies on the record: a stray binding is not undone.
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, b->name);
    a->Bind();
    // The skipped bind left the stray binding in place; binding b then a updates the record and
    // really rebinds a.
    EXPECT_EQ(BoundName(GL_ARRAY_BUFFER_BINDING_ARB), GLint(b->name));
    b->Bind();
    a->Bind();
    EXPECT_EQ(BoundName(GL_ARRAY_BUFFER_BINDING_ARB), GLint(a->name));

    UseBuffers(0, 0);
    std::unique_ptr<VertexBuffer> memory = VertexBuffer::Create(0, 64, settings.bufferObjects);
    // Binding a memory buffer unbinds the GL target and clears the record.
    memory->Bind();
    EXPECT_EQ(BoundName(GL_ARRAY_BUFFER_BINDING_ARB), 0);
    EXPECT_EQ(BoundVertexBuffer(0), nullptr);
    // A memory buffer gives a real pointer into its storage, a buffer object gives the offset as a
    // pointer value.
    EXPECT_EQ(memory->Address(5), memory->memory.get() + 5);
    EXPECT_EQ(a->Address(5), reinterpret_cast<const void*>(5));

    a->Bind();
    // Destroying the recorded buffer clears the record, so the next bind of b really happens.
    a.reset();
    EXPECT_EQ(BoundVertexBuffer(0), nullptr);
    b->Bind();
    EXPECT_EQ(BoundName(GL_ARRAY_BUFFER_BINDING_ARB), GLint(b->name));
    // ReleaseTargets unbinds the GL target and clears the record.
    VertexBuffer::ReleaseTargets();
    EXPECT_EQ(BoundName(GL_ARRAY_BUFFER_BINDING_ARB), 0);
    EXPECT_EQ(BoundVertexBuffer(0), nullptr);
}

TEST_F(TerrainTest, WhatIsWrittenThroughMapArrivesInTheBufferObject) {
    UseBuffers(1, 0);
    std::unique_ptr<VertexBuffer> buffer = VertexBuffer::Create(1, 6, settings.bufferObjects);
    // Map returns writable storage; the bytes must arrive in the buffer object after Unmap.
    uint8_t* out = static_cast<uint8_t*>(buffer->Map());
    ASSERT_NE(out, nullptr);
    const uint8_t data[6] = {1, 2, 3, 250, 251, 252};
    memcpy(out, data, 6);
    buffer->Unmap();
    EXPECT_EQ(Contents(buffer.get(), 6), std::vector<uint8_t>(data, data + 6));
    // Map and Unmap leave this buffer recorded in slot 1 until it is destroyed.
    EXPECT_EQ(BoundVertexBuffer(1), buffer.get());
    buffer.reset();
    EXPECT_EQ(BoundVertexBuffer(1), nullptr);
}

TEST_F(TerrainTest, ABufferObjectTheDriverRefusesFallsBackToMemory) {
    UseBuffers(1, 0);
    // The driver rejects the size; Create logs the fallback, gives a memory buffer and leaves no
    // GL error pending.
    std::unique_ptr<VertexBuffer> buffer = VertexBuffer::Create(0, -1, settings.bufferObjects);  // an invalid size
    EXPECT_EQ(ConsoleLog(), "ERROR: Could not create Vertex Buffer in system memory! Falling back to Vertex Array.\n");
    EXPECT_FALSE(buffer->isBufferObject);
    EXPECT_EQ(buffer->name, 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    buffer->Bind();
    EXPECT_EQ(BoundName(GL_ARRAY_BUFFER_BINDING_ARB), 0);

    // The next buffer tries a buffer object again.
    EXPECT_TRUE(VertexBuffer::Create(0, 16, settings.bufferObjects)->isBufferObject);
}

// A rebuild destroys the old chunk buffers, so binding the new first chunk must reach GL even if
// it repeats the old binding.
TEST_F(TerrainTest, ARebuildBindsItsNewBuffers) {
    UseBuffers(1, 1);
    Terrain& t = BuildFrom(64, 16, Waves());
    t.Map().chunkBuffers[0]->Bind();
    BuildFrom(64, 16, Waves());
    t.Map().chunkBuffers[0]->Bind();
    EXPECT_EQ(BoundName(GL_ARRAY_BUFFER_BINDING_ARB), GLint(t.Map().chunkBuffers[0]->name));
}

}  // namespace
