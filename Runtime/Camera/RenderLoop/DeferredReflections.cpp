/*
 * Builds the reflections of a deferred frame in their own buffer and then draws that buffer into
 * the lighting buffer. RenderDeferredReflections first covers the screen with the default
 * reflection texture, then draws the box of each probe over it in sorted order, limited by the
 * depth and stencil bound from the camera's target. It hands the result out through a pointer that
 * CompositeDeferredReflections takes later, and a null there means that nothing is composited.
 * Both steps use one kept material, pass 0 for the sky and probes and pass 1 for the composite,
 * and feed it through the global pass context's property sheet. Material floats and sheet values
 * therefore have to be set before the pass that reads them is applied.
 */
#include "Runtime/Camera/RenderLoop/DeferredReflections.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoop/CameraRenderLoop.h"
#include "Runtime/Camera/RenderLoop/DeferredLights.h"
#include "Runtime/Camera/RenderLoop/DeferredShared.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/Drawing/ImmediateMeshDrawing.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using Mirel::Material;
using namespace deferred;

namespace
{
// Held as an instance id rather than a pointer, with 0 standing for none. The getter and the
// release function below both work on this one variable.
InstanceID s_ReflectionsMaterial = 0;

// The property ids are looked up when the struct is constructed, which GetProbeNames puts off
// until its first call instead of doing it at program start.
struct ProbeNames
{
    int32_t specCube0 = GetPropertyID("mirel_SpecCube0");
    int32_t specCube0HDR = GetPropertyID("mirel_SpecCube0_HDR");
    int32_t boxMin = GetPropertyID("mirel_SpecCube0_BoxMin");
    int32_t boxMax = GetPropertyID("mirel_SpecCube0_BoxMax");
    int32_t probePosition = GetPropertyID("mirel_SpecCube0_ProbePosition");
    int32_t probePosition1 = GetPropertyID("mirel_SpecCube1_ProbePosition");
};

const ProbeNames& GetProbeNames()
{
    static const ProbeNames names;
    return names;
}

void SetVector(ShaderPropertySheet& sheet, int32_t id, float x, float y, float z, float w)
{
    const float value[4] = {x, y, z, w};
    sheet.SetVector(id, value, false);
}

// Remembers the cube by instance id and dereferences it on every call, so a mesh that has since
// been destroyed gives null and is looked up again. A failed lookup stores 0, which makes the next
// call try again. Returns null while the built-in resources are not registered, and callers have
// to cope with that.
Mesh* ProbeBoxMesh()
{
    static InstanceID s_Cube = 0;
    Object* object = s_Cube != 0 ? DereferenceInstanceID(s_Cube) : nullptr;
    if (object == nullptr && GetResourceManagerBuiltins().IsRegistered())
    {
        Mesh* mesh = GetResourceManagerBuiltins().GetBuiltinResource<Mesh>("Cube.fbx");
        s_Cube = mesh != nullptr ? mesh->GetInstanceID() : 0;
        return mesh;
    }
    // The id leads to a plain Object, so the class is checked before the cast.
    return object != nullptr && object->GetClassID() == Mesh::kClassID ? static_cast<Mesh*>(object) : nullptr;
}

} // namespace

Material* GetDeferredReflectionsMaterial()
{
    return GetKeptBuiltinMaterial(s_ReflectionsMaterial, 1, 1);
}

void ReleaseDeferredReflectionsMaterial(bool destroy)
{
    DropKeptMaterial(s_ReflectionsMaterial, destroy);
}

// Needs loaded graphics settings, an available material and a non-zero mode for the shader. The
// settings are tested first, so without them the material is not even requested.
bool DeferredReflectionsEnabled()
{
    const GraphicsSettings* settings = GetGraphicsSettingsIfLoaded();
    return settings != nullptr && GetDeferredReflectionsMaterial() != nullptr &&
           settings->GetBuiltinShaderSettings(1).mode != 0;
}

// Orders by rising importance, then by falling size, because what is drawn later lies on top. Take
// extents (5,5,5) and (1,1,1) at importance 1 and (9,9,9) at importance 2: the first two have
// sizes 75 and 3 and come in that order, and the large one still goes last. Equal probes keep
// their incoming order, so the result does not flicker between frames.
void SortDeferredReflectionProbes(dynamic_array<DeferredReflectionProbe>& probes)
{
    // Squared lengths are enough for a comparison. Entries with a negative index count as size 0
    // and importance 1, and the drawing loop skips them.
    const auto squaredSize = [](const DeferredReflectionProbe& p) {
        return p.index < 0 ? 0.0f
                           : p.extents[0] * p.extents[0] + p.extents[1] * p.extents[1] + p.extents[2] * p.extents[2];
    };
    const auto importance = [](const DeferredReflectionProbe& p) { return p.index < 0 ? 1 : p.importance; };
    std::stable_sort(probes.begin(), probes.end(),
                     [&](const DeferredReflectionProbe& a, const DeferredReflectionProbe& b) {
                         if (importance(a) != importance(b))
                             return importance(a) < importance(b);
                         return squaredSize(a) > squaredSize(b);
                     });
}

