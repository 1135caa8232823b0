// The viewer: one game replayed on the hub with the viewer's keys, mouse and captions. Owns the replay,
// the captions and the camera's set views; the hub stays the scene's owner and the replay's engine.
#pragma once

#include "viewer/captions.h"
#include "viewer/movemarks.h"
#include "viewer/replay.h"
#include "viewer/views.h"

class CChessScene;

// How the viewer starts: --view, --turn and --speed.
struct ViewerSettings {
    SetView view = SetView::White;
    bool turn = false;   // the camera's turn on from the start
    float speed = 1.0f;  // one of the replay's speeds
};

class CViewer {
public:
    // The scene must be initialised; game and plan outlive the viewer. The camera stands still in the
    // settings' view unless they ask for the turn.
    CViewer(CChessScene& hub, const PgnGame& game, const std::vector<PlyPlan>& plan,
            const ViewerSettings& settings = {});

    // The camera's swing to a set view, if one is under way, then the replay's frame.
    void Update(float fps);
    // The hub's frame, then the captions over it.
    void Render();
    void OnKey(unsigned char key);
    void OnSpecialKey(int key);
    void OnMouse(int button, int state, int x, int y);
    void OnMotion(int x, int y);
    // Stops the turn and swings the camera to the view; from above, the side nearer the bottom now
    // stays at the bottom.
    void ShowView(SetView view);

    CReplay replay;
    CCaptions captions;
    CMoveMarks marks;  // the last move and a king in check or mated, tinted on the board; M toggles
    bool showCaptions = true;

private:
    void PrintPosition() const;

    CChessScene& scene;
    float turnSpeed;  // the camera's own yaw speed, restored when R turns it back on
    CCameraSwing swing;
    bool dragging = false;
    int dragX = 0;
    int dragY = 0;
};
