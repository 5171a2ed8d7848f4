// Vertex buffers and the grid stream every patch shares.
#include "terrain/vertex_buffer.h"

#include <cstdint>
#include <new>
#include "base/log.h"

// A function-local static, so every VertexBuffer and ReleaseTargets share one record; it is
// returned by reference so callers write it directly, and targetIndex must be 0 or 1.
VertexBuffer*& BoundVertexBuffer(int targetIndex) {
    static VertexBuffer* bound[2] = {nullptr, nullptr};
    return bound[targetIndex];
}

// A nothrow allocation gives null when memory runs out. A buffer object reserves size bytes
// without data and falls back to system memory when the driver reports an error. If the system
// allocation then fails, the buffer is still returned, without storage, so HasStorage decides
// whether it can be used.
std::unique_ptr<VertexBuffer> VertexBuffer::Create(int targetIndex, int size, bool bufferObject) {
    std::unique_ptr<VertexBuffer> buffer(new (std::nothrow) VertexBuffer);
    if (!buffer) return nullptr;
    buffer->target = GL_ARRAY_BUFFER_ARB + targetIndex;
    buffer->targetIndex = targetIndex;
    buffer->isBufferObject = bufferObject;
    if (buffer->isBufferObject) {
        // Clears any earlier pending error, so the check after glBufferDataARB sees only this
        // allocation's error.
        glGetError();
        glGenBuffersARB(1, &buffer->name);
        buffer->Bind();
        glBufferDataARB(buffer->target, size, nullptr, GL_STATIC_DRAW_ARB);
        if (glGetError() != GL_NO_ERROR) {
            Console::Print("ERROR: Could not create Vertex Buffer in system memory! Falling back to Vertex Array.\n");
            glDeleteBuffersARB(1, &buffer->name);
            // The deleted name was bound: the driver now has 0 there.
            BoundVertexBuffer(targetIndex) = nullptr;
            buffer->name = 0;
            buffer->isBufferObject = false;
        }
    }
    if (!buffer->isBufferObject) {
        // A negative size allocates zero bytes instead of converting to a huge size_t.
        buffer->memory.reset(new (std::nothrow) uint8_t[size_t(size > 0 ? size : 0)]);
        if (!buffer->memory) Console::Print("ERROR: Could not create Vertex Array! Out of memory.\n");
    }
    return buffer;
}

void VertexBuffer::ReleaseTargets() {
    glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    BoundVertexBuffer(0) = BoundVertexBuffer(1) = nullptr;
}

// The GL call is skipped when the record says this buffer object is already bound. Binding a
// system-memory buffer unbinds only a buffer object left on the target: with buffer object A
// bound, binding client buffer B calls glBindBufferARB(target, 0) and clears the record; if the
// record holds nothing, nothing is called.
void VertexBuffer::Bind() {
    VertexBuffer*& bound = BoundVertexBuffer(targetIndex);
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
    if (!isBufferObject) return memory.get();
    Bind();
    return glMapBufferARB(target, GL_WRITE_ONLY_ARB);
}

void VertexBuffer::Unmap() {
    if (!isBufferObject) return;
    Bind();
    glUnmapBufferARB(target);
}

// Clearing the record keeps a later buffer created at the same address from looking already bound,
// which would make Bind skip its call.
VertexBuffer::~VertexBuffer() {
    if (name) glDeleteBuffersARB(1, &name);
    for (int targetIndex : {0, 1})
        if (BoundVertexBuffer(targetIndex) == this) BoundVertexBuffer(targetIndex) = nullptr;
}

const void* VertexBuffer::Address(size_t byteOffset) const {
    // With a buffer object the offset itself is the pointer value: 64 becomes (const void*)64,
    // which GL reads as an offset into the bound buffer; in system memory it is memory + 64.
    if (isBufferObject) return reinterpret_cast<const void*>(byteOffset);
    return memory.get() + byteOffset;
}

namespace {

// For patchSize 2 and patchesPerSide 2, side is 3 and each patch writes 9 pairs. Patch j = 1
// starts at x0 2, z0 0 and gives (2,0), (3,0), (4,0), (2,1) and so on, and patch 3 starts at
// (2,2). Vertices on shared edges are written once per patch.
template <typename T>
void WriteChunkGridOf(void* out, int patchSize, int patchesPerSide) {
    const int side = patchSize + 1;
    T* grid = static_cast<T*>(out);
    for (int j = 0; j < patchesPerSide * patchesPerSide; ++j) {
        const int x0 = (j % patchesPerSide) * patchSize, z0 = (j / patchesPerSide) * patchSize;
        for (int v = 0; v < side * side; ++v, grid += 2) {
            grid[0] = T(x0 + v % side);
            grid[1] = T(z0 + v / side);
        }
    }
}

}  // namespace

void WriteChunkGrid(void* out, int patchSize, int patchesPerSide, bool compactLayout) {
    if (compactLayout)
        WriteChunkGridOf<uint16_t>(out, patchSize, patchesPerSide);
    else
        WriteChunkGridOf<float>(out, patchSize, patchesPerSide);
}

size_t ChunkGridBytes(int patchSize, int patchesPerSide, bool compactLayout) {
    // For patchSize 2 and patchesPerSide 2 this is 9 × 4 = 36 vertices, 72 values, 144 bytes
    // compact or 288 as floats.
    const size_t vertices = size_t(patchSize + 1) * (patchSize + 1) * patchesPerSide * patchesPerSide;
    return vertices * 2 * (compactLayout ? sizeof(uint16_t) : sizeof(float));
}
