// The scene object: square-to-world mapping, placing, the glide and shrink animations and drawing one
// instance of a model. Uses the model's draw list and vertex buffers; owns none of them.
#include "chess/object3d.h"

#include "model/modelloader.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace {

constexpr double kBoardSize = 19.8;
constexpr double kBoardHalf = 9.9;

constexpr float kGlideSpeed = 1.0f;  // world units per second
constexpr float kSnapDistance = 0.1f;
constexpr double kShrinkSpeed = 0.5;  // scale units per second

// Interleaved vertex of the model loader: position, normal, three texture coordinates.
constexpr GLsizei kVertexStride = 36;
constexpr std::uintptr_t kNormalOffset = 12;
constexpr std::uintptr_t kTexCoordOffset = 24;

const GLfloat kSpecular[4] = {1.0f, 1.0f, 1.0f, 4.0f};
const GLfloat kShininess = static_cast<GLfloat>(1 << 5);

const void* BufferOffset(std::uintptr_t bytes)
{
    return reinterpret_cast<const void*>(bytes);
}

// The index is a double so that any row the game plan's "%i" can yield, INT_MIN included, maps along the
// same line instead of overflowing; for every other value it is the same number.
float SquareCoordinate(double index)
{
    return static_cast<float>(index * kBoardSize / 8 - kBoardHalf + C3DObject::kHalfSquare);
}

}  // namespace

C3DObject::C3DObject()
{
    Reset();
}

C3DObject::C3DObject(C3DModel* m) : model(m)
{
    Reset();
}

int C3DObject::Reset()
{
    position = CVector3(0.0f, 0.0f, 0.0f);
    scale = 1.0f;
    row = 0;
    column = 0;
    moving = false;
    visible = true;
    capturing = false;
    return 0;
}

int C3DObject::SquareToWorld(int row, char column, float& x, float& z)
{
    x = SquareCoordinate(static_cast<double>(row) - 1);
    z = SquareCoordinate(static_cast<signed char>(column) - 'a');
    return 0;
}

bool C3DObject::IsOnBoard(int row, char column)
{
    return row >= 1 && row <= 8 && column >= 'a' && column <= 'h';
}

int C3DObject::PlaceAt(int r, char c)
{
    row = r;
    column = c;
    SquareToWorld(row, column, position.x, position.z);
    return 0;
}

int C3DObject::MoveTo(int r, char c)
{
    // The square changes now, so the playback finds the piece on its target while it still glides.
    row = r;
    column = c;
    SquareToWorld(row, column, destination.x, destination.z);
    destination.y = position.y;
    moving = true;
    return 0;
}

bool C3DObject::IsAt(int r, char c) const
{
    return visible && row == r && column == c;
}

int C3DObject::StartCapture()
{
    capturing = true;
    return 0;
}

void C3DObject::SetDestination(float x, float y, float z)
{
    destination = CVector3(x, y, z);
    moving = true;
}

int C3DObject::Animate(float fps)
{
    if (capturing) {
        scale = static_cast<float>(scale - kShrinkSpeed / fps);
        if (scale < 0.0f) {
            visible = false;
            capturing = false;
        }
        return 0;
    }
    if (!moving || !visible)
        return 0;

    const CVector3 toGo = destination - position;
    const float remaining = Length(toGo);
    // A step longer than what is left (below 10 frames per second) would carry the object past its
    // destination and, at 5 or fewer, swing it around there for ever: it arrives instead.
    const float step = kGlideSpeed / fps;
    if (remaining < kSnapDistance || step > remaining) {
        moving = false;
        position = destination;
        return 1;
    }
    position = position + (Normalize(toGo) * kGlideSpeed) / fps;
    return 1;
}

int C3DObject::Draw(int flags) const
{
    if (!visible)
        return 0;

    glPushMatrix();
    if (flags & DRAW_MIRRORED)
        glScalef(1.0f, -1.0f, 1.0f);
    glTranslatef(position.x, position.y, position.z);
    // Turns the model's +z (its up) into the scene's +y; GL normalises the axis.
    glRotatef(-90.0f, 0.1f, 0.0f, 0.0f);
    glScalef(scale, scale, scale);
    // Left in force for whatever is drawn next.
    glMaterialfv(GL_FRONT, GL_SPECULAR, kSpecular);
    glMaterialf(GL_FRONT, GL_SHININESS, kShininess);

    // Triples of (texture name, vertex buffer name, face count); no state is cached between meshes.
    const std::vector<int>& drawList = *model->GetDrawList();
    for (auto listiterator = drawList.begin(); listiterator + 2 < drawList.end(); listiterator += 3) {
        const GLuint textureName = static_cast<GLuint>(listiterator[0]);
        const GLuint bufferName = static_cast<GLuint>(listiterator[1]);
        const GLsizei faceCount = listiterator[2];
        if (flags & DRAW_TEXTURED)
            glBindTexture(GL_TEXTURE_2D, textureName);
        glBindBuffer(GL_ARRAY_BUFFER, bufferName);
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glVertexPointer(3, GL_FLOAT, kVertexStride, BufferOffset(0));
        glNormalPointer(GL_FLOAT, kVertexStride, BufferOffset(kNormalOffset));
        glTexCoordPointer(3, GL_FLOAT, kVertexStride, BufferOffset(kTexCoordOffset));
        glDrawArrays(GL_TRIANGLES, 0, faceCount * 3);
    }
    glPopMatrix();
    return 0;
}
