// One placed, drawable instance of a model: the board, the sky box or a piece. Points at its model
// without owning it. Holds its square, position, scale and the glide and shrink animations.
#pragma once

#include "math/vector3.h"

class C3DModel;

// Draw flags.
enum {
    DRAW_TEXTURED = 1,    // bind each mesh's texture
    DRAW_WITH_BOARD = 2,  // read only by the hub's DrawPieces: draw the board first
    DRAW_MIRRORED = 4,    // reflect through the board plane y = 0
};

class C3DObject {
public:
    C3DObject();
    explicit C3DObject(C3DModel* model);

    int Reset();
    // Puts the object on the square's centre at once; the height is kept.
    int PlaceAt(int row, char column);
    int SetScale(float s)
    {
        scale = s;
        return 0;
    }
    // Takes the square at once and starts a glide there; Animate moves the object.
    int MoveTo(int row, char column);
    // True only for a visible object on that square (a shrinking one included).
    bool IsAt(int row, char column) const;
    // Starts shrinking the object away; a glide in progress is left as it is, but no longer advanced.
    int StartCapture();
    CVector3 GetPosition() const { return position; }
    // Advances one frame at the given (positive) frame rate. A shrinking object loses 0.5 scale per
    // second and vanishes once its scale is below 0; it returns 0. A gliding object covers 1 unit per
    // second and snaps onto its destination when nearer than 0.1 or nearer than one step; it returns 1
    // in every frame of the glide, the arrival frame included. Anything else returns 0.
    int Animate(float fps);
    // Draws every mesh of the model; flags are DRAW_*. An invisible object makes no GL call. Leaves the
    // client arrays enabled, the last buffer and texture bound and its specular material in force.
    int Draw(int flags) const;

    // Half a square's side in world units, deliberately single precision: the square centres are
    // defined with this value.
    static constexpr float kHalfSquare = 1.2375f;

    // Square centre in world units: rows along x, columns along z, the board spanning -9.9..9.9.
    // No range test: any row or letter maps along the same line.
    static int SquareToWorld(int row, char column, float& x, float& z);
    // Rows 1 to 8 and columns 'a' to 'h'.
    static bool IsOnBoard(int row, char column);

    void SetPosition(float x, float y, float z) { position = CVector3(x, y, z); }
    void SetDestination(float x, float y, float z);
    void SetVisible(bool v) { visible = v; }

    C3DModel* GetModel() const { return model; }
    // Draws another model from now on (a pawn that becomes another piece); never owned.
    void SetModel(C3DModel* m) { model = m; }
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
