// The orbit camera: the eye `distance` units from the origin, raised `pitch` degrees above the board,
// circling it as `yaw` grows by `yawSpeed` degrees per second. Angles are degrees; yaw is never wrapped.
// `lift` moves the whole picture up by that many units at the origin's depth (0 keeps the origin at the
// window's centre), so a panel over the window's bottom can leave the board in view.
#pragma once

class CCamera {
public:
    CCamera() = default;

    void SetPitch(float p) { pitch = p; }
    void SetYawSpeed(float s) { yawSpeed = s; }
    void SetDistance(float d) { distance = d; }
    void SetYaw(float a) { yaw = a; }
    void SetLift(float l) { lift = l; }

    float GetYaw() const { return yaw; }
    float GetPitch() const { return pitch; }
    float GetYawSpeed() const { return yawSpeed; }
    float GetDistance() const { return distance; }
    float GetLift() const { return lift; }

    // Multiplies the current GL matrix by translate(0, lift, -distance) * rotX(pitch) * rotY(yaw).
    void Apply() const;
    // One frame's turn: yaw += yawSpeed / fps. Expects a positive fps.
    void Update(float fps);

private:
    float yaw = 0.0f;
    float pitch = 0.0f;
    float yawSpeed = 0.0f;
    float distance = 0.0f;
    float lift = 0.0f;
};
