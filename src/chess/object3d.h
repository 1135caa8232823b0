// One placed, drawable instance of a model: the board, the sky box or a piece. Points at its model
// without owning it. Holds its square, position, scale and the glide and shrink animations.
#pragma once

#include "math/vector3.h"

class C3DModel;

// Draw flags.
enum {
    DRAW_TEXTURED = 1,   // bind each mesh's texture
    DRAW_WITH_BOARD = 2, // read only by the hub's DrawPieces: draw the board first
    DRAW_MIRRORED = 4,   // reflect through the board plane y = 0
};

class C3DObject {
public:
    C3DObject();
    explicit C3DObject(C3DModel* model);

    int Reset();
    int PlaceAt(int row, char column);
    int SetScale(float s) { scale = s; return 0; }
    int MoveTo(int row, char column);
    bool IsAt(int row, char column) const;
    int StartCapture();
    CVector3 GetPosition() const { return position; }
    // Advances one frame. 1 while gliding (the arrival frame included), otherwise 0.
    int Animate(float fps);
    int Draw(int flags) const;

    // Square centre in world units: rows along x, columns along z, the board spanning -9.9..9.9.
    static int SquareToWorld(int row, char column, float& x, float& z);

    void SetPosition(float x, float y, float z) { position = CVector3(x, y, z); }
    void SetDestination(float x, float y, float z);
    void SetVisible(bool v) { visible = v; }

    C3DModel* GetModel() const { return model; }
    float GetScale() const { return scale; }
    int GetRow() const { return row; }
    char GetColumn() const { return column; }
    bool IsMoving() const { return moving; }
    bool IsVisible() const { return visible; }
    bool IsCapturing() const { return capturing; }

private:
    C3DModel* model = nullptr;
    CVector3 position;
    float scale = 1.0f;
    int row = 0;
    char column = 0;
    CVector3 destination;
    bool moving = false;
    bool visible = true;
    bool capturing = false;
};
