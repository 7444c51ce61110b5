/*
 * Casts a projector component's material onto renderers by drawing them again with it.
 * RegisterWithManager lists the component with the camera manager at its material's queue, and
 * RenderRenderable later receives the cull results. That method builds the projector's matrices
 * once, keeps the visible nodes whose boxes meet the projector's frustum, and sets the world
 * matrix and three built-in matrices for each before the material's passes draw it. The device's
 * world and view matrices are shared state, saved first and put back last.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Camera/Renderers/BaseRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Intersection.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialize/RenameRegistry.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

using Mirel::Material;

namespace
{
constexpr uint32_t kProjectorMetaFlags = 0x800;
constexpr int32_t kQueueWithoutMaterial = 2501;
// The built-in matrices the projector passes write.
constexpr int kProjectorMatrix = 10;
constexpr int kProjectorDistanceMatrix = 11;
constexpr int kProjectorClipMatrix = 12;

// The stored "BitField" of the ignore-layers mask.
struct StoredLayerMask
{
    static const char* GetTypeString() { return "BitField"; }
    [[maybe_unused]] static constexpr size_t kMinimumStoredSize = 4;
    uint32_t* bits;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(*bits, "m_Bits", 0x400001);
    }
};

// A magnitude below 1e-8 becomes 1e-8 with its sign (and -0 counts as positive).
float AwayFromZero(float value)
{
    if (std::fabs(value) >= 1e-8f)
        return value;
    // A NaN fails both comparisons and comes out as 1e-8.
    return value < 0.0f ? -1e-8f : 1e-8f;
}

Matrix4x4f Scaled(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translated(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Copies z into x: the first row is (0, 0, 1, 0).
Matrix4x4f ZIntoX()
{
    Matrix4x4f m = Matrix4x4f::Identity();
    m.Get(0, 0) = 0.0f;
    m.Get(0, 2) = 1.0f;
    return m;
}
} // namespace

Projector::Projector(MemoryLabel label) : Behaviour(label)
{
}

void Projector::InitializeClass()
{
    RegisterFieldRename("Projector", "m_IsOrthoGraphic", "m_Orthographic");
    RegisterFieldRename("Projector", "m_OrthoGraphicSize", "m_OrthographicSize");
}

void Projector::ResetToDefaults()
{
    // The values repeat the member initialisers in the class, so change both together; m_Material
    // keeps its reference.
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers = 0;
}

void Projector::CheckConsistency()
{
    Behaviour::CheckConsistency();
    if (m_Orthographic)
    {
        // An orthographic frustum may start behind the projector or run backwards, so far is
        // pushed away from near on the side where it already lies: near 5 with far 5.005 gives
        // 5.01, with far 4.995 it gives 4.99.
        if (std::fabs(m_FarClipPlane - m_NearClipPlane) < 0.01f)
            m_FarClipPlane = m_FarClipPlane >= m_NearClipPlane ? m_NearClipPlane + 0.01f : m_NearClipPlane - 0.01f;
    }
    else
    {
        // Near is settled first because the limit on far builds on it: near 0 and far 0 become
        // 0.01 and 0.02.
        if (m_NearClipPlane < 0.01f)
            m_NearClipPlane = 0.01f;
        if (m_FarClipPlane < m_NearClipPlane + 0.01f)
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    m_FieldOfView = AwayFromZero(m_FieldOfView);
    m_AspectRatio = AwayFromZero(m_AspectRatio);
    m_OrthographicSize = AwayFromZero(m_OrthographicSize);
}

Material* Projector::GetMaterial() const
{
    Object* object = DereferenceInstanceID(m_Material.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Material::kClassID) ? static_cast<Material*>(object) : nullptr;
}

int32_t Projector::GetRenderQueueFor(const Material* material)
{
    if (material == nullptr)
        return kQueueWithoutMaterial;
    const int32_t queue = material->GetActualRenderQueue();
    // An exact match: 2001 stays 2001, while 2000 moves to 2501.
    return queue == 2000 ? kQueueWithoutMaterial : queue;
}

void Projector::RegisterWithManager()
{
    CameraManager* cameras = GetCameraManagerPtr();
    if (cameras == nullptr)
        return;
    // Removing first makes a repeated call move the projector to its material's present queue
    // instead of listing it twice.
    cameras->RemoveRenderable(*this);
    cameras->AddRenderable(*this, GetRenderQueueFor(GetMaterial()));
}

void Projector::UnregisterFromManager()
{
    if (CameraManager* cameras = GetCameraManagerPtr())
        cameras->RemoveRenderable(*this);
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f projection;
    // The orthographic size is half the height, and the aspect scales it to half the width: size
    // 10 and aspect 2 span -20 to 20 by -10 to 10.
    if (!m_Orthographic)
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    else
        projection.SetOrtho(-m_OrthographicSize * m_AspectRatio, m_OrthographicSize * m_AspectRatio,
                            -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

ProjectorRenderData Projector::CalculateRenderData(Material* material) const
{
    ProjectorRenderData data;
    // Taken without scale, so depth along the local z axis stays in world units, like the clip
    // distances.
    const Matrix4x4f view = GetGameObject().GetTransform().GetWorldToLocalMatrixNoScale();
    const Matrix4x4f projection = GetProjectionMatrix();
    // The projector looks along its local +z.
    const Matrix4x4f flip = Scaled(1.0f, 1.0f, -1.0f);
    const float n = m_NearClipPlane, f = m_FarClipPlane;
    // Products apply from right to left. Halving x and y before the projection brings x/w from
    // [-1, 1] to [-0.5, 0.5], and the translation, multiplied by w, adds 0.5 after the divide: the
    // left edge gives 0, the axis 0.5 and the right edge 1.
    data.projectorMatrix = Translated(0.5f, 0.5f, 0.0f) * projection * flip * Scaled(0.5f, 0.5f, 1.0f) * view;
    // Depth z becomes z / f in x: with far 100, a point 25 away reads 0.25.
    data.distanceMatrix = ZIntoX() * Scaled(1.0f / f, 1.0f / f, 1.0f / f) * view;
    const float range = 1.0f / (f - n);
    // Shifts by near, then divides by the range: with near 10 and far 60, depth 35 gives 25 / 50 =
    // 0.5. Near and far must differ for the range to exist.
    data.clipMatrix = ZIntoX() * Scaled(range, range, range) * Translated(-n, -n, -n) * view;
    // Kept in plain clip space, without the shift to texture space, because the frustum planes are
    // taken from it.
    data.cullingMatrix = projection * flip * view;
    data.material = material;
    data.subShaderIndex = 0;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // Zero without a shader, a runtime shader or a sub-shader, and then RenderRenderable draws
    // nothing.
    data.passCount = tree != nullptr && tree->GetSubShaderCount() > 0 ? tree->GetSubShader(0).GetPassCount() : 0;
    return data;
}

void Projector::RenderRenderable(const CullResults& cullResults, ShaderPassContext& context)
{
    Material* material = GetMaterial();
    if (material == nullptr || cullResults.replacement.shader != nullptr)
        return;
    CameraManager* cameras = GetCameraManagerPtr();
    Camera* camera = cameras != nullptr ? cameras->GetCurrentCamera() : nullptr;
    // The projector's own layer must be in the camera's culling mask; masking with 31 keeps the
    // shift inside 32 bits.
    if (camera == nullptr || (camera->GetCullingMask() & (1u << (GetGameObject().GetLayer() & 31u))) == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const ProjectorRenderData data = CalculateRenderData(material);
    Plane planes[6];
    ExtractFrustumPlanes(data.cullingMatrix, planes);
    BuiltinShaderParamValues& builtins = device.GetBuiltinParamValues();
    for (const VisibleNode& node : cullResults.visibleNodes)
    {
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr || !IntersectAABBPlanes(node.transformInfo.worldAABB, planes, 6))
            continue;
        // A set bit means skip: a mask of 256 leaves out receivers on layer 8.
        if ((m_IgnoreLayers & (1u << (uint32_t(renderer->GetLayer()) & 31u))) != 0)
            continue;
        // Refreshed through the renderer itself when its transform or bounds are stale.
        const TransformInfo& info = renderer->GetTransformInfo();
        const Matrix4x4f& world = info.worldMatrix;
        // With the receiver's world matrix on the right, each matrix takes object-space vertices
        // directly.
        builtins.Matrix(kProjectorMatrix) = data.projectorMatrix * world;
        builtins.Matrix(kProjectorDistanceMatrix) = data.distanceMatrix * world;
        builtins.Matrix(kProjectorClipMatrix) = data.clipMatrix * world;
        device.SetWorldMatrixAndType(world, info.transformType);
        for (int32_t pass = 0; pass < data.passCount; ++pass)
        {
            const ShaderChannelBindings* bindings = material->SetPass(pass, context, data.subShaderIndex);
            if (bindings == nullptr)
                continue;
            for (int32_t m = 0; m < renderer->GetMaterialCount(); ++m)
            {
                Object* object = DereferenceInstanceID(renderer->GetMaterial(m).GetInstanceID());
                const Material* receiving = object != nullptr && IsDerivedFrom(*object, Material::kClassID)
                                                ? static_cast<const Material*>(object)
                                                : nullptr;
                const Shader* shader = receiving != nullptr ? receiving->ResolveShader() : nullptr;
                const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
                // The receiver's material is consulted just for this opt-out; a slot without a
                // material or shader is still drawn.
                if (tree != nullptr && tree->GetIgnoreProjector())
                    continue;
                renderer->Render(renderer->GetSubsetIndex(m), *bindings);
            }
        }
    }
    // The loop leaves the last receiver's world matrix on the device, so later draws need the
    // earlier state back.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

template <class TransferFunction>
void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane", kProjectorMetaFlags);
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane", kProjectorMetaFlags);
    transfer.Transfer(m_FieldOfView, "m_FieldOfView", kProjectorMetaFlags);
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // Pads after the one-byte flag, so the float that follows starts aligned.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    transfer.Transfer(m_Material, "m_Material", kProjectorMetaFlags);
    StoredLayerMask ignoreLayers{&m_IgnoreLayers};
    transfer.Transfer(ignoreLayers, "m_IgnoreLayers");
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(Projector)
