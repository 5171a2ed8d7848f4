!!ARBvp1.0
# Streamed land: one node's grid, relative to the camera, its heights
# blended toward its parent's surface with distance (and just after it
# arrived), so a node is its parent's shape before the parent replaces it.
#   attrib[0]: (column, row, skirt) on the shared grid
#   attrib[1]: (height, parent's height) of the node's own stream
# The drawing names the local slots in terrain/land_program.h:
#   local[0] kLandOriginSlot: the node's first sample relative to the camera
#            (x, -camera y, z)
#   local[1] kLandStepSlot: (metres east per column, metres north per row,
#            skirt bottom relative to the camera, 0)
#   local[2] kLandBlendSlot: (1 / blend length, -blend start / blend length,
#            least blend, 0)
#   local[3] kLandTexelSlot: (texels per grid step, half a texel) of the
#            node's surface
#   local[4] kLandFogSlot: (fog scale: kFogAtFarPlane kLog2E / far^2, 0, 0, 1)
#   local[5] kLandWireColourSlot: the wireframe's colour
# Outputs: the wireframe's colour, texcoord[0].x the fog exponent in base 2,
#          texcoord[1] the surface's coordinates.
ATTRIB grid = vertex.attrib[0];
ATTRIB height = vertex.attrib[1];
PARAM origin = program.local[0];
PARAM step = program.local[1];
PARAM morph = program.local[2];
PARAM texel = program.local[3];
PARAM extra = program.local[4];
PARAM wire = program.local[5];
PARAM mvp[4] = { state.matrix.mvp };
TEMP pos, k, d, t;
MAD pos.x, grid.x, step.x, origin.x;
MAD pos.z, grid.y, step.y, origin.z;
ADD pos.y, height.x, origin.y;
MOV pos.w, 1;
DP3 d.x, pos, pos;
RSQ d.y, d.x;
MUL d.z, d.x, d.y;
# Vertex programs have no saturation either: the least blend is at least 0.
MAD k.x, d.z, morph.x, morph.y;
MAX k.x, k.x, morph.z;
MIN k.x, k.x, 1;
SUB d.w, height.y, height.x;
MAD pos.y, k.x, d.w, pos.y;
# A skirt vertex hangs below the node's lowest point.
SUB t.x, step.z, pos.y;
MAD pos.y, grid.z, t.x, pos.y;
DP4 result.position.x, mvp[0], pos;
DP4 result.position.y, mvp[1], pos;
DP4 result.position.z, mvp[2], pos;
DP4 result.position.w, mvp[3], pos;
MOV result.color, wire;
MUL result.texcoord[0].x, d.x, extra.x;
MAD result.texcoord[1], grid.xyxy, texel.x, texel.y;
END
