/*
 * Draws renderers and terrains through their materials' Meta passes into lightmap space and
 * returns the albedo or emission as RGBA bytes for the GI solver. The two entry points share one
 * path: a temporary target is cleared, drawn twice by DrawMetaPass, read back and reordered, then
 * dilated and downsampled or copied to the caller. Alpha serves as coverage throughout: the clear
 * sets it to 0, and dilation fills only texels where it is still 0. Drawing sets global shader
 * properties and device state, so the order of saving, binding, reading back and restoring
 * matters. The lookups at the end turn instance ids into typed objects.
 */
#include "Runtime/GI/Enlighten/MetaPassRendering.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Camera/Drawing/DeviceFrameScope.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Image/ImageBuffer.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Camera/Drawing/MeshRenderNodeDrawing.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Misc/ColorSpace.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/TempBufferPool.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
constexpr ClassID kTerrainClassID = 218;
constexpr int32_t kRenderTextureARGB32 = 0;
constexpr float kMaxOutputValue = 0.97f;

// The output properties, interned once.
const FastPropertyName s_OneOverOutputBoost("mirel_OneOverOutputBoost");
const FastPropertyName s_MaxOutputValue("mirel_MaxOutputValue");
const FastPropertyName s_UseLinearSpace("mirel_UseLinearSpace");

// The class must match exactly, and a derived class gives null. The typed finders below cast the
// result without a further check, so they rely on this.
Object* FindExactly(int32_t instanceId, ClassID classID)
{
    Object* object = instanceId != 0 ? DereferenceInstanceID(instanceId) : nullptr;
    return object != nullptr && object->GetClassID() == classID ? object : nullptr;
}

// Unlike FindExactly, this also accepts classes derived from Material.
Mirel::Material* ResolveMaterial(InstanceID id)
{
    Object* object = id != 0 ? DereferenceInstanceID(id) : nullptr;
    return object != nullptr && IsDerivedFrom(*object, Mirel::Material::kClassID)
               ? static_cast<Mirel::Material*>(object)
               : nullptr;
}

void SetGlobalVector(const char* name, float x, float y, float z, float w)
{
    const float value[4] = {x, y, z, w};
    GetGlobalShaderPassContext().properties.SetVector(GetPropertyID(name), value, false);
}

void SetGlobalFloat(const FastPropertyName& name, float value)
{
    GetGlobalShaderPassContext().properties.SetFloat(name.index, false, value);
}

// Whether emission mode draws a material: its lightmap flags name the emission asked for, and are
// not marked as having none (bit value 4).
bool WantsEmission(uint32_t flags, uint32_t lightmapFlags)
{
    // Bit 4 overrides the other two: flags 5 (4 + 1) draw nothing even when realtime emission is
    // asked for.
    if ((lightmapFlags & 4u) != 0)
        return false;
    // Each requested kind is matched with its own bit. Asking for realtime only, a material with
    // value 2 is skipped and one with value 3 is drawn.
    return ((flags & kGIRenderEmissionRealtime) != 0 && (lightmapFlags & 1u) != 0) ||
           ((flags & kGIRenderEmissionBaked) != 0 && (lightmapFlags & 2u) != 0);
}

bool IsRealDevice(GfxDevice& device)
{
    return device.GetRenderer() != kGfxRendererNull;
}

// Post-processing: the rendered image dilated and downsampled into the destination, or copied as
// it is.
void PostProcess(const std::vector<uint8_t>& image, int32_t width, int32_t height, uint8_t* destination,
                 int32_t downsampleSteps, int32_t dilationPasses, bool postProcess, const GIChartIdMap* idMap)
{
    // The destination size depends on this choice: dilation and downsampling write the reduced
    // image, while the plain copy writes all width x height x 4 bytes whatever downsampleSteps
    // says.
    if (postProcess)
        DilateAndDownsample(image.data(), width, height, downsampleSteps, dilationPasses, destination, idMap);
    else
        std::memcpy(destination, image.data(), image.size());
}

bool RenderGI(GIRenderMode mode, int32_t width, int32_t height, const GIRenderRequestEntry* request, size_t count,
              uint8_t* destination, int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags, bool postProcess,
              const GIChartIdMap* idMap)
{
    std::vector<uint8_t> image;
    // On failure the destination is left untouched.
    const bool rendered = RenderMetaPassToImage(mode, width, height, request, count, flags, image);
    if (rendered)
        PostProcess(image, width, height, destination, downsampleSteps, dilationPasses, postProcess, idMap);
    return rendered;
}

