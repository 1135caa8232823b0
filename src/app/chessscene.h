// The scene hub: everything in the scene. Owns the camera, the models, the scene objects and the two
// piece lists; holds the GL names of the shader program and the shadow resources (created once, never
// deleted) and the open game plan. Its operations live where their work lies: app/ (this file's .cpp),
// render/ (shaders, setup, frame), chess/ (board setup, playback).
#pragma once

#include "app/squaremarks.h"
#include "math/camera.h"
#include "math/matrix4.h"
#include "math/vector3.h"

#include <cstdio>
#include <list>
#include <memory>
#include <vector>

class C3DModel;
class C3DObject;

// The fixed light, in world units: eye of the shadow map and position of light 0 (app/scenefacts.h).
extern const CVector3 lightPosition;

// Initial window size, and the size F2 returns to.
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;
// The shadow map is square and this many texels wide, whatever the window's size.
constexpr int kShadowMapSize = 2048;

class CChessScene {
public:
    CChessScene();
    ~CChessScene();
    CChessScene(const CChessScene&) = delete;
    CChessScene& operator=(const CChessScene&) = delete;

    // Game plan, board, GL defaults, shadow map and light matrices.
    // Returns 0, or 1 when the shadow framebuffer is not complete.
    int Init();
    int OpenGamePlan();
    int SetupBoard();
    int SetupShaders();
    int UseShader(unsigned int program);
    int StopShader();
    // One frame: the camera's turn, then AnimatePieces.
    int Update(float fps);
    // One frame without the camera's turn: glides, captures and the game plan's next move.
    int AnimatePieces(float fps);
    int Render();
    int DrawPieces(int flags);
    int Reshape(int width, int height);
    int UpdateCameraMatrices();
    int OnSpecialKey(int key, int x, int y);
    int OnKey(unsigned char key, int x, int y);
    // Starts one move as a game-plan line does: the visible piece on the start square glides to the
    // target square, where a visible piece (if any) is taken once the mover comes near.
    int StartMove(int RowIndexStart, char ColumCharStart, int RowIndexStop, char ColumCharStop);
    // The model of a piece named by its FEN letter ('P' white pawn, 'q' black queen); null for others.
    C3DModel* PieceModel(char fenLetter) const;
    // A new piece of that kind at the piece scale, owned by the hub and in no list until put there.
    C3DObject* AddPiece(char fenLetter);
    // True once the game plan is read to its end (or there is none) and no piece glides or shrinks:
    // from then on the frames change only by the camera's turn.
    bool IsPlaybackOver() const;

    unsigned int shaderProgram = 0;
    C3DObject* board = nullptr;
    C3DObject* skyBox = nullptr;
    std::unique_ptr<CCamera> camera;
    float fps = 0.0f;
    CMatrix4 lightProjection;
    CMatrix4 lightView;
    CMatrix4 cameraProjection;
    CMatrix4 cameraView;
    unsigned int shadowTexture = 0;
    unsigned int shadowFramebuffer = 0;
    int windowWidth = kWindowWidth;
    int windowHeight = kWindowHeight;
    std::list<C3DObject*> blackPieces;
    std::list<C3DObject*> whitePieces;
    bool fullScreen = false;
    FILE* gamePlan = nullptr;
    C3DObject* movingPiece = nullptr;
    C3DObject* capturedPiece = nullptr;
    // The frame-rate read-out is drawn (callers that show their own text may switch it off).
    bool showReadout = true;
    // Squares the frame tints under the pieces, drawn in this order; none unless a caller (the viewer)
    // sets some, so the plain replay draws none.
    std::vector<SquareMark> squareMarks;
    // Arrows the frame draws over those squares, under the pieces; none unless a caller sets some.
    std::vector<BoardArrow> boardArrows;

private:
    // The GL half of Init: defaults, shadow map, its framebuffer, light matrices. 0, or 1 if incomplete.
    int SetupRendering();
    // The two halves of a frame's playback (chess/playback.cpp): one read attempt, and the capture test.
    int ReadMove();
    int TestCapture();

    // Single owners of what SetupBoard creates; the lists and the pointers above only refer.
    std::vector<std::unique_ptr<C3DModel>> models;
    std::vector<std::unique_ptr<C3DObject>> objects;
    // Aspect of the last reshape with a non-zero height, so a minimised window keeps its projection.
    double aspect = static_cast<double>(kWindowWidth) / kWindowHeight;
    // The game plan's stream buffer, so the first read in a frame allocates nothing.
    char gamePlanBuffer[BUFSIZ] = {};
};
