// The 2D overlay's vertices, collected and drawn in a few calls. The
// frame-rate line, the profiler's graphs and labels and the console add their
// quads and lines here instead of sending each vertex on its own; Draw sends
// them in the order they were added, one array draw per run of quads or lines
// with one texture (or none), so the blending sees what it always saw.
//
// A vertex takes the colour last set with SetColor and the placement in force
// when it is added; the matrices in force when Draw runs take it to the window.
#pragma once
#include <GL/glew.h>

namespace OverlayBatch {

// A rectangle in overlay units or in texture coordinates. A quad's corners
// go out left-top, left-bottom, right-bottom, right-top.
struct Rect {
    float left, top, right, bottom;
};

// Where added points land: offset + scale x point, per axis.
struct Placement {
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
};
void SetPlacement(const Placement& placement);

// A quad textured with `texture` (0: none) over the texture rectangle `texels`.
void AddTexturedQuad(const Rect& corners, GLuint texture, const Rect& texels);
void AddQuad(const Rect& corners);  // untextured
void AddLine(float x1, float y1, float x2, float y2);

// Sends what was added and empties the batch. Leaves 2D texturing on, as every
// overlay drawer leaves it.
void Draw();
// Forgets what was added without drawing it.
void Clear();

}  // namespace OverlayBatch
