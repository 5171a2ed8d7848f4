// Vertex buffers, and the terrain's grid and chunk buffers built from them.
#include "terrain/vertex_buffer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include "app/config.h"
#include "console/console.h"
#include "terrain/chunks.h"
#include "terrain/terrain.h"

VertexBuffer* boundBuffers[2] = {nullptr, nullptr};

VertexBuffer* VertexBuffer::Create(int targetIndex, int size) {
    VertexBuffer* buffer = new VertexBuffer;
    buffer->target = GL_ARRAY_BUFFER_ARB + targetIndex;
    buffer->targetIndex = targetIndex;
    buffer->isBufferObject = ConfigTable::Get("UseVBO") != 0;
    if (buffer->isBufferObject) {
        glGetError();
        glGenBuffersARB(1, &buffer->name);
        buffer->Bind();
        glBufferDataARB(buffer->target, size, nullptr, GL_STATIC_DRAW_ARB);
        if (glGetError() != GL_NO_ERROR) {
            Console::Print("ERROR: Could not create Vertex Buffer in system memory! Falling back to Vertex Array.\n");
            glDeleteBuffersARB(1, &buffer->name);
            // The deleted name was bound: the driver now has 0 there.
            boundBuffers[targetIndex] = nullptr;
            buffer->name = 0;
            buffer->isBufferObject = false;
        }
    }
    if (!buffer->isBufferObject) {
        buffer->memory = new (std::nothrow) uint8_t[size_t(size > 0 ? size : 0)];
        if (!buffer->memory) Console::Print("ERROR: Could not create Vertex Array! Out of memory.\n");
    }
    return buffer;
}

void VertexBuffer::ReleaseTargets() {
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    boundBuffers[0] = boundBuffers[1] = nullptr;
}

void VertexBuffer::Bind() {
    VertexBuffer*& bound = boundBuffers[targetIndex];
    if (isBufferObject) {
        if (bound != this) {
            bound = this;
            glBindBufferARB(target, name);
        }
    } else if (bound && bound != this && bound->isBufferObject) {
        // Client-memory pointers are only taken as addresses with 0 bound.
        glBindBufferARB(target, 0);
        bound = nullptr;
    }
}

void* VertexBuffer::Map() {
    if (!isBufferObject) return memory;
    Bind();
    return glMapBufferARB(target, GL_WRITE_ONLY_ARB);
}

void VertexBuffer::Unmap() {
    if (!isBufferObject) return;
    Bind();
    glUnmapBufferARB(target);
}

void VertexBuffer::Destroy() {
    if (name) glDeleteBuffersARB(1, &name);
    delete[] memory;
    for (VertexBuffer*& bound : boundBuffers)
        if (bound == this) bound = nullptr;
    delete this;
}

const void* VertexBuffer::Address(size_t byteOffset) const {
    if (isBufferObject) return reinterpret_cast<const void*>(byteOffset);
    return memory + byteOffset;
}

namespace {

// Patch-local (x, z) of every patch vertex, in vertex order.
template <typename T>
void WriteGrid(void* out, int patchSize) {
    int side = patchSize + 1;
    T* grid = static_cast<T*>(out);
    for (int v = 0; v < side * side; ++v) {
        grid[2 * v] = T(v % side);
        grid[2 * v + 1] = T(v / side);
    }
}

}  // namespace

bool Terrain::BuildGridBuffer() {
    int vertices = (patchSize + 1) * (patchSize + 1);
    if (!compactLayout) {
        gridBuffer = VertexBuffer::Create(0, vertices * 8);
        if (!gridBuffer->isBufferObject) {
            // Floats are only worth it in buffer objects: the whole terrain
            // goes compact before any height is written.
            gridBuffer->Destroy();
            gridBuffer = nullptr;
            compactLayout = true;
        }
    }
    if (compactLayout) gridBuffer = VertexBuffer::Create(0, vertices * 2);
    if (!gridBuffer->HasStorage()) return false;
    gridBuffer->Bind();
    void* out = gridBuffer->Map();
    if (!out) return false;
    if (compactLayout)
        WriteGrid<uint8_t>(out, patchSize);
    else
        WriteGrid<float>(out, patchSize);
    return true;
}

bool Terrain::BuildChunkBuffers(std::vector<uint8_t*>& cursors) {
    int setting = ConfigTable::Get("VboChunk");
    if (setting != 0 && !ChunkSettingValid(setting, patchSize)) {
        char text[150];
        snprintf(text, sizeof text, "ERROR: VboChunk %d is not a power of two of at least the patch size, using 512!\n",
                 setting);
        Console::Print(text);
    }
    ChunkLayout layout = ComputeChunkLayout(MapSize(), patchSize, compactLayout);
    chunkCount = layout.count;
    chunkBuffers = new VertexBuffer*[chunkCount]();
    cursors.assign(chunkCount, nullptr);
    for (int k = 0; k < chunkCount; ++k) {
        chunkBuffers[k] = VertexBuffer::Create(0, int(layout.bytesPerChunk));
        if (!chunkBuffers[k]->HasStorage()) return false;
        chunkBuffers[k]->Bind();
        cursors[k] = static_cast<uint8_t*>(chunkBuffers[k]->Map());
        if (!cursors[k]) return false;
    }
    return true;
}
