!!ARBvp1.0
# Streamed land on the globe: one node's grid, its positions relative to
# the node's centre (ECEF axes) turned into the frame's axes and placed by
# the centre relative to the camera, so no large coordinate reaches the
# floats; blended toward its parent's shape with distance (and just after
# it arrived) as data/land.vsh blends. Skirts come down in the node's stream.
#   attrib[0]: (column, row, skirt) on the shared grid
#   attrib[1]: the node's own position relative to its centre
#   attrib[2]: its parent's position there, relative to the same centre
# The drawing names the local slots in terrain/land_program.h:
#   local[0] kGlobeCentreSlot: the node's centre relative to the camera,
#            in the frame's axes
#   local[2] kLandBlendSlot: (1 / blend length, -blend start / blend length,
#            least blend, 0)
#   local[3] kLandTexelSlot: (texels per grid step, half a texel) of the
#            node's surface
#   local[4] kLandFogSlot: (fog scale: kFogAtFarPlane kLog2E / far^2, 0, 0, 1)
#   local[5] kLandWireColourSlot: the wireframe's colour
#   local[6..8] kGlobeRotationSlot: the frame's east, up and north axes in
#            ECEF: the rows of the rotation from ECEF to the frame
# Outputs: the wireframe's colour, texcoord[0].x the fog exponent in base 2,
#          texcoord[1] the surface's coordinates.
ATTRIB grid = vertex.attrib[0];
ATTRIB own = vertex.attrib[1];
ATTRIB coarse = vertex.attrib[2];
PARAM centre = program.local[0];
PARAM morph = program.local[2];
PARAM texel = program.local[3];
PARAM extra = program.local[4];
PARAM wire = program.local[5];
PARAM east = program.local[6];
PARAM up = program.local[7];
PARAM north = program.local[8];
PARAM mvp[4] = { state.matrix.mvp };
TEMP pos, parent, k, d;
DP3 pos.x, east, own;
DP3 pos.y, up, own;
DP3 pos.z, north, own;
ADD pos.xyz, pos, centre;
MOV pos.w, 1;
DP3 parent.x, east, coarse;
DP3 parent.y, up, coarse;
DP3 parent.z, north, coarse;
ADD parent.xyz, parent, centre;
DP3 d.x, pos, pos;
RSQ d.y, d.x;
MUL d.z, d.x, d.y;
# Vertex programs have no saturation either: the least blend is at least 0.
MAD k.x, d.z, morph.x, morph.y;
MAX k.x, k.x, morph.z;
MIN k.x, k.x, 1;
SUB parent.xyz, parent, pos;
MAD pos.xyz, k.x, parent, pos;
DP4 result.position.x, mvp[0], pos;
DP4 result.position.y, mvp[1], pos;
DP4 result.position.z, mvp[2], pos;
DP4 result.position.w, mvp[3], pos;
MOV result.color, wire;
MUL result.texcoord[0].x, d.x, extra.x;
MAD result.texcoord[1], grid.xyxy, texel.x, texel.y;
END
