// The orbit camera: the eye `distance` units from the origin, raised `pitch` degrees above the board,
// circling it as `yaw` grows by `yawSpeed` degrees per second. Angles are degrees; yaw is never wrapped.
#pragma once

class CCamera {
public:
    CCamera() = default;

    void SetPitch(float p) { pitch = p; }
    void SetYawSpeed(float s) { yawSpeed = s; }
    void SetDistance(float d) { distance = d; }
    void SetYaw(float a) { yaw = a; }

    float GetYaw() const { return yaw; }
    float GetPitch() const { return pitch; }
    float GetYawSpeed() const { return yawSpeed; }
    float GetDistance() const { return distance; }

    // Multiplies the current GL matrix by translate(0, 0, -distance) * rotX(pitch) * rotY(yaw).
    void Apply() const;
    // One frame's turn: yaw += yawSpeed / fps. Expects a positive fps.
    void Update(float fps);

private:
    float yaw = 0.0f;
    float pitch = 0.0f;
    float yawSpeed = 0.0f;
    float distance = 0.0f;
};
