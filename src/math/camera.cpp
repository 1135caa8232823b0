/*
 * Applies the orbit camera to the current GL matrix and turns it by one frame's yaw.
 */
#include "math/camera.h"

#include <GL/gl.h>

void CCamera::Apply() const
{
    glTranslatef(0.0f, lift, -distance);
    glRotatef(pitch, 1.0f, 0.0f, 0.0f);
    glRotatef(yaw, 0.0f, 1.0f, 0.0f);
}

void CCamera::Update(float fps)
{
    yaw = yawSpeed / fps + yaw;
}
