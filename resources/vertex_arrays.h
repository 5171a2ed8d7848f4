// Vertices drawn from client memory, many to a call: a 2D position, texture
// coordinates and a colour each. The overlay batch and the particle quads
// fill arrays of them.
#pragma once
#include <GL/glew.h>

struct ArrayVertex {
    float x, y;
    float s, t;
    float color[4];  // floats, as SetColor sends them, so that no colour is rounded
};

// Points the vertex, texture-coordinate and colour arrays at vertices and
// turns them on; DisableVertexArrays turns them off again.
void EnableVertexArrays(const ArrayVertex* vertices);
void DisableVertexArrays();
