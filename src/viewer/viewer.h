// The viewer: one game replayed on the hub with the viewer's keys, mouse and captions. Owns the replay
// and the captions; the hub stays the scene's owner and the replay's engine.
#pragma once

#include "viewer/captions.h"
#include "viewer/replay.h"

class CChessScene;

class CViewer {
public:
    // The scene must be initialised; game and plan outlive the viewer.
    CViewer(CChessScene& scene, const PgnGame& game, const std::vector<PlyPlan>& plan);

    void Update(float fps);
    // The hub's frame, then the captions over it.
    void Render();
    void OnKey(unsigned char key);
    void OnSpecialKey(int key);
    void OnMouse(int button, int state, int x, int y);
    void OnMotion(int x, int y);

    CReplay replay;
    CCaptions captions;
    bool showCaptions = true;

private:
    void PrintPosition() const;

    CChessScene& scene;
    float turnSpeed;  // the camera's own yaw speed, restored when R turns it back on
    bool dragging = false;
    int dragX = 0;
    int dragY = 0;
};
