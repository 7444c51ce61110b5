#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace
{
// The render-texture format of depth textures, which the deferred paths need.
constexpr int kDepthRenderTextureFormat = 1;

// The stored forms of the camera's compound settings.
struct StoredColor
{
    static const char* GetTypeString() { return "ColorRGBA"; }
    static constexpr size_t kMinimumStoredSize = 16;
    ColorRGBAf* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value->r, "r");
        transfer.Transfer(value->g, "g");
        transfer.Transfer(value->b, "b");
        transfer.Transfer(value->a, "a");
    }
};

struct StoredRect
{
    static const char* GetTypeString() { return "Rectf"; }
    static constexpr size_t kMinimumStoredSize = 16;
    Rectf* value;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(value->x, "x");
        transfer.Transfer(value->y, "y");
        transfer.Transfer(value->width, "width");
        transfer.Transfer(value->height, "height");
    }
};

struct StoredBitField
{
    static const char* GetTypeString() { return "BitField"; }
    static constexpr size_t kMinimumStoredSize = 4;
    uint32_t* bits;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(*bits, "m_Bits");
    }
};

// The target texture is stored under the render texture's class name; the engine's render
// textures are not objects yet, so the reference never resolves.
struct RenderTextureClassName
{
    static const char* GetClassStringStatic() { return "RenderTexture"; }
};

// Perspective and orthographic projections as the camera builds them.
Matrix4x4f Projection(bool orthographic, float size, float fieldOfView, float aspect, float nearPlane, float farPlane)
{
    Matrix4x4f m;
    if (orthographic)
        m.SetOrtho(-size * aspect, size * aspect, -size, size, nearPlane, farPlane);
    else
        m.SetPerspective(fieldOfView, aspect, nearPlane, farPlane);
    return m;
}

