/*
 * Collects the overlay's vertices in one file-wide array and groups consecutive primitives that
 * share a mode and a texture into runs. Each vertex is placed and coloured when it is added. Draw
 * points the vertex arrays at the collected data once, issues one glDrawArrays per run in the
 * order the runs were made, then empties both vectors.
 */
#include "resources/overlay_batch.h"

#include <vector>
#include "resources/material_manager.h"
#include "resources/vertex_arrays.h"

namespace OverlayBatch {

namespace {

// Consecutive vertices drawn with one primitive and one texture (0: none).
struct Run {
    GLenum mode;
    GLuint texture;
    GLint first;
    GLsizei count;
};

// The vectors keep their capacity from frame to frame.
struct Batch {
    std::vector<ArrayVertex> vertices;
    std::vector<Run> runs;
    Placement placement;
};

Batch batch;

// The run the next primitive joins: the last one when it draws the same way.
Run& RunFor(GLenum mode, GLuint texture) {
    // A new run starts at the current vertex count; after one textured quad, an AddLine opens a
    // GL_LINES run with first 4.
    if (batch.runs.empty() || batch.runs.back().mode != mode || batch.runs.back().texture != texture)
        batch.runs.push_back({mode, texture, static_cast<GLint>(batch.vertices.size()), 0});
    return batch.runs.back();
}

void AddVertex(Run& run, float x, float y, float s, float t) {
    const Placement& p = batch.placement;
    const float* c = MaterialManager::GetState().color;
    // With placement x 10 and scaleX 2, a point at x 3 lands at 16.
    batch.vertices.push_back({p.x + p.scaleX * x, p.y + p.scaleY * y, s, t, {c[0], c[1], c[2], c[3]}});
    run.count += 1;
}

void DrawRun(const Run& run) {
    // BindTexture also switches 2D texturing back on after an untextured run.
    if (run.texture != 0)
        MaterialManager::BindTexture(run.texture, 0);
    else
        MaterialManager::DisableTexture2D();
    glDrawArrays(run.mode, run.first, run.count);
}

}  // namespace

void SetPlacement(const Placement& placement) { batch.placement = placement; }

void AddTexturedQuad(const Rect& corners, GLuint texture, const Rect& texels) {
    Run& run = RunFor(GL_QUADS, texture);
    AddVertex(run, corners.left, corners.top, texels.left, texels.top);
    AddVertex(run, corners.left, corners.bottom, texels.left, texels.bottom);
    AddVertex(run, corners.right, corners.bottom, texels.right, texels.bottom);
    AddVertex(run, corners.right, corners.top, texels.right, texels.top);
}

void AddQuad(const Rect& corners) { AddTexturedQuad(corners, 0, {0, 0, 0, 0}); }

void AddLine(float x1, float y1, float x2, float y2) {
    Run& run = RunFor(GL_LINES, 0);
    AddVertex(run, x1, y1, 0, 0);
    AddVertex(run, x2, y2, 0, 0);
}

void Draw() {
    if (!batch.runs.empty()) {
        // Runs hold indices into this one array, so it must not change between here and
        // DisableVertexArrays.
        EnableVertexArrays(batch.vertices.data());
        for (const Run& run : batch.runs) DrawRun(run);
        DisableVertexArrays();
        // Clear keeps the vectors' capacity for the next frame.
        Clear();
    }
    // Runs even on an empty batch.
    MaterialManager::EnableTexture2D();
}

void Clear() {
    batch.vertices.clear();
    batch.runs.clear();
}

}  // namespace OverlayBatch
