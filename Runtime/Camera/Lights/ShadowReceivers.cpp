/*
 * Prepares what shaders need to receive shadows: cascade constants, fade values, and a
 * screen-space mask drawn from a directional light's shadow map. The constants go straight into
 * the device's built-in parameters, the fade values into the caller's arrays.
 * ComputeShadowFadeCenterAndType gives the distance and radius that ComputeLightShadowData turns
 * into a fade. The mask is drawn with one cached material, shared between calls by its instance
 * id, until ReleaseScreenSpaceShadowMaterial destroys it.
 */
#include "Runtime/Camera/Lights/ShadowReceivers.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Camera/Culling/ActiveLights.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Camera/Culling/ShadowCulling.h"
#include "Runtime/Camera/Lights/ShadowKeywords.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cmath>
#include <limits>

using Mirel::Material;

namespace
{
constexpr int32_t kLightDirectionalType = 1;
constexpr uint32_t kCollectMaterialHideFlags = 61;

FastPropertyName s_ShadowMapTexture("_ShadowMapTexture");

// Where each constant lives among the built-in parameters. A negative slot means there is nowhere
// to write, so the writers test for it first.
struct ReceiverSlots
{
    int32_t splitsNear = FindVectorParam("_LightSplitsNear");
    int32_t splitsFar = FindVectorParam("_LightSplitsFar");
    int32_t spheres[4] = {FindVectorParam("mirel_ShadowSplitSpheres0"), FindVectorParam("mirel_ShadowSplitSpheres1"),
                          FindVectorParam("mirel_ShadowSplitSpheres2"), FindVectorParam("mirel_ShadowSplitSpheres3")};
    int32_t sqRadii = FindVectorParam("mirel_ShadowSplitSqRadii");
    int32_t cascadeScales = FindVectorParam("mirel_ShadowCascadeScales");
    int32_t world2Shadow[4] = {FindMatrixParam("_World2Shadow"), FindMatrixParam("_World2Shadow1"),
                               FindMatrixParam("_World2Shadow2"), FindMatrixParam("_World2Shadow3")};
};

// A function-local static, so the names are looked up once, on the first call, and not while the
// program's statics are being set up.
const ReceiverSlots& Slots()
{
    static const ReceiverSlots slots;
    return slots;
}

// How far the matrix's output moves for one unit along its input x axis.
float FirstColumnLength(const Matrix4x4f& m)
{
    return std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
}

// The collection material by instance id: it goes with its shader or the objects' clean-up, and is
// made again for the shader the name map holds.
InstanceID s_CollectMaterial = 0;

Material* CollectMaterial()
{
    Shader* shader = ScriptMapper::FindShaderInGlobalMap("Hidden/Internal-PrePassCollectShadows");
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return nullptr;
    // Looking the id up each time, instead of holding a pointer, means a material destroyed
    // elsewhere comes back as null. An object of another class under that id is treated the same
    // way.
    Object* object = s_CollectMaterial != 0 ? FindObjectInInstanceIDMap(s_CollectMaterial) : nullptr;
    Material* material =
        object != nullptr && IsDerivedFrom(*object, Material::kClassID) ? static_cast<Material*>(object) : nullptr;
    if (material != nullptr && material->GetShader() == shader)
        return material;
    // The material was made for another shader. It is destroyed before its id is overwritten,
    // since the id is the sole record of it here.
    if (material != nullptr)
        DestroySingleObject(material);
    material = Material::CreateMaterial(*shader, kCollectMaterialHideFlags);
    // A failed creation stores 0, so the next call tries again.
    s_CollectMaterial = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}
} // namespace