// One dilation pass from source into target over width x height texels.
void DilatePass(const uint8_t* source, uint8_t* target, int32_t width, int32_t height, const int32_t* ids)
{
    // Source and target must be separate buffers: a texel filled in this pass must not feed its
    // neighbours in the same pass, so coverage grows by exactly one texel per pass.
    for (int32_t y = 0; y < height; ++y)
    {
        // At the borders the 3 x 3 window shrinks instead of repeating edge texels, so a corner in
        // a larger image looks at 2 x 2 texels.
        const int32_t y0 = y > 0 ? y - 1 : 0;
        const int32_t y1 = y + 1 < height ? y + 1 : height - 1;
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t texel = size_t(y) * size_t(width) + size_t(x);
            const uint8_t* own = source + texel * 4;
            // A covered texel is copied unchanged; dilation never blurs rendered data.
            if (own[3] != 0)
            {
                std::memcpy(target + texel * 4, own, 4);
                continue;
            }
            const int32_t x0 = x > 0 ? x - 1 : 0;
            const int32_t x1 = x + 1 < width ? x + 1 : width - 1;
            const int32_t ownId = ids != nullptr ? ids[texel] : 0;
            float sum[3] = {0, 0, 0};
            float weights = 0.0f;
            int32_t covered = 0;
            for (int32_t ny = y0; ny <= y1; ++ny)
            {
                for (int32_t nx = x0; nx <= x1; ++nx)
                {
                    const size_t neighbour = size_t(ny) * size_t(width) + size_t(nx);
                    const uint8_t* n = source + neighbour * 4;
                    // The empty texel itself lies in the window but drops out here through its
                    // alpha of 0. With an id map, neighbours from another chart are ignored, so
                    // colour does not bleed between charts.
                    if (n[3] == 0 || (ids != nullptr && ids[neighbour] != ownId))
                        continue;
                    const float weight = float(n[3]) / 255.0f;
                    sum[0] += float(n[0]) / 255.0f * weight;
                    sum[1] += float(n[1]) / 255.0f * weight;
                    sum[2] += float(n[2]) / 255.0f * weight;
                    weights += weight;
                    ++covered;
                }
            }
            // Without covered neighbours the output keeps what it held.
            if (covered == 0)
                continue;
            uint8_t* out = target + texel * 4;
            // Dividing by the summed alpha gives a weighted mean. Red 200 at alpha 255 and red 100
            // at alpha 51 give (0.784 + 0.078) / 1.2 = 0.719, stored as 183. The divisor is above
            // 0, since each counted neighbour has an alpha of at least 1.
            for (int c = 0; c < 3; ++c)
                out[c] = uint8_t(sum[c] / weights * 255.0f);
            // Alpha becomes the plain mean over the covered neighbours, not over the whole window:
            // 255 and 51 give 153. A non-zero result makes this texel a source for the next pass.
            out[3] = uint8_t(weights / float(covered) * 255.0f);
        }
    }
}

// A 2 x 2 box average of width x height texels into (width / 2) x (height / 2), in place.
void Downsample(uint8_t* texels, int32_t width, int32_t height)
{
    // Integer halves drop the last column or row of an odd size: 5 x 5 becomes 2 x 2.
    const int32_t halfWidth = width / 2, halfHeight = height / 2;
    for (int32_t y = 0; y < halfHeight; ++y)
    {
        const uint8_t* row0 = texels + size_t(2 * y) * size_t(width) * 4;
        const uint8_t* row1 = row0 + size_t(width) * 4;
        // Working in place is possible because the output is packed at the half width: its write
        // position never runs ahead of the texels still to be read.
        uint8_t* out = texels + size_t(y) * size_t(halfWidth) * 4;
        // The bytes are summed as int, so four times 255 does not overflow, and the shift rounds
        // down: 10, 11, 12 and 14 give 47 >> 2 = 11. Alpha is averaged like the colours, which are
        // not weighted by it here.
        for (int32_t x = 0; x < halfWidth; ++x)
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] =
                    uint8_t((row0[x * 8 + c] + row0[x * 8 + 4 + c] + row1[x * 8 + c] + row1[x * 8 + 4 + c]) >> 2);
    }
}
} // namespace