// Rounds a rectangle to whole pixels: the corners are rounded to nearest, a right or top edge
// left of zero becomes 0.
RectInt RoundRectToPixels(const Rectf& r)
{
    const auto roundCorner = [](float v) {
        return v >= 0.0f ? int32_t(std::floor(v + 0.5f)) : int32_t(v - 0.9999999f);
    };
    const auto roundEdge = [](float v) {
        const float edge = v + 0.5f;
        return edge <= 0.0f ? int32_t(0) : int32_t(edge);
    };
    const int32_t x0 = roundCorner(r.x);
    const int32_t y0 = roundCorner(r.y);
    const int32_t x1 = roundEdge(r.x + r.width);
    const int32_t y1 = roundEdge(r.y + r.height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// The distance of a point in front of the camera along its view axis.
float ViewDistance(const Vector3f& point, const Matrix4x4f& cameraToWorld)
{
    return -Dot(point - cameraToWorld.GetPosition(), cameraToWorld.GetAxisZ());
}

bool ProjectWorldToScreen(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                          const RectInt& viewport, Vector3f& out)
{
    const float* m = worldToClip.GetPtr();
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (std::fabs(w) <= 1e-7f)
    {
        out = Vector3f{0.0f, 0.0f, 0.0f};
        return false;
    }
    const float clipX = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
    const float clipY = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
    out.x = float(viewport.x) + (clipX / w + 1.0f) * float(viewport.width) * 0.5f;
    out.y = float(viewport.y) + (clipY / w + 1.0f) * float(viewport.height) * 0.5f;
    out.z = ViewDistance(p, cameraToWorld);
    return true;
}

bool UnprojectScreenToWorld(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                            const RectInt& viewport, Vector3f& out)
{
    out = Vector3f{0.0f, 0.0f, 0.0f};
    const float x = (screen.x - float(viewport.x)) * 2.0f / float(viewport.width) - 1.0f;
    const float y = (screen.y - float(viewport.y)) * 2.0f / float(viewport.height) - 1.0f;
    const float z = 0.95f;
    const float* m = clipToWorld.GetPtr();
    const float w = m[3] * x + m[7] * y + m[11] * z + m[15];
    if (std::fabs(w) <= 1e-7f)
        return false;
    const Vector3f point{(m[0] * x + m[4] * y + m[8] * z + m[12]) / w, (m[1] * x + m[5] * y + m[9] * z + m[13]) / w,
                         (m[2] * x + m[6] * y + m[10] * z + m[14]) / w};
    const float distance = ViewDistance(point, cameraToWorld);
    if (std::fabs(distance) < 1e-6f)
        return false;
    const Vector3f position = cameraToWorld.GetPosition();
    const bool perspective = m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f;
    if (perspective)
        out = position + (point - position) * (screen.z / distance);
    else
        out = point + Normalize(cameraToWorld.GetAxisZ()) * (distance - screen.z);
    return true;
}
} // namespace

Camera::Camera(MemoryLabel label) : Behaviour(label)
{
    m_WorldToCameraMatrix.SetIdentity();
    m_ProjectionMatrix.SetIdentity();
    m_WorldToClipMatrix.SetIdentity();
    m_NonObliqueProjectionMatrix.SetIdentity();
}

void Camera::ResetToDefaults()
{
    m_FieldOfView = 60.0f;
    m_TargetDisplay = 0;
    m_TargetEye = 3;
    m_ClearFlags = kClearSkybox;
    m_BackGroundColor = ColorRGBAf{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 5.0f / 255.0f};
    m_NormalizedViewPortRect = Rectf{0.0f, 0.0f, 1.0f, 1.0f};
    m_Depth = 0.0f;
    m_OrthographicSize = 5.0f;
    m_NearClipPlane = 0.3f;
    m_FarClipPlane = 1000.0f;
    m_RenderingPath = kRenderPathUsePlayerSettings;
    m_Aspect = 1.0f;
    m_Orthographic = false;
    m_HDR = false;
    MarkProjectionDirty();
}

void Camera::CheckConsistency()
{
    Super::CheckConsistency();
    m_RenderingPath = std::clamp<int32_t>(m_RenderingPath, kRenderPathUsePlayerSettings, kRenderPathDeferred);
    if (!m_Orthographic && m_NearClipPlane < 0.01f)
        m_NearClipPlane = 0.01f;
    if (m_FarClipPlane < m_NearClipPlane + 0.01f)
        m_FarClipPlane = m_NearClipPlane + 0.01f;
}

void Camera::InitializeAfterLoad(int awakeMode)
{
    Super::InitializeAfterLoad(awakeMode);
    m_ProjectionDirty = 1;
    m_WorldToClipDirty = 1;
    m_NonObliqueDirty = 1;
    UpdateImplicitAspect();
}

void Camera::RegisterWithManager()
{
    UpdateImplicitAspect();
    m_LastPosition = GetPosition();
    m_Velocity = Vector3f{0.0f, 0.0f, 0.0f};
}

void Camera::UnregisterFromManager()
{
}

void Camera::MarkProjectionDirty()
{
    m_ProjectionDirty = 1;
    m_WorldToClipDirty = 1;
}

// --- Matrices ---

const Matrix4x4f& Camera::GetWorldToCameraMatrix() const
{
    // Rebuilt on every read while implicit: it follows the transform without a change message.
    if (m_ImplicitWorldToCamera)
    {
        Vector3f position{0.0f, 0.0f, 0.0f};
        Quaternionf rotation = Quaternionf::identity();
        if (GetGameObjectPtr() != nullptr)
            GetGameObject().GetTransform().GetPositionAndRotation(position, rotation);
        Matrix4x4f inverse;
        inverse.SetTRInverse(position, rotation);
        Matrix4x4f flip;
        flip.SetScale(Vector3f{1.0f, 1.0f, -1.0f});
        MultiplyMatrices4x4(flip, inverse, m_WorldToCameraMatrix);
    }
    return m_WorldToCameraMatrix;
}

const Matrix4x4f& Camera::GetProjectionMatrix() const
{
    if (m_ProjectionDirty && m_ImplicitProjection)
    {
        m_ProjectionMatrix = Projection(m_Orthographic, m_OrthographicSize, GetFieldOfView(), GetAspect(),
                                        m_NearClipPlane, m_FarClipPlane);
        m_ProjectionDirty = 0;
    }
    return m_ProjectionMatrix;
}

const Matrix4x4f& Camera::GetWorldToClipMatrix() const
{
    if (m_WorldToClipDirty || m_ImplicitWorldToCamera)
    {
        MultiplyMatrices4x4(GetProjectionMatrix(), GetWorldToCameraMatrix(), m_WorldToClipMatrix);
        m_WorldToClipDirty = 0;
    }
    return m_WorldToClipMatrix;
}

Matrix4x4f Camera::GetCameraToWorldMatrix() const
{
    Matrix4x4f inverse;
    Matrix4x4f::Invert(GetWorldToCameraMatrix(), inverse);
    return inverse;
}

Vector3f Camera::GetPosition() const
{
    if (GetGameObjectPtr() == nullptr)
        return Vector3f{0.0f, 0.0f, 0.0f};
    return GetGameObject().GetTransform().GetPosition();
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4f& matrix)
{
    m_WorldToCameraMatrix = matrix;
    m_ImplicitWorldToCamera = 0;
    m_WorldToClipDirty = 1;
}

void Camera::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionMatrix = matrix;
    m_ImplicitProjection = 0;
    m_WorldToClipDirty = 1;
    if (matrix[2] == 0.0f && matrix[6] == 0.0f)
    {
        m_ImplicitNonObliqueProjection = 0;
        m_NonObliqueProjectionMatrix = matrix;
    }
}

