#pragma once
// Camera: a perspective camera looking along its object's +z with +y up and
// +x to the right of the screen (a left-handed frame). The renderer sets its
// aspect and pixel rectangle each frame (the letterboxed 9:16 view).
//
// Coordinates, as phone engines use them:
//   viewport  (0,0) bottom-left .. (1,1) top-right, z = distance along the view
//   screen    pixels of the window, (0,0) bottom-left, z = distance
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"

namespace eng {

struct Ray {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    Vec3 GetPoint(float d) const { return origin + direction * d; }
};

struct PixelRect {
    float x = 0, y = 0, width = 1080, height = 1920;
};

enum class CameraClear { Skybox, SolidColor };

class Camera : public Component {
public:
    ~Camera() override;

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClear clearFlags = CameraClear::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    // Among enabled cameras tagged "MainCamera" (or, when none is, all enabled
    // cameras) the one with the highest depth is the main camera.
    float depth = 0;

    float aspect = 9.0f / 16.0f;
    PixelRect pixelRect;

    Mat4 viewMatrix() const;        // world -> camera (x right, y up, z forward)
    Mat4 projectionMatrix() const;  // camera -> clip (GL depth range -1..1)
    Mat4 viewProjectionMatrix() const { return projectionMatrix() * viewMatrix(); }

    Vec3 WorldToViewportPoint(const Vec3& world) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Ray ViewportPointToRay(const Vec2& viewport) const;
    Ray ScreenPointToRay(const Vec2& screen) const;
    Ray ScreenToWorldRay(const Vec2& screen) const { return ScreenPointToRay(screen); }

    // The main camera, or null.
    static Camera* Main();
    static const std::vector<Camera*>& All();

    void OnEnable() override;
    void OnDisable() override;

private:
    size_t registrySlot_ = SIZE_MAX;
};

}  // namespace eng
