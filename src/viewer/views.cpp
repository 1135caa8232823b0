// The set views' poses and the swing's easing. The scene's rows run along +x (rank 1 at -x) and its
// files along +z (file a at -z); at yaw 90 the eye stands on the -x side with +z to its right.
#include "viewer/views.h"

#include "math/camera.h"

#include <cmath>

namespace {

constexpr float kWhiteYaw = 90.0f;
constexpr float kBlackYaw = 270.0f;
// Seen at an angle: the frame's near corners inside a 4:3 window, the far kings below its top, and
// the near edge above the captions' panel.
constexpr float kSidePitch = 42.0f;
constexpr float kSideDistance = 31.0f;
constexpr float kSideLift = 3.5f;
// From above: the frame spans the window's height from the panel's top to just below the window's top.
// A pitch of 90 is safe: the camera turns by rotations, with no up vector to line up with the view.
constexpr float kTopPitch = 90.0f;
constexpr float kTopDistance = 35.0f;
constexpr float kTopLift = 2.8f;

constexpr float kPi = 3.14159265f;

// 0 to 1, slow at both ends.
float Ease(float t)
{
    return t * t * (3.0f - 2.0f * t);
}

float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

}  // namespace

CameraPose ViewPose(SetView view, SetView side)
{
    if (view == SetView::Top)
        return {side == SetView::Black ? kBlackYaw : kWhiteYaw, kTopPitch, kTopDistance, kTopLift};
    return {view == SetView::Black ? kBlackYaw : kWhiteYaw, kSidePitch, kSideDistance, kSideLift};
}

SetView SideFacing(float yaw)
{
    return std::cos((yaw - kWhiteYaw) * kPi / 180.0f) >= 0.0f ? SetView::White : SetView::Black;
}

bool ParseView(const std::string& text, SetView& view)
{
    if (text == "white")
        view = SetView::White;
    else if (text == "black")
        view = SetView::Black;
    else if (text == "top")
        view = SetView::Top;
    else
        return false;
    return true;
}

CameraPose PoseOf(const CCamera& camera)
{
    return {camera.GetYaw(), camera.GetPitch(), camera.GetDistance(), camera.GetLift()};
}

void ApplyPose(const CameraPose& pose, CCamera& camera)
{
    camera.SetYaw(pose.yaw);
    camera.SetPitch(pose.pitch);
    camera.SetDistance(pose.distance);
    camera.SetLift(pose.lift);
}

void CCameraSwing::Start(const CameraPose& start, const CameraPose& target)
{
    from = start;
    to = target;
    // The camera's yaw is never wrapped: the target is taken within half a turn of the start.
    to.yaw = start.yaw + std::remainder(target.yaw - start.yaw, 360.0f);
    elapsed = 0.0f;
    active = true;
}

CameraPose CCameraSwing::Advance(float fps)
{
    elapsed += 1.0f / fps;
    if (elapsed >= kSwingSeconds) {
        active = false;
        return to;
    }
    const float t = Ease(elapsed / kSwingSeconds);
    return {Mix(from.yaw, to.yaw, t), Mix(from.pitch, to.pitch, t), Mix(from.distance, to.distance, t),
            Mix(from.lift, to.lift, t)};
}
