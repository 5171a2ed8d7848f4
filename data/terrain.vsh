!!ARBvp1.0
# Terrain patch vertex: the grid position comes from the stream shared by all
# patches, the height from the patch's own stream.
# The drawing names the local slots in terrain/land_program.h:
#   local[0] kMapOriginSlot: patch origin in grid units (x, 0, z, 0)
#   local[1] kMapScaleSlot: (1 / mapSize, 8 / patchSize,
#            kFogAtFarPlane / far^2, 1)
# Outputs: texcoord[0] map coordinates, texcoord[1] detail coordinates at
#          two scales (xy, zw), texcoord[2] (height, fog exponent in base 2).
ATTRIB grid = vertex.attrib[0];
ATTRIB height = vertex.attrib[1];
PARAM origin = program.local[0];
PARAM scale = program.local[1];
PARAM mvp[4] = { state.matrix.mvp };
PARAM mv[4] = { state.matrix.modelview };
TEMP pos, eye, tile, turned;
ADD pos.x, origin.x, grid.x;
MOV pos.y, height.x;
ADD pos.z, origin.z, grid.y;
MOV pos.w, scale.w;
DP4 result.position.x, mvp[0], pos;
DP4 result.position.y, mvp[1], pos;
DP4 result.position.z, mvp[2], pos;
DP4 result.position.w, mvp[3], pos;
MUL result.texcoord[0], pos.xzzw, scale.x;
# Detail: one tile per patch, plus a finer layer turned by about 37 degrees
# so that the two tilings never line up into a visible grid.
# local[1].y is 8 / patchSize: the first layer spans one patch, the second
# about a quarter of one.
MUL tile, scale.y, { 0.125, 0.45, 0, 0 };
MUL result.texcoord[1].xy, pos.xzzw, tile.x;
MUL turned.xy, pos.x, { 0.8, -0.6, 0, 0 };
MAD turned.xy, pos.z, { 0.6, 0.8, 0, 0 }, turned;
MUL result.texcoord[1].zw, turned.xxxy, tile.y;
# Fog grows with the squared eye distance relative to the far plane;
# log2(e) (kLog2E) lets the fragment program use EX2.
DP4 eye.x, mv[0], pos;
DP4 eye.y, mv[1], pos;
DP4 eye.z, mv[2], pos;
DP3 eye.w, eye, eye;
MUL eye.w, eye.w, scale.z;
MUL result.texcoord[2].y, eye.w, 1.4426950;
MOV result.texcoord[2].x, pos.y;
# The wireframe is drawn without a fragment program, in the current colour.
MOV result.color, vertex.color;
END
