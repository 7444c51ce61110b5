#pragma once

#include "Runtime/BaseClasses/GameObjects/Behaviour.h"
#include "Runtime/Camera/Renderers/Renderable.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Serialize/PPtr.h"

#include <cstdint>

// The projector component, which casts its material onto the renderers inside its frustum, and its render data.

namespace Mirel
{
class Material;
}

// The matrices and material one projector render uses (column-major): texture space (x/w and y/w
// in [0, 1] over the frustum), distance along the axis over the far distance, 0 at the near and 1
// at the far plane, and the frustum whose planes bound the receivers.
struct ProjectorRenderData
{
    Matrix4x4f projectorMatrix;
    Matrix4x4f distanceMatrix;
    Matrix4x4f clipMatrix;
    Matrix4x4f cullingMatrix;
    Mirel::Material* material = nullptr;
    int32_t subShaderIndex = 0;
    int32_t passCount = 0;
};

// Projects its material onto the renderers the current camera sees inside its frustum (class id
// 119): while enabled and active it is a renderable of the camera manager at its material's queue
// (2000 and no material become 2501, after the opaque geometry), and each receiver is drawn again
// with every pass of the material and the three projector matrices. It looks along its local +z;
// scale does not change the projection. Main thread.
class Projector : public Behaviour, public Renderable
{
    MIREL_DECLARE_OBJECT_CLASS(Projector, Behaviour, 119)

public:
    explicit Projector(MemoryLabel label);

    // The old names of two stored fields.
    static void InitializeClass();

    void ResetToDefaults() override;
    // Keeps the frustum from collapsing: near and far at least 0.01 apart (near at least 0.01
    // for a perspective one); field of view, aspect and size never within 1e-8 of 0.
    void CheckConsistency() override;
    void RegisterWithManager() override;
    void UnregisterFromManager() override;

    void RenderRenderable(const CullResults& cullResults, ShaderPassContext& context) override;

    // Queue 2501 for none or 2000, else the material's queue.
    static int32_t GetRenderQueueFor(const Mirel::Material* material);

    Matrix4x4f GetProjectionMatrix() const;
    ProjectorRenderData CalculateRenderData(Mirel::Material* material) const;
    // The material, or null when the reference names none.
    Mirel::Material* GetMaterial() const;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers; }
    void SetIgnoreLayers(uint32_t value) { m_IgnoreLayers = value; }
    InstanceID GetMaterialInstanceID() const { return m_Material.GetInstanceID(); }
    void SetMaterialInstanceID(InstanceID material) { m_Material = PPtr<Mirel::Material>(material); }

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    uint32_t m_IgnoreLayers = 0;
    PPtr<Mirel::Material> m_Material;
};
