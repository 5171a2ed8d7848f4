!!ARBvp1.0
# Water vertex: the plane's in world coordinates, the globe's sea relative
# to the eye.
#   local[0]: camera position (x, y, z, 1)
#   texcoord[0]: the ripples (s, t) and the surface's slope (r, q - 1): its
#                normal is (r, 1, q - 1) over its length, so the plane's
#                plain (s, t) gives its (0, 1, 0)
# Outputs: texcoord[0], texcoord[1] two ripple scales of the normal map,
#          texcoord[2] world position, texcoord[3] (fog exponent in base 2,
#          the slope).
ATTRIB pos = vertex.position;
ATTRIB uv = vertex.texcoord[0];
PARAM camera = program.local[0];
PARAM mvp[4] = { state.matrix.mvp };
PARAM depth = state.matrix.projection.row[2];
TEMP d, f, slope;
DP4 result.position.x, mvp[0], pos;
DP4 result.position.y, mvp[1], pos;
DP4 result.position.z, mvp[2], pos;
DP4 result.position.w, mvp[3], pos;
MUL result.texcoord[0], uv, 400;
MUL result.texcoord[1], uv.yxzw, { 170, -170, 0, 0 };
MOV result.texcoord[2], pos;
ADD slope, uv, { 0, 0, 0, -1 };
MOV result.texcoord[3].yz, slope.xzww;
# Same fog as the terrain: 10 * distance^2 / far^2, the far distance read
# back from the projection (far = -m[14] / (m[10] - 1)).
ADD f.x, depth.z, -1;
RCP f.x, f.x;
MUL f.x, f.x, depth.w;
MUL f.x, f.x, f.x;
RCP f.x, f.x;
SUB d, pos, camera;
DP3 d.w, d, d;
MUL d.w, d.w, f.x;
MUL result.texcoord[3].x, d.w, 14.426950;
END