void Camera::ResetProjectionMatrix()
{
    m_ImplicitProjection = 1;
    m_ImplicitNonObliqueProjection = 1;
    m_ProjectionDirty = 1;
    m_WorldToClipDirty = 1;
    m_NonObliqueDirty = 1;
}

void Camera::CalculateProjection(Matrix4x4f& out, float nearPlane, float farPlane) const
{
    out = Projection(m_Orthographic, m_OrthographicSize, GetFieldOfView(), GetAspect(), nearPlane, farPlane);
}

// --- Settings ---

void Camera::SetFieldOfView(float degrees)
{
    m_FieldOfView = degrees;
    m_FieldOfViewFromDisplay = 0;
    MarkProjectionDirty();
}

void Camera::SetNearClipPlane(float value)
{
    m_NearClipPlane = value;
    MarkProjectionDirty();
}

void Camera::SetFarClipPlane(float value)
{
    m_FarClipPlane = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographicSize(float value)
{
    m_OrthographicSize = value;
    MarkProjectionDirty();
}

void Camera::SetOrthographic(bool value)
{
    m_Orthographic = value;
    MarkProjectionDirty();
}

void Camera::SetAspect(float value)
{
    m_Aspect = value;
    m_ImplicitAspect = 0;
    MarkProjectionDirty();
}

void Camera::ResetAspect()
{
    const Rectf rect = GetCameraRect();
    m_Aspect = rect.height != 0.0f ? rect.width / rect.height : 1.0f;
    m_ImplicitAspect = 1;
    MarkProjectionDirty();
}

void Camera::UpdateImplicitAspect()
{
    if (m_ImplicitAspect)
        ResetAspect();
}

int32_t Camera::GetActualRenderingPath() const
{
    int32_t path = m_RenderingPath;
    if (path == kRenderPathUsePlayerSettings)
    {
        const PlayerSettings* settings = GetPlayerSettings();
        path = settings != nullptr ? settings->GetRenderingPath() : kRenderPathForward;
    }
    if (path != kRenderPathPrePass && path != kRenderPathDeferred)
        return path;
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    const bool supported = path == kRenderPathPrePass ? caps.supportsLegacyDeferred : caps.supportsDeferred;
    const Matrix4x4f& projection = GetProjectionMatrix();
    const bool oblique = projection[2] != 0.0f || projection[6] != 0.0f;
    if (supported && !m_Orthographic && caps.renderTextureFormatSupport[kDepthRenderTextureFormat] && !oblique)
        return path;
    return kRenderPathForward;
}

bool Camera::IsValidForRendering() const
{
    const Rectf& r = m_NormalizedViewPortRect;
    if (r.width <= 1e-5f || r.height <= 1e-5f || r.x >= 1.0f || r.x + r.width <= 0.0f || r.y >= 1.0f ||
        r.y + r.height <= 0.0f)
        return false;
    if (m_FarClipPlane <= m_NearClipPlane)
        return false;
    if (m_Orthographic)
        return std::fabs(m_OrthographicSize) >= 1e-6f;
    return m_NearClipPlane > 0.0f && std::fabs(m_FieldOfView) >= 1e-6f;
}

// --- Viewport ---

Vector2f Camera::GetTargetSize() const
{
    const ScreenManager* screen = GetScreenManager();
    if (screen == nullptr)
        return Vector2f{0.0f, 0.0f};
    return Vector2f{float(screen->GetWidth()), float(screen->GetHeight())};
}

void Camera::SetNormalizedViewportRect(const Rectf& rect)
{
    m_NormalizedViewPortRect = rect;
    UpdateImplicitAspect();
}

void Camera::SetPixelRect(const Rectf& rect)
{
    const Vector2f size = GetTargetSize();
    if (size.x > 0.0f && size.y > 0.0f)
        SetNormalizedViewportRect(Rectf{rect.x / size.x, rect.y / size.y, rect.width / size.x, rect.height / size.y});
    else
        SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 0.0f, 0.0f});
}

