/*
 * Points OpenGL's client arrays at an interleaved ArrayVertex array, using the struct's size as
 * each stride, and turns the client states on and off.
 */
#include "resources/vertex_arrays.h"

void EnableVertexArrays(const ArrayVertex* vertices) {
    glVertexPointer(2, GL_FLOAT, sizeof(ArrayVertex), &vertices->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(ArrayVertex), &vertices->s);
    glColorPointer(4, GL_FLOAT, sizeof(ArrayVertex), vertices->color);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
}

void DisableVertexArrays() {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}