bool RenderGIAlbedo(int32_t width, int32_t height, const GIRenderRequestEntry* request, size_t count,
                    uint8_t* destination, int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags,
                    bool postProcess, const GIChartIdMap* idMap)
{
    GfxDevice* device = GetGfxDevicePtr();
    // The null renderer counts as no device, because it could not produce an image.
    if (device == nullptr || !IsRealDevice(*device))
    {
        LogMessage("Error: Global Illumination requires a graphics device to render albedo.", 0, "", 0, kLogError, 0, 0,
                   0);
        return false;
    }
    return RenderGI(kGIRenderModeAlbedo, width, height, request, count, destination, downsampleSteps, dilationPasses,
                    flags, postProcess, idMap);
}

bool RenderGIEmission(int32_t width, int32_t height, const GIRenderRequestEntry* request, size_t count,
                      uint8_t* destination, int32_t downsampleSteps, int32_t dilationPasses, uint32_t flags,
                      bool postProcess, const GIChartIdMap* idMap)
{
    // A missing device is turned into false further down, in RenderMetaPassToImage, without a
    // logged error.
    return RenderGI(kGIRenderModeEmission, width, height, request, count, destination, downsampleSteps, dilationPasses,
                    flags, postProcess, idMap);
}

bool RenderMetaPassToImage(GIRenderMode mode, int32_t width, int32_t height, const GIRenderRequestEntry* request,
                           size_t count, uint32_t flags, std::vector<uint8_t>& image)
{
    if (width <= 0 || height <= 0)
        return false;
    // From here on, a failure leaves the caller a zeroed image of full size; a bad size above
    // leaves the old contents alone.
    image.assign(size_t(width) * size_t(height) * 4, 0);
    GfxDevice* devicePtr = GetGfxDevicePtr();
    if (devicePtr == nullptr)
        return false;
    GfxDevice& device = *devicePtr;
    TempBufferPool& pool = GetTempBufferPool();
    // Emission asks the pool for a linear buffer, while albedo passes 0. The device's sRGB write
    // state is then set from what the buffer itself reports.
    const int32_t readWrite = mode == kGIRenderModeEmission ? TempBufferPool::kReadWriteLinear : 0;
    RenderTexture* target = pool.GetTempBuffer(width, height, 0, kRenderTextureARGB32, 0, readWrite, 1);
    if (target == nullptr)
        return false;

    bool read = false;
    // Read before the target changes it and put back after the frame scope has ended.
    const bool savedSRGBWrite = device.GetSRGBWrite();
    {
        FrameScope frame(device);
        device.SetSRGBWrite(target->GetSRGBReadWrite());
        RenderTexture::BindAsRenderTarget(target, 0, -1, 0);
        // Alpha 0 marks a texel that nothing was drawn on, which is what the dilation tests for.
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        {
            SavedDeviceMatrices saved(device);
            device.SetInvertProjectionMatrix(false);
            Matrix4x4f matrix;
            // Coordinates from 0 to 1 span the whole target: x = 0.5 lands in the middle of it at
            // any resolution.
            matrix.SetOrtho(0, 1, 0, 1, -1, 1);
            device.SetProjectionMatrix(matrix);
            matrix.SetIdentity();
            device.SetViewMatrix(matrix);
            device.SetWorldMatrix(matrix);

            DrawMetaPass(flags, request, count, mode);
            // Again in wireframe, so that texels only a sliver triangle's edge touches are covered
            // too (devices without wireframe draw the same pass twice).
            const bool wireframe = device.GetWireframe();
            device.SetWireframe(true);
            DrawMetaPass(flags, request, count, mode);
            device.SetWireframe(wireframe);

            // The view wraps the image's own memory with tightly packed rows (256 bytes for a
            // width of 64), so the readback writes straight into the caller's vector.
            ImageReference view(kTexFormatARGB32, width, height, width * 4, image.data());
            // This has to come while the target is still bound and before it goes back to the
            // pool.
            read = device.ReadbackImage(view, 0, 0, width, height, 0, 0);
        }
        pool.ReleaseTempBuffer(target);
    }
    // A, R, G, B to R, G, B, A.
    for (size_t i = 0; i < image.size(); i += 4)
    {
        // Alpha is held aside because the first move overwrites it: (255, 10, 20, 30) becomes (10,
        // 20, 30, 255). The reordering also runs after a failed readback, whose result is only
        // returned at the end.
        const uint8_t alpha = image[i];
        image[i] = image[i + 1];
        image[i + 1] = image[i + 2];
        image[i + 2] = image[i + 3];
        image[i + 3] = alpha;
    }
    device.SetSRGBWrite(savedSRGBWrite);
    // Unbinds the pooled target, which was already given back and may be handed to another user.
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    return read;
}