Rectf Camera::GetCameraRect() const
{
    // Written so that a stored rect of NaN or huge values still gives edges inside the target.
    const auto inside = [](float value, float size) { return value > 0.0f ? (value < size ? value : size) : 0.0f; };
    const Vector2f size = GetTargetSize();
    const Rectf& n = m_NormalizedViewPortRect;
    const float x0 = inside(n.x * size.x, size.x);
    const float y0 = inside(n.y * size.y, size.y);
    const float x1 = inside((n.x + n.width) * size.x, size.x);
    const float y1 = inside((n.y + n.height) * size.y, size.y);
    return Rectf{x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
}

RectInt Camera::GetPixelRect() const
{
    return RoundRectToPixels(GetCameraRect());
}

// --- Conversions ---

Vector3f Camera::WorldToScreenPoint(const Vector3f& world, bool* inFront) const
{
    Vector3f screen;
    const bool projected =
        ProjectWorldToScreen(world, GetCameraToWorldMatrix(), GetWorldToClipMatrix(), GetPixelRect(), screen);
    if (inFront != nullptr)
        *inFront = projected;
    return screen;
}

Vector3f Camera::ScreenToWorldPoint(const Vector3f& screen) const
{
    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert(GetWorldToClipMatrix(), clipToWorld);
    Vector3f world;
    UnprojectScreenToWorld(screen, GetCameraToWorldMatrix(), clipToWorld, GetPixelRect(), world);
    return world;
}

Vector3f Camera::WorldToViewportPoint(const Vector3f& world) const
{
    return ScreenToViewportPoint(WorldToScreenPoint(world));
}

Vector3f Camera::ScreenToViewportPoint(const Vector3f& screen) const
{
    const Rectf rect = GetCameraRect();
    return Vector3f{(screen.x - rect.x) / rect.width, (screen.y - rect.y) / rect.height, screen.z};
}

Vector3f Camera::ViewportToScreenPoint(const Vector3f& viewport) const
{
    const Rectf rect = GetCameraRect();
    return Vector3f{rect.x + viewport.x * rect.width, rect.y + viewport.y * rect.height, viewport.z};
}

Vector3f Camera::ViewportToWorldPoint(const Vector3f& viewport) const
{
    return ScreenToWorldPoint(ViewportToScreenPoint(viewport));
}

Ray Camera::ScreenPointToRay(const Vector2f& screen) const
{
    const Matrix4x4f cameraToWorld = GetCameraToWorldMatrix();
    Matrix4x4f clipToWorld;
    Matrix4x4f::Invert(GetWorldToClipMatrix(), clipToWorld);
    const RectInt viewport = GetPixelRect();
    Ray ray;
    if (!UnprojectScreenToWorld(Vector3f{screen.x, screen.y, m_NearClipPlane}, cameraToWorld, clipToWorld, viewport,
                                ray.origin))
    {
        ray.origin = GetPosition();
        ray.direction = Vector3f{0.0f, 0.0f, 1.0f};
        return ray;
    }
    if (m_Orthographic)
    {
        ray.direction = Normalize(-cameraToWorld.GetAxisZ());
        return ray;
    }
    Vector3f far;
    if (!UnprojectScreenToWorld(Vector3f{screen.x, screen.y, m_NearClipPlane + 1000.0f}, cameraToWorld, clipToWorld,
                                viewport, far))
    {
        ray.origin = GetPosition();
        ray.direction = Vector3f{0.0f, 0.0f, 1.0f};
        return ray;
    }
    ray.direction = Normalize(far - ray.origin);
    return ray;
}

// --- Stored form ---

template <class TransferFunction>
void Camera::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    StoredColor background{&m_BackGroundColor};
    transfer.Transfer(background, "m_BackGroundColor");
    StoredRect viewport{&m_NormalizedViewPortRect};
    transfer.Transfer(viewport, "m_NormalizedViewPortRect");
    transfer.Transfer(m_NearClipPlane, "near clip plane");
    transfer.Transfer(m_FarClipPlane, "far clip plane");
    transfer.Transfer(m_FieldOfView, "field of view");
    transfer.Transfer(m_Orthographic, "orthographic");
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "orthographic size");
    transfer.Transfer(m_Depth, "m_Depth");
    StoredBitField cullingMask{&m_CullingMask};
    transfer.Transfer(cullingMask, "m_CullingMask");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    PPtr<RenderTextureClassName> targetTexture;
    targetTexture.SetInstanceID(m_TargetTexture);
    transfer.Transfer(targetTexture, "m_TargetTexture");
    m_TargetTexture = targetTexture.GetInstanceID();
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay");
    transfer.Transfer(m_TargetEye, "m_TargetEye");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_OcclusionCulling, "m_OcclusionCulling");
    transfer.Align();
    transfer.Transfer(m_StereoConvergence, "m_StereoConvergence");
    transfer.Transfer(m_StereoSeparation, "m_StereoSeparation");
    transfer.Transfer(m_StereoMirrorMode, "m_StereoMirrorMode");
    if constexpr (TransferFunction::IsReading())
        MarkProjectionDirty();
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Camera)