// Treats the probe as a sphere of radius size around a centre centerDepth ahead of the camera.
// With planes at 0.3 and 1000 and size 4, a centre at 10 spans 6 to 14 and reaches neither plane,
// while a centre at 3 spans -1 to 7 and reaches the near one. Touching a plane exactly counts as
// reaching it.
void ProbeReachesPlanes(float centerDepth, float size, float nearPlane, float farPlane, bool& reachesNear,
                        bool& reachesFar)
{
    reachesNear = nearPlane >= centerDepth - size;
    reachesFar = farPlane <= centerDepth + size;
}

void RenderDeferredReflections(CameraRenderLoop& loop, RenderTexture* target, RenderTexture*& outReflectionsTexture)
{
    // Cleared first so that every early return leaves null, which the composite step takes as
    // nothing to do.
    outReflectionsTexture = nullptr;
    Material* material = GetDeferredReflectionsMaterial();
    if (material == nullptr || loop.camera == nullptr)
        return;
    Camera& camera = *loop.camera;
    GfxDevice& device = GetGfxDevice();
    const GraphicsCapabilities& caps = GetGraphicsCaps();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const DeferredPropertyNames& names = InitDeferredPropertyNames();

    // An HDR camera takes format 2 if it is supported. Otherwise, HDR or not, the choice is 8 and
    // then 0 as the last resort.
    const int32_t format = camera.GetHDRActive() && caps.renderTextureFormatSupport[2] ? 2
                           : caps.renderTextureFormatSupport[8]                        ? 8
                                                                                       : 0;
    RenderTexture* reflections = GetTempBufferPool().GetTempBuffer(-1, -1, 0, format, 0, 0, 1);
    if (reflections != nullptr)
    {
        reflections->SetName("Deferred Reflections");
        reflections->SetFilterMode(0);
        // A buffer that cannot be created goes straight back to the pool and is then handled like
        // one that was never obtained.
        if (!reflections->IsCreated() && !reflections->Create())
        {
            GetTempBufferPool().ReleaseTempBuffer(reflections);
            reflections = nullptr;
        }
    }
    if (reflections == nullptr)
    {
        char message[96];
        std::snprintf(message, sizeof message, "Failed to create RenderTexture with format %d", int(format));
        LogMessage(message, 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
        return;
    }
    // From here on the buffer is registered with the loop and returned to the caller, so this
    // function does not release it.
    loop.SetTempBuffer(14, reflections);
    outReflectionsTexture = reflections;

    // The new colour buffer is paired with the camera target's depth, since the probe boxes are
    // tested against the scene's depth and its 0x80 geometry stencil bit.
    RenderTexture* const colors[1] = {reflections};
    BindColorsWithDepth(1, colors, target, 0);
    device.Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    device.SetInvertCulling(false);
    camera.ExecuteCommandBuffers(Camera::kEventBeforeReflections, context);

    // Both planes are moved slightly inwards, for example 0.3 to 0.3003, so that a quad drawn at
    // nearPlane is not clipped away by the real near plane.
    const float nearPlane = camera.GetNearClipPlane() * 1.001f;
    const float farPlane = camera.GetFarClipPlane() * 0.999f;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The third column of the camera matrix points backwards, which is why the depth computed for
    // each probe is negated. A degenerate matrix gives a zero vector instead of a division by
    // almost zero.
    Vector3f backward(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2));
    const float length = Magnitude(backward);
    backward = length > 1e-5f ? backward / length : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f cameraPosition = camera.GetPosition();

    const DeviceRasterState* cullFront = CreateRaster(device, kCullFront);
    const DeviceDepthState* depthGreater = CreateDepth(device, false, kCompareGreater);
    const DeviceDepthState* depthAlways = CreateDepth(device, false, kCompareAlways);
    const DeviceStencilState* stencilOff = CreateStencilOff(device);
    const ProbeNames& probeNames = GetProbeNames();
    const float infinity = std::numeric_limits<float>::infinity();

    // The sky.
    ShaderPropertySheet& sheet = context.properties;
    const ReflectionProbeManager* manager = GetReflectionProbeManager();
    {
        Object* sky = manager != nullptr ? DereferenceInstanceID(manager->GetDefaultTexture()) : nullptr;
        const TextureDecodeValues decode =
            manager != nullptr ? manager->GetDefaultDecodeValues() : TextureDecodeValues{1.0f, 1.0f, 0.0f, 0.0f};
        // Falls back to the black cube if there is no manager, no default texture, or an object
        // that is not a texture.
        sheet.SetTexture(probeNames.specCube0, sky != nullptr && IsDerivedFrom(*sky, Texture::kClassID)
                                                   ? static_cast<Texture*>(sky)
                                                   : static_cast<Texture*>(GetBlackCube()));
        SetVector(sheet, probeNames.specCube0HDR, decode.x, decode.y, decode.z, decode.w);
        // An infinite box makes the sky unbounded, where each probe passes its real corners in the
        // same properties.
        SetVector(sheet, probeNames.boxMin, -infinity, -infinity, -infinity, 1.0f);
        SetVector(sheet, probeNames.boxMax, infinity, infinity, infinity, 1.0f);
        SetVector(sheet, probeNames.probePosition, 0.0f, 0.0f, 0.0f, 0.0f);
        SetVector(sheet, probeNames.probePosition1, 0.0f, 0.0f, 0.0f, 1.0f);
        material->SetFloat(names.lightAsQuad, 1.0f);
        material->SetFloat(names.srcBlend, 1.0f);
        material->SetFloat(names.dstBlend, 0.0f);
        const ShaderChannelBindings* pass = ApplyMaterialPass(*material, 0, context);
        device.SetDepthState(depthAlways);
        // The G-buffer's replacing stencil state would still be set: the sky covers the whole
        // screen and must leave the geometry bits alone.
        device.SetStencilState(stencilOff, 0);
        if (pass != nullptr)
            DrawDeferredQuad(loop, pass, 0.0f, 1.0f, 0.0f, 1.0f, nearPlane);
    }

    // The probes, lower importance first and larger boxes first, so that smaller boxes blend over.
    dynamic_array<DeferredReflectionProbe> probes(kMemTempAlloc);
    if (manager != nullptr)
    {
        const dynamic_array<ProbeBox>& boxes = manager->GetCubeBoxes();
        const dynamic_array<ProbeShaderData>& data = manager->GetCubeData();
        // The boxes and the shader data are parallel arrays, and the loop stops at the shorter
        // one. The index is stored because sorting separates an entry from its place in them.
        for (size_t i = 0; i < boxes.size() && i < data.size(); ++i)
        {
            DeferredReflectionProbe& probe = probes.push_back();
            std::copy(boxes[i].center, boxes[i].center + 3, probe.center);
            std::copy(boxes[i].extents, boxes[i].extents + 3, probe.extents);
            // The probes hold no blend distance: their boxes blend over the smallest one.
            probe.blendDistance = 0.0f;
            probe.importance = data[i].importance;
            probe.index = int32_t(i);
        }
    }
    SortDeferredReflectionProbes(probes);
    material->SetFloat(names.srcBlend, 5.0f);
    material->SetFloat(names.dstBlend, 10.0f);
    Mesh* cube = ProbeBoxMesh();
    for (const DeferredReflectionProbe& probe : probes)
    {
        if (probe.index < 0)
            continue;
        // The manager cannot be null here, because entries are added only when there is one.
        const ProbeShaderData& data = manager->GetCubeData()[size_t(probe.index)];
        const float d = probe.blendDistance;
        const Vector3f c(probe.center[0], probe.center[1], probe.center[2]);
        const Vector3f e(probe.extents[0], probe.extents[1], probe.extents[2]);
        // The extents are half sizes, so the mesh is scaled by their double. The shader still gets
        // the ungrown box: centre (0,1,0) with extents (5,3,5) gives corners (-5,-2,-5) and
        // (5,4,5), and at blend distance 0 a scale of (10,6,10).
        const Vector3f grown = (e + Vector3f(d, d, d)) * 2.0f;
        Matrix4x4f box;
        box.SetTRS(c, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), grown);
        SetVector(sheet, probeNames.boxMin, c.x - e.x, c.y - e.y, c.z - e.z, 1.0f);
        SetVector(sheet, probeNames.boxMax, c.x + e.x, c.y + e.y, c.z + e.z, 1.0f);
        SetVector(sheet, probeNames.probePosition, data.position[0], data.position[1], data.position[2],
                  data.boxProjection);
        // The lower limit keeps this value above zero, and a blend distance of 0 is passed as
        // 0.001.
        SetVector(sheet, probeNames.probePosition1, 0.0f, 0.0f, 0.0f, std::max(d, 0.001f));
        sheet.SetTextureId(probeNames.specCube0, data.textureID != 0 ? data.textureID : GetBlackCubeTextureId(), 4);
        SetVector(sheet, probeNames.specCube0HDR, data.decodeValues.x, data.decodeValues.y, data.decodeValues.z,
                  data.decodeValues.w);

        const float z = -Dot(c - cameraPosition, backward);
        // This is the full diagonal of the grown box, twice the distance from its centre to a
        // corner. Extents (1,2,2) give 6 although no corner is farther than 3, so a box counts as
        // reaching a plane well before it touches it.
        const float s = Magnitude(grown);
        bool reachesNear = false;
        bool reachesFar = false;
        ProbeReachesPlanes(z, s, nearPlane, farPlane, reachesNear, reachesFar);
        // A box that reaches both planes is drawn as a full-screen quad. One that reaches neither
        // can be marked in stencil first, and one that reaches a single plane is drawn as a box
        // without a mark.
        const bool asQuad = reachesNear && reachesFar;
        material->SetFloat(names.lightAsQuad, asQuad ? 1.0f : 0.0f);
        const bool marked = !reachesNear && !reachesFar;
        if (marked && cube != nullptr)
        {
            // Layer mask 0 because a probe is not restricted by layer, and reference 0x80 so that
            // the mark goes with the geometry bit.
            const ShaderChannelBindings* volume = SetLightVolumeStencilState(device, context, 0, 0x80);
            if (volume != nullptr)
                Graphics::DrawMeshNow(*volume, *cube, box, -1);
            // The marking pass writes no colour, so colour writes are turned back on before the
            // probe itself is drawn.
            device.SetBlendState(CreateBlend(device, 0xF, 1, 0));
        }
        // Applied after the marking, which draws with a pass of another material. Applying it
        // earlier would leave that other pass active for the probe's draw.
        const ShaderChannelBindings* pass = ApplyMaterialPass(*material, 0, context);
        if (pass == nullptr)
            continue;
        if (asQuad)
        {
            DrawDeferredQuad(loop, pass, 0.0f, 1.0f, 0.0f, 1.0f, nearPlane);
            continue;
        }
        // The camera may be inside the box, where the front faces can be cut off by the near
        // plane. The back faces are drawn instead, and the greater test keeps the pixels whose
        // surface lies in front of them.
        if (reachesNear)
        {
            device.SetRasterState(cullFront);
            device.SetDepthState(depthGreater);
        }
        // A marked box shades pixels that have both the geometry bit and the scratch bit, 0x80 +
        // 0x10 = 0x90. The write mask covers just 0x10, so the zero operations wipe the mark for
        // the next probe and leave the geometry bit alone. An unmarked box tests 0x80 and keeps
        // everything.
        if (marked)
            device.SetStencilState(CreateStencil(device, true, 0x90, kDeferredStencilVolumeScratch, kCompareEqual,
                                                 kStencilZero, kStencilZero, kStencilZero),
                                   int32_t(0x90 | device.GetStencilRefBits()));
        else
            device.SetStencilState(CreateStencil(device, true, 0x80, 0xFF, kCompareEqual, kStencilKeep, kStencilKeep,
                                                 kStencilKeep),
                                   int32_t(0x80 | device.GetStencilRefBits()));
        // Without the cube mesh the boxes are skipped, but the sky and the probes drawn as quads
        // still appear.
        if (cube != nullptr)
            Graphics::DrawMeshNow(*pass, *cube, box, -1);
    }
    // Stencil goes off before the camera's command buffers run, so they do not inherit the last
    // probe's test.
    device.SetStencilState(stencilOff, 0);
    camera.ExecuteCommandBuffers(Camera::kEventAfterReflections, context);
}

