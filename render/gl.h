// OpenGL 3.3 core entry points. Linked straight from the GL dispatch library
// (glvnd), which resolves them for whichever context is current, GLX or EGL.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
