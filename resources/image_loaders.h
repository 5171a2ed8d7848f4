// Readers that turn an open image file into a texture (0 on failure).
#pragma once
#include <GL/glew.h>
#include <cstdio>

GLuint LoadTGA(FILE* file);
GLuint LoadDDS(FILE* file);
