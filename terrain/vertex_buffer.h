// Vertex and index storage of the terrain: an OpenGL buffer object when
// the settings ask for one and the driver accepts the allocation, otherwise
// a block of system memory used as a client-side array. A record of the
// buffer last bound per target, kept here beside the buffers, saves
// redundant bind calls.
#pragma once
#include <GL/glew.h>
#include <cstddef>
#include <cstdint>
#include <memory>

struct VertexBuffer {
    GLuint name = 0;                    // buffer object, 0 when there is none
    std::unique_ptr<uint8_t[]> memory;  // system-memory storage, null when there is none
    GLenum target = GL_ARRAY_BUFFER_ARB;
    int32_t targetIndex = 0;  // 0 vertex data, 1 indices
    bool isBufferObject = false;

    // New buffer of size bytes on GL_ARRAY_BUFFER_ARB + targetIndex, a
    // buffer object if bufferObject; prints the fallback messages. Check
    // HasStorage before writing.
    static std::unique_ptr<VertexBuffer> Create(int targetIndex, int size, bool bufferObject);
    // Binds both targets to 0 and forgets what was bound.
    static void ReleaseTargets();

    void Bind();
    // Write pointer to the whole storage; null when there is none.
    void* Map();
    void Unmap();
    // Deletes the storage and leaves the binding record.
    ~VertexBuffer();

    bool HasStorage() const { return isBufferObject || memory != nullptr; }
    // Pointer to hand to gl*Pointer / glDrawRangeElements for a byte offset
    // into this buffer, after Bind: an offset into the bound buffer object,
    // or a client memory address.
    const void* Address(size_t byteOffset) const;
};

// The buffer object last bound through Bind per targetIndex (0 vertex
// data, 1 indices); null when none of these buffers is.
VertexBuffer*& BoundVertexBuffer(int targetIndex);

// Writes the chunk-local (x, z) of every vertex of the P x P patches of a
// chunk, patch after patch in the chunk's order, each in vertex order:
// unsigned 16-bit pairs in the compact layout, float pairs otherwise. The
// first patch's entries are the patch-local grid.
void WriteChunkGrid(void* out, int patchSize, int patchesPerSide, bool compactLayout);
// Bytes of that grid.
size_t ChunkGridBytes(int patchSize, int patchesPerSide, bool compactLayout);
