// The viewer's set views and the camera's swing between poses: White's view (a1 at the bottom left),
// Black's view (h8 at the bottom left) and the view from straight above. Each frames the whole board in
// the window above the captions' panel (the bottom fifth), in 4:3 and 16:9 windows alike.
#pragma once

#include <string>

class CCamera;

enum class SetView { White, Black, Top };

// Where the camera stands and looks: everything of the camera but its turn.
struct CameraPose {
    float yaw = 0.0f;
    float pitch = 0.0f;
    float distance = 0.0f;
    float lift = 0.0f;
};

// The pose of a set view. From above, the `side` (White or Black) has its first rank at the bottom.
CameraPose ViewPose(SetView view, SetView side = SetView::White);
// White or Black: the side whose first rank is nearer the bottom of the picture at this yaw.
SetView SideFacing(float yaw);
// "white", "black" or "top", as --view spells them.
bool ParseView(const std::string& text, SetView& view);

CameraPose PoseOf(const CCamera& camera);
void ApplyPose(const CameraPose& pose, CCamera& camera);

// The camera's move from one pose to another in kSwingSeconds, eased in and out: yaw (the shorter way
// round), pitch, distance and lift together.
class CCameraSwing {
public:
    static constexpr float kSwingSeconds = 0.5f;

    void Start(const CameraPose& from, const CameraPose& to);
    void Stop() { active = false; }
    bool Active() const { return active; }
    // One frame at that (positive) frame rate: the pose to show now. The last frame shows the target
    // and ends the swing.
    CameraPose Advance(float fps);

private:
    CameraPose from;
    CameraPose to;
    float elapsed = 0.0f;
    bool active = false;
};