void DrawMetaPass(uint32_t flags, const GIRenderRequestEntry* request, size_t count, GIRenderMode mode)
{
    Mirel::Material* defaultMaterial = Mirel::Material::GetDefaultMaterial();
    // The fallback is looked up once for all entries; a missing default material gives -1 here and
    // is caught where the fallback is used.
    const int32_t defaultPass = FindMetaPassIndex(defaultMaterial);

    // Albedo mode turns the albedo output on even without its flag. Emission depends on the flags
    // alone, so both outputs can be on in one draw.
    const bool albedo = (flags & kGIRenderAlbedo) != 0 || mode == kGIRenderModeAlbedo;
    const bool emission = (flags & (kGIRenderEmissionRealtime | kGIRenderEmissionBaked)) != 0;
    SetGlobalVector("mirel_MetaVertexControl", 0, 1, 0, 0);
    SetGlobalVector("mirel_MetaFragmentControl", albedo ? 1.0f : 0.0f, emission ? 1.0f : 0.0f, 0, 0);
    const LightmapSettings* lightmaps = GetLightmapSettings();
    // Without lightmap settings the boost is neutral. The shader gets the reciprocal: a boost of 2
    // is sent as 0.5.
    const float boost = lightmaps != nullptr ? lightmaps->GetGISettings().m_AlbedoBoost : 1.0f;
    SetGlobalFloat(s_OneOverOutputBoost, 1.0f / boost);
    SetGlobalFloat(s_MaxOutputValue, kMaxOutputValue);
    SetGlobalFloat(s_UseLinearSpace, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);

    GfxDevice& device = GetGfxDevice();
    ITerrainManager* terrains = GetTerrainManager();
    std::vector<std::pair<Mirel::Material*, int32_t>> pairs;
    for (size_t i = 0; i < count; ++i)
    {
        const GIRenderRequestEntry& entry = request[i];
        // The vector is reused across entries to keep its capacity, so it must be emptied for each
        // one.
        pairs.clear();
        Mesh* mesh = nullptr;
        Mesh* additional = nullptr;
        Object* terrain = nullptr;
        Mirel::Material* terrainMaterial = nullptr;
        int32_t terrainTexture = -1;
        if (MeshRenderer* renderer = FindMeshRendererByInstanceID(entry.instanceId))
        {
            mesh = renderer->GetCachedMesh();
            additional = renderer->GetAdditionalVertexStreams();
            // The slot number doubles as the sub-mesh index, so slot 2 draws sub-mesh 2. Null
            // materials are kept in the list on purpose: the loop below gives them the default
            // material.
            for (int32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot)
                pairs.emplace_back(ResolveMaterial(renderer->GetMaterial(slot).GetInstanceID()), slot);
        }
        else if (terrains != nullptr && (terrain = FindTerrainByInstanceID(entry.instanceId)) != nullptr)
        {
            // The call also sets terrainTexture, the texture slot whose scale and offset are
            // changed here and put back after the draw.
            terrainMaterial = terrains->GetTerrainGIMaterial(*terrain, terrainTexture);
            mesh = terrains->GetTerrainGIMesh();
            if (terrainMaterial != nullptr)
            {
                // The entry's four floats are the scale (first two) and the offset (last two). The
                // terrain mesh is requested without naming a terrain, so this is what selects the
                // part of the texture to sample.
                terrainMaterial->SetTextureScaleOffset(terrainTexture, &entry.terrainScaleOffset[0],
                                                       &entry.terrainScaleOffset[2]);
                pairs.emplace_back(terrainMaterial, 0);
            }
        }
        if (mesh != nullptr && !pairs.empty())
        {
            // Both names get the same rectangle, so a shader reading either one places the object
            // at the same spot in the target.
            device.GetBuiltinParamValues().SetVector("mirel_LightmapST", entry.lightmapScaleOffset);
            device.GetBuiltinParamValues().SetVector("mirel_DynamicLightmapST", entry.lightmapScaleOffset);
            for (const auto& [pairMaterial, subMesh] : pairs)
            {
                Mirel::Material* material = pairMaterial;
                int32_t pass = FindMetaPassIndex(material);
                if (material == nullptr || pass < 0)
                {
                    // Material and pass are replaced together, because a pass index only has
                    // meaning in its own material's shader.
                    material = defaultMaterial;
                    pass = defaultPass;
                }
                if (material == nullptr || pass < 0)
                {
                    LogPrintf("%s", "GI: material does not have Meta pass, and could not find default material. "
                                    "Object will not be affecting GI.\n");
                    continue;
                }
                // The test runs after the fallback, so it uses the flags of the material that is
                // really drawn. In albedo mode no material is left out for its flags.
                if (mode == kGIRenderModeEmission && !WantsEmission(flags, material->GetLightmapFlags()))
                    continue;
                // The shader and its active sub-shader are known to exist here: FindMetaPassIndex
                // returned a pass of 0 or more only after finding both.
                Shader* shader = material->GetShader();
                Corvan::Pass* metaPass = shader->GetRuntimeShader()->GetActiveSubShader().GetPass(pass);
                // A null result means the pass could not be set up, and this sub-mesh is skipped.
                if (const ShaderChannelBindings* bindings =
                        material->SetPassWithShader(metaPass, GetGlobalShaderPassContext(), shader, pass))
                    DrawMeshSubset(*bindings, *mesh, subMesh, additional);
            }
        }
        // The scale and offset were written into the material itself, so they go back to 1 and 0
        // here, also when no mesh was there to draw. Otherwise later uses of the material would
        // keep this terrain's values.
        if (terrainMaterial != nullptr)
        {
            static constexpr float kUnitScale[2] = {1, 1};
            static constexpr float kNoOffset[2] = {0, 0};
            terrainMaterial->SetTextureScaleOffset(terrainTexture, kUnitScale, kNoOffset);
        }
    }
}