// Must run after RenderDeferredReflections, with the texture it gave out. Draws a full-screen quad
// into the lighting buffer, with the camera target's depth bound, using blend values chosen by
// hdr.
void CompositeDeferredReflections(CameraRenderLoop& loop, RenderTexture* reflectionsTexture,
                                  RenderTexture* lightingBuffer, RenderTexture* target, bool hdr)
{
    // Without a reflections texture there is nothing to add: the property would still name
    // whatever texture it last held.
    Material* material = GetDeferredReflectionsMaterial();
    // The composite is pass 1, so the material needs at least two passes.
    if (reflectionsTexture == nullptr || material == nullptr || MaterialPassCount(*material) <= 1 ||
        loop.camera == nullptr)
        return;
    const DeferredPropertyNames& names = InitDeferredPropertyNames();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    material->SetFloat(names.srcBlend, hdr ? 1.0f : 2.0f);
    material->SetFloat(names.dstBlend, hdr ? 1.0f : 0.0f);
    context.properties.SetTexture(names.cameraReflectionsTexture, reflectionsTexture);
    material->SetFloat(names.lightAsQuad, 1.0f);
    RenderTexture* const colors[1] = {lightingBuffer};
    BindColorsWithDepth(1, colors, target, 0);
    const ShaderChannelBindings* pass = ApplyMaterialPass(*material, 1, context);
    if (pass != nullptr)
        DrawDeferredQuad(loop, pass, 0.0f, 1.0f, 0.0f, 1.0f, loop.camera->GetNearClipPlane() * 1.001f);
}
