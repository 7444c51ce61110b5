#pragma once

#include "Runtime/Geometry/Plane.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"

// The device matrices for drawing outside the render loops, and projecting between world and screen.

class GfxDevice;

// Helpers around the device's fixed matrices for drawing outside the render loops (blits,
// full-screen passes, immediate-mode drawing), and the camera's projection between world and
// screen. Main thread (they talk to the device).

// Whole pixels: the corners round halves upward (negative values toward minus infinity), the right
// and top edges round the same way but a negative edge becomes 0; width and height are the
// differences of the rounded edges. Values beyond the 32-bit range saturate, NaN counts as 0.
RectInt RoundRectToPixels(const Rectf& rect);

// Orthographic projection over the rect: left x, right x + width, bottom y, top y + height, near -1,
// far 100.
void SetOrthoFromRect(const Rectf& rect, Matrix4x4f& out);

// The device projection becomes SetOrthoFromRect(rect); with resetView the view matrix becomes the
// identity. No device here asks for a half-texel offset, so flip only matters to those that would.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool resetView, bool flip);

// The device projection becomes the 0..1 square (left 0, right 1, bottom 0, top 1) with the given
// planes and the view the identity. noOffset is for devices with a half-texel offset (none here).
void LoadOrthoMatrix(bool noOffset, GfxDevice& device, float nearPlane, float farPlane);

// The device viewport becomes the rect rounded to pixels.
void SetViewportRounded(GfxDevice& device, const Rectf& rect);

// Called before a region of a render target is read or changed; does nothing on these devices.
void GfxDeviceEmptySurfaceHook(GfxDevice& device, const RectInt& rect);

// The six planes (left, right, bottom, top, near, far) of a view-projection matrix, normalised so
// that each normal has unit length; the normals point inside. A plane whose normal has zero length
// stays as it is.
void ExtractFrustumPlanes(const Matrix4x4f& viewProjection, Plane outPlanes[6]);

// The device's frustum planes become those of its projection (as sent) times its view matrix.
void UpdateDeviceFrustumPlanes(GfxDevice& device);

// The device's world, view and projection matrices, saved and put back (projection, view, world,
// then the frustum planes).
struct DeviceTransformState
{
    GfxDevice* device = nullptr;
    Matrix4x4f world;
    Matrix4x4f view;
    Matrix4x4f projection;

    static void Save(DeviceTransformState& state, GfxDevice& device);
    static void Restore(const DeviceTransformState& state);
};

// The device matrices saved for the scope and put back on every way out of it.
class SavedDeviceMatrices
{
public:
    explicit SavedDeviceMatrices(GfxDevice& device) { DeviceTransformState::Save(m_State, device); }
    ~SavedDeviceMatrices() { DeviceTransformState::Restore(m_State); }
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

private:
    DeviceTransformState m_State;
};

// The lighter form: view and projection only.
struct DeviceViewProjState
{
    GfxDevice* device = nullptr;
    Matrix4x4f view;
    Matrix4x4f projection;

    static void Save(DeviceViewProjState& state, GfxDevice& device);
    static void Restore(const DeviceViewProjState& state);
};

// World point to screen through worldToClip into viewport; z the distance in front of the camera
// along its view axis. False and (0, 0, 0) when the point lies in the camera's plane.
bool ProjectWorldToScreen(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                          const RectInt& viewport, Vector3f& out);

// Screen point (z the view distance) to world; false and (0, 0, 0) when the unprojection fails.
bool UnprojectScreenToWorld(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                            const RectInt& viewport, Vector3f& out);
