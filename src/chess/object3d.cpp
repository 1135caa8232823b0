// Placeholder until the scene object lands.
#include "chess/object3d.h"

C3DObject::C3DObject() { Reset(); }
C3DObject::C3DObject(C3DModel* m) : model(m) { Reset(); }

int C3DObject::Reset()
{
    position = CVector3(0, 0, 0);
    scale = 1.0f;
    row = 0;
    column = 0;
    moving = false;
    visible = true;
    capturing = false;
    return 0;
}

int C3DObject::PlaceAt(int r, char c) { row = r; column = c; return 0; }
int C3DObject::MoveTo(int r, char c) { row = r; column = c; return 0; }
bool C3DObject::IsAt(int r, char c) const { return visible && row == r && column == c; }
int C3DObject::StartCapture() { capturing = true; return 0; }
int C3DObject::Animate(float) { return 0; }
int C3DObject::Draw(int) const { return 0; }
int C3DObject::SquareToWorld(int, char, float& x, float& z) { x = z = 0; return 0; }
void C3DObject::SetDestination(float x, float y, float z) { destination = CVector3(x, y, z); moving = true; }