void DilateAndDownsample(const uint8_t* image, int32_t width, int32_t height, int32_t downsampleSteps,
                         int32_t dilationPasses, uint8_t* destination, const GIChartIdMap* idMap)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    // Work happens on a copy, so the caller's image is not modified.
    std::vector<uint8_t> first(image, image + bytes);
    // Zeroed because DilatePass leaves a texel alone when it finds no covered neighbour; such
    // texels must read as uncovered.
    std::vector<uint8_t> second(bytes, 0);
    // A map of another size does not describe these texels: dilate without it.
    const int32_t* ids = idMap != nullptr && idMap->ids != nullptr && idMap->width == width && idMap->height == height
                             ? idMap->ids
                             : nullptr;
    for (int32_t pass = 0; pass < dilationPasses; ++pass)
    {
        DilatePass(first.data(), second.data(), width, height, ids);
        // After the swap, first holds the newest result whatever the number of passes, including
        // none. Three passes extend each chart by up to three texels.
        first.swap(second);
    }
    int32_t w = width, h = height;
    // Every step halves the size, as the caller sized the destination for.
    for (int32_t step = 0; step < downsampleSteps; ++step)
    {
        // Downsampling follows dilation, so that empty texels next to a chart already carry its
        // colour and do not darken the averages at its edge.
        Downsample(first.data(), w, h);
        w /= 2;
        h /= 2;
    }
    // The destination needs room for the reduced size only: 512 x 256 after two steps is 128 x 64,
    // or 32768 bytes. A side halved down to 0 copies nothing.
    std::memcpy(destination, first.data(), size_t(w) * size_t(h) * 4);
}

int32_t FindMetaPassIndex(const Mirel::Material* material)
{
    if (material == nullptr)
        return -1;
    Shader* shader = material->GetShader();
    const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    // A material without a shader, a runtime shader or sub-shaders counts as having no Meta pass,
    // which sends callers to the default material.
    if (tree == nullptr || tree->GetSubShaderCount() == 0)
        return -1;
    const Corvan::SubShader& subShader = tree->GetActiveSubShader();
    // The search runs from the last pass to the first, so the last of several Meta passes wins.
    for (int32_t i = subShader.GetPassCount() - 1; i >= 0; --i)
        if (subShader.GetPass(i)->state.lightMode == kShaderLightModeMeta)
            return i;
    return -1;
}

MeshRenderer* FindMeshRendererByInstanceID(int32_t instanceId)
{
    return static_cast<MeshRenderer*>(FindExactly(instanceId, MeshRenderer::kClassID));
}

// Terrains stay plain Objects here: they are recognised by class id alone and handled through the
// terrain manager.
Object* FindTerrainByInstanceID(int32_t instanceId)
{
    return FindExactly(instanceId, kTerrainClassID);
}

Light* FindLightByInstanceID(int32_t instanceId)
{
    return static_cast<Light*>(FindExactly(instanceId, Light::kClassID));
}
