// The 2D pass. In: any state a frame leaves. Out: the same state (attributes and matrices pushed and
// popped).
#include "viewer/overlay.h"

#include <GL/glew.h>

COverlayPass::COverlayPass(int width, int height)
{
    // The pushed bits cover every enable, the colour, the blend function, lighting and viewport
    // changed below, so the destructor's single glPopAttrib gives them all back.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT | GL_LIGHTING_BIT | GL_VIEWPORT_BIT);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Top and bottom are swapped so y grows downward from the window's top edge; the near and far
    // planes contain the z of 0 that glRecti draws at.
    glOrtho(0.0, width, height, 0.0, -1.0, 1.0);  // y down, in pixels
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// The matrix mode is not among the pushed attributes, so the pass always ends in modelview mode.
COverlayPass::~COverlayPass()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

void DrawShadedPanel(int left, int top, int right, int bottom, float alpha)
{
    // With the pass's blend function, alpha 0.6 keeps 40% of the frame showing through the black.
    DrawRectangle(left, top, right, bottom, 0.0f, 0.0f, 0.0f, alpha);
}

void DrawRectangle(int left, int top, int right, int bottom, float red, float green, float blue, float alpha)
{
    glColor4f(red, green, blue, alpha);
    glRecti(left, top, right, bottom);
}