void SetCascadeShadowConstants(const Matrix4x4f cascadeMatrices[4], int32_t cascadeCount, const float splitDistances[5],
                               const float cascadeSpheres[4][4], ShaderKeywordSet& keywords)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const ReceiverSlots& slots = Slots();
    // Five edges describe four ranges: edges of 0.3, 10, 25, 60 and 150 give the near values 0.3,
    // 10, 25, 60 and the far values 10, 25, 60, 150.
    if (slots.splitsNear >= 0)
        values.Vector(slots.splitsNear) = {splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]};
    if (slots.splitsFar >= 0)
        values.Vector(slots.splitsFar) = {splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]};
    for (int32_t k = 0; k < 4; ++k)
        if (slots.spheres[k] >= 0)
            values.Vector(slots.spheres[k]) = {cascadeSpheres[k][0], cascadeSpheres[k][1], cascadeSpheres[k][2],
                                               cascadeSpheres[k][3]};
    // The fourth component of each sphere is its squared radius, as FitCascade stores it; gathered
    // here, the four can be compared in one vector operation.
    if (slots.sqRadii >= 0)
        values.Vector(slots.sqRadii) = {cascadeSpheres[0][3], cascadeSpheres[1][3], cascadeSpheres[2][3],
                                        cascadeSpheres[3][3]};
    // A cascade covering more ground has a shorter column and so a larger scale: lengths of 0.1
    // for the first and 0.05 for the second give about 2. The small addend keeps the division
    // defined for a zero matrix.
    const float first = FirstColumnLength(cascadeMatrices[0]) + 1e-6f;
    float scales[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t k = 1; k < 4; ++k)
        scales[k] = first / (FirstColumnLength(cascadeMatrices[k]) + 1e-6f);
    if (slots.cascadeScales >= 0)
        values.Vector(slots.cascadeScales) = {scales[0], scales[1], scales[2], scales[3]};
    // Starts at 1: cascade 0's matrix is read above for the scales but not written by this
    // function.
    for (int32_t k = 1; k < 4; ++k)
        if (slots.world2Shadow[k] >= 0)
            values.Matrix(slots.world2Shadow[k]) = cascadeMatrices[k];
    // Set or cleared on each call, because the keyword set may still hold the state of the light
    // before.
    if (cascadeCount < 2)
        keywords.Enable(kShaderKeywordShadowsSingleCascade);
    else
        keywords.Disable(kShaderKeywordShadowsSingleCascade);
}

// Fills out with the light left in full shadow (a strength of 0.8 leaves 0.2), the ratio of camera
// far to shadow distance, and the slope and offset of a linear fade. A radius of zero or less
// gives a slope of 0 and an offset of 1, which is fully faded at every distance.
void ComputeLightShadowData(float cameraFar, float out[4], float strength, float shadowDistance, float fadeRadius)
{
    out[0] = 1.0f - strength;
    if (fadeRadius > 0.0f)
    {
        // The fade takes up the last fifth of the shadow distance. With radius and distance both
        // 100 it starts at 80, the slope is 1 / 20 = 0.05 and the offset -4, so the sum is 0 at 80
        // and 1 at 100.
        const float start = fadeRadius - 0.2f * shadowDistance;
        out[1] = shadowDistance != 0.0f ? cameraFar / shadowDistance : std::numeric_limits<float>::infinity();
        const float range = fadeRadius - start;
        out[2] = range != 0.0f ? 1.0f / range : 0.0f;
        out[3] = -start * out[2];
    }
    else
    {
        out[1] = std::numeric_limits<float>::infinity();
        out[2] = 0.0f;
        out[3] = 1.0f;
    }
}

void ComputeShadowFadeCenterAndType(const Camera& camera, float out[4], float& shadowDistance, float& fadeRadius)
{
    const QualitySettings* quality = GetQualitySettingsIfLoaded();
    // Missing or empty quality settings count as a shadow distance of 0.
    const float qualityDistance =
        quality != nullptr && !quality->GetLevels().empty() ? quality->GetShadowDistance() : 0.0f;
    shadowDistance = std::min(camera.GetFarClipPlane(), qualityDistance);
    fadeRadius = shadowDistance;
    // The camera's position and the plain shadow distance are the starting values handed to
    // ComputeShadowFitSphere, whose result becomes the type in the fourth component.
    Vector3f centre = camera.GetPosition();
    const int32_t type = ComputeShadowFitSphere(camera, centre, fadeRadius);
    out[0] = centre.x;
    out[1] = centre.y;
    out[2] = centre.z;
    out[3] = float(type);
}

// The id may belong to a material that is already gone; the lookup then finds nothing and just the
// id is cleared.
void ReleaseScreenSpaceShadowMaterial()
{
    if (s_CollectMaterial != 0)
        if (Object* object = FindObjectInInstanceIDMap(s_CollectMaterial))
            DestroySingleObject(object);
    s_CollectMaterial = 0;
}

