// The viewer's input: keys and mouse become replay, camera and caption actions; ESC and F2 stay the
// hub's. The window's callbacks (app/callbacks) hand their events here. Uses the hub's camera: still in
// a set view unless R turns it, swung to another set view by W, B and T.
#include "viewer/viewer.h"

#include "app/chessscene.h"
#include "pgn/planwriter.h"
#include "viewer/overlay.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

// Mouse orbit: degrees per pixel dragged; pitch limits that keep the board in view (the view from
// above stands beyond the upper one until the mouse tilts it).
constexpr float kDegreesPerPixel = 0.4f;
constexpr float kMinPitch = 5.0f;
constexpr float kMaxPitch = 85.0f;
// The wheel's step and the distances it stays within (the sky box surrounds the farthest).
constexpr float kZoomStep = 1.1f;
constexpr float kMinDistance = 12.0f;
constexpr float kMaxDistance = 40.0f;
constexpr int kWheelUp = 3;
constexpr int kWheelDown = 4;

}  // namespace

CViewer::CViewer(CChessScene& hub, PgnGame game, std::vector<PlyPlan> mainLinePlan, const ViewerSettings& settings)
    : fileGame(std::move(game)), line(fileGame), plan(std::move(mainLinePlan)), replay(hub, line, plan),
      captions(replay, font), marks(hub, replay), scene(hub), turnSpeed(hub.camera->GetYawSpeed())
{
    ApplyPose(ViewPose(settings.view), *scene.camera);
    scene.camera->SetYawSpeed(settings.turn ? turnSpeed : 0.0f);
    replay.SetSpeed(settings.speed);
}

bool CViewer::ShowLine(const PgnLinePath& path, size_t ply)
{
    PgnGame followed;
    std::vector<PlyPlan> followedPlan;
    std::string error;
    if (!fileGame.FollowLine(path, followed) || !PlanGame(followed, followedPlan, error))
        return false;
    linePath = path;
    line = std::move(followed);
    plan = std::move(followedPlan);
    LineChanged(ply);
    return true;
}

void CViewer::OpenGame(PgnGame game, std::vector<PlyPlan> mainLinePlan)
{
    fileGame = std::move(game);
    linePath.clear();
    line = fileGame;
    plan = std::move(mainLinePlan);
    LineChanged(0);
}

void CViewer::LineChanged(size_t ply)
{
    replay.GoTo(ply);
    marks.Rebuild();
    captions.Refresh();
}

void CViewer::Update(float fps)
{
    if (swing.Active())
        ApplyPose(swing.Advance(fps), *scene.camera);
    replay.Update(fps);
}

void CViewer::Render()
{
    marks.Apply();
    scene.Render();
    if (!showCaptions)
        return;
    const COverlayPass pass(scene.windowWidth, scene.windowHeight);
    captions.DrawInPass(scene.windowWidth, scene.windowHeight);
}

void CViewer::OnKey(unsigned char key)
{
    switch (key) {
    case ' ': replay.TogglePause(); break;
    case '+':
    case '=': replay.Faster(); break;
    case '-': replay.Slower(); break;
    case 'r':
    case 'R': scene.camera->SetYawSpeed(scene.camera->GetYawSpeed() == 0.0f ? turnSpeed : 0.0f); break;
    case 'f':
    case 'F': scene.showReadout = !scene.showReadout; break;
    case 'h':
    case 'H': captions.showKeys = !captions.showKeys; break;
    case 'c':
    case 'C': PrintPosition(); break;
    case 'w':
    case 'W': ShowView(SetView::White); break;
    case 'b':
    case 'B': ShowView(SetView::Black); break;
    case 't':
    case 'T': ShowView(SetView::Top); break;
    case 'm':
    case 'M': marks.Toggle(); break;
    default:
        scene.OnKey(key, 0, 0);  // ESC
        break;
    }
}

void CViewer::OnSpecialKey(int key)
{
    switch (key) {
    case GLUT_KEY_RIGHT: replay.Next(); break;
    case GLUT_KEY_LEFT: replay.Back(); break;
    case GLUT_KEY_HOME: replay.Start(); break;
    case GLUT_KEY_END: replay.End(); break;
    case GLUT_KEY_F1: captions.showKeys = !captions.showKeys; break;
    default:
        scene.OnSpecialKey(key, 0, 0);  // F2
        break;
    }
}

void CViewer::OnMouse(int button, int state, int x, int y)
{
    // The mouse takes the camera over from a swing.
    if (state == GLUT_DOWN)
        swing.Stop();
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
    const float pitch = camera.GetPitch();
    camera.SetPitch(std::clamp(pitch + (y - dragY) * kDegreesPerPixel, kMinPitch, std::max(kMaxPitch, pitch)));
    dragX = x;
    dragY = y;
}

void CViewer::ShowView(SetView view)
{
    CCamera& camera = *scene.camera;
    camera.SetYawSpeed(0.0f);
    swing.Start(PoseOf(camera), ViewPose(view, SideFacing(camera.GetYaw())));
}

// The position the board shows or is heading for, as one FEN line (what "copy position" gives).
void CViewer::PrintPosition() const
{
    std::printf("%s\n", replay.Fen().c_str());
    std::fflush(stdout);
}
