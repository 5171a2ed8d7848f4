!!ARBvp1.0
# Particle quad facing the camera. Each corner arrives with its offset
# (-0.5 or 0.5 on both axes) as the vertex position, the particle centre as
# the normal, the sizes as texture coordinate 0 and the colour as the
# primary colour. The centre goes to eye space, where the corner is pushed
# out in the view plane, so the quad is a square of side "size" in world
# units that always faces the viewer.
ATTRIB corner = vertex.position;
ATTRIB centre = vertex.normal;
ATTRIB sizes = vertex.texcoord[0];
PARAM modelView[4] = { state.matrix.modelview };
PARAM projection[4] = { state.matrix.projection };
PARAM texelOrigin = { 0.5, 0.5, 0.0, 0.0 };
TEMP eye;

DP4 eye.x, modelView[0], centre;
DP4 eye.y, modelView[1], centre;
DP4 eye.z, modelView[2], centre;
DP4 eye.w, modelView[3], centre;
MAD eye.xy, corner, sizes.x, eye;

DP4 result.position.x, projection[0], eye;
DP4 result.position.y, projection[1], eye;
DP4 result.position.z, projection[2], eye;
DP4 result.position.w, projection[3], eye;

ADD result.texcoord[0], corner, texelOrigin;
MOV result.color, vertex.color;
END