// The filtered pass needs every condition to hold, otherwise pass 0 is used. An index of -1 means
// no such pass was found: shadow type 2 with soft shadows on, level 30 and index 1 gives 1, while
// level 25 gives 0.
int32_t SelectScreenSpaceShadowPass(int32_t shadowType, int32_t shaderLevel, bool softEnabled, int32_t pcfPassIndex)
{
    if (shadowType == 2 && softEnabled && shaderLevel >= 30 && pcfPassIndex >= 1)
        return pcfPassIndex;
    return 0;
}

RenderTexture* RenderScreenSpaceShadows(Camera& camera, const ActiveLight& light, RenderTexture* shadowMap,
                                        int32_t shadowType, ShaderPassContext& context)
{
    // The early returns below come before the keywords or the render target change, and they leave
    // shadowMap with the caller. On success the caller receives a pooled mask and has to give it
    // back.
    Material* collect = CollectMaterial();
    if (collect == nullptr)
        return nullptr;
    Material& material = *collect;
    Shader* shader = material.GetShader();
    Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (tree == nullptr)
        return nullptr;

    TempBufferPool& pool = GetTempBufferPool();
    RenderTexture* target = pool.GetTempBuffer(-1, -1, 0, 0, 0, 0, 1);
    if (target == nullptr)
        return nullptr;
    // Has to come before SetPass, which receives these keywords through the context. They are
    // switched again once the mask is drawn.
    SetShadowKeywords(context.keywords, kLightDirectionalType, shadowType, false, false);
    target->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
    // If the pass cannot be set no quad is drawn, and the mask keeps this white.
    device.Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
    LoadOrthoMatrix(false, device, -1.0f, 100.0f);
    material.SetTexture(s_ShadowMapTexture.index, shadowMap);
    const RenderingEventLists* buffers =
        light.sharedData != nullptr ? Light::FindCommandBuffers(*light.sharedData) : nullptr;
    if (buffers != nullptr)
        Camera::ExecuteCommandBuffers(*buffers, Light::kEventBeforeScreenspaceMask, context);

    // The filtered pass, when soft shadows may use it.
    const Corvan::SubShader& subShader = tree->GetActiveSubShader();
    // Stays -1 until a pass carries the tag with this value; the loop condition then ends the
    // search, so the first match wins.
    int32_t pcfPass = -1;
    const int32_t filterTag = ShaderTagNameToID("ShadowmapFilter");
    const int32_t pcfValue = ShaderTagNameToID("PCF_5x5");
    for (int32_t p = 0; p < subShader.GetPassCount() && pcfPass < 0; ++p)
    {
        const auto found = subShader.GetPass(p)->tags.find(filterTag);
        if (found != subShader.GetPass(p)->tags.end() && found->second == pcfValue)
            pcfPass = p;
    }
    const int32_t passIndex =
        SelectScreenSpaceShadowPass(shadowType, GetGraphicsCaps().graphicsShaderLevel, SoftShadowsEnabled(), pcfPass);
    const ShaderChannelBindings* bindings = material.SetPass(passIndex, context, tree->GetActiveSubShaderIndex());
    if (bindings != nullptr)
    {
        const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
        const float far = camera.GetFarClipPlane();
        const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
        device.ImmediateBegin(kPrimitiveQuads, bindings);
        for (const auto& corner : corners)
        {
            // The normal carries the view-space position of the far plane's corner, so
            // interpolation gives each pixel its ray to the far plane. Camera space has negative z
            // in front; the sign is turned so that a corner 1000 units ahead gets a z of 1000.
            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], far));
            Vector3f view = worldToCamera.MultiplyPoint3(world);
            view.z = -view.z;
            device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
            device.ImmediateNormal(view.x, view.y, view.z);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    // For a stereo camera the map is not returned to the pool here and stays with the caller.
    if (!camera.IsStereoRendering())
        pool.ReleaseTempBuffer(shadowMap);
    SetShadowKeywords(context.keywords, kLightDirectionalType, shadowType, true, true);
    if (buffers != nullptr)
        Camera::ExecuteCommandBuffers(*buffers, Light::kEventAfterScreenspaceMask, context);
    return target;
}
