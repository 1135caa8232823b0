// The viewer's input: keys and mouse become replay, camera and caption actions; ESC and F2 stay the
// hub's. The window's callbacks (app/callbacks) hand their events here. Uses the hub's camera.
#include "viewer/viewer.h"

#include "app/chessscene.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>

namespace {

// Mouse orbit: degrees per pixel dragged; pitch limits that keep the board in view.
constexpr float kDegreesPerPixel = 0.4f;
constexpr float kMinPitch = 5.0f;
constexpr float kMaxPitch = 85.0f;
// The wheel's step and the distances it stays within (the sky box surrounds the farthest).
constexpr float kZoomStep = 1.1f;
constexpr float kMinDistance = 12.0f;
constexpr float kMaxDistance = 40.0f;
constexpr int kWheelUp = 3;
constexpr int kWheelDown = 4;

} // namespace

CViewer::CViewer(CChessScene& hub, const PgnGame& game, const std::vector<PlyPlan>& plan)
    : replay(hub, game, plan), captions(replay), scene(hub), turnSpeed(hub.camera->GetYawSpeed())
{
}

void CViewer::Update(float fps)
{
    replay.Update(fps);
}

void CViewer::Render()
{
    scene.Render();
    if (showCaptions)
        captions.Draw(scene.windowWidth, scene.windowHeight);
}

void CViewer::OnKey(unsigned char key)
{
    switch (key) {
    case ' ':
        replay.TogglePause();
        break;
    case '+':
    case '=':
        replay.Faster();
        break;
    case '-':
        replay.Slower();
        break;
    case 'r':
    case 'R':
        scene.camera->SetYawSpeed(scene.camera->GetYawSpeed() == 0.0f ? turnSpeed : 0.0f);
        break;
    case 'f':
    case 'F':
        scene.showReadout = !scene.showReadout;
        break;
    case 'h':
    case 'H':
        captions.showKeys = !captions.showKeys;
        break;
    case 'c':
    case 'C':
        PrintPosition();
        break;
    default:
        scene.OnKey(key, 0, 0);  // ESC
        break;
    }
}

void CViewer::OnSpecialKey(int key)
{
    switch (key) {
    case GLUT_KEY_RIGHT:
        replay.Next();
        break;
    case GLUT_KEY_LEFT:
        replay.Back();
        break;
    case GLUT_KEY_HOME:
        replay.Start();
        break;
    case GLUT_KEY_END:
        replay.End();
        break;
    case GLUT_KEY_F1:
        captions.showKeys = !captions.showKeys;
        break;
    default:
        scene.OnSpecialKey(key, 0, 0);  // F2
        break;
    }
}

void CViewer::OnMouse(int button, int state, int x, int y)
{
    if (button == GLUT_LEFT_BUTTON) {
        dragging = state == GLUT_DOWN;
        dragX = x;
        dragY = y;
    } else if (state == GLUT_DOWN && (button == kWheelUp || button == kWheelDown)) {
        const float distance = scene.camera->GetDistance() * (button == kWheelUp ? 1.0f / kZoomStep : kZoomStep);
        scene.camera->SetDistance(std::clamp(distance, kMinDistance, kMaxDistance));
    }
}

void CViewer::OnMotion(int x, int y)
{
    if (!dragging)
        return;
    CCamera& camera = *scene.camera;
    camera.SetYaw(camera.GetYaw() + (x - dragX) * kDegreesPerPixel);
    camera.SetPitch(std::clamp(camera.GetPitch() + (y - dragY) * kDegreesPerPixel, kMinPitch, kMaxPitch));
    dragX = x;
    dragY = y;
}

// The position the board shows or is heading for, as one FEN line (what "copy position" gives).
void CViewer::PrintPosition() const
{
    std::printf("%s\n", replay.Fen().c_str());
    std::fflush(stdout);
}
