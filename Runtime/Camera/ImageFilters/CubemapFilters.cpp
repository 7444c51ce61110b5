#include "Runtime/Camera/ImageFilters/CubemapFilters.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Drawing/DeviceFrameScope.h"
#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Textures/RenderTexture.h"

#include <cmath>

using Mirel::Material;

namespace
{
constexpr float kDepthStep = 1.0f / 65536.0f;
constexpr float kFirstDepth = 1.0f - kDepthStep;
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kFilterTrilinear = 2;
constexpr uint32_t kLastFaceBit = 1u << 5;

// The direction each face's quad corner samples, faces +X, -X, +Y, -Y, +Z, -Z; corners (0,0),
// (1,0), (1,1), (0,1) of the quad.
constexpr float kFaceCorners[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

struct PropertyIds
{
    int32_t mainTex = GetPropertyID("_MainTex");
    int32_t texel = GetPropertyID("_Texel");
    int32_t level = GetPropertyID("_Level");
    int32_t scale = GetPropertyID("_Scale");
    int32_t radius = GetPropertyID("_Radius");
    int32_t texA = GetPropertyID("_TexA");
    int32_t texB = GetPropertyID("_TexB");
    int32_t value = GetPropertyID("_value");
};

const PropertyIds& Ids()
{
    static const PropertyIds ids;
    return ids;
}

enum CubeShader
{
    kCubeBlend,
    kCubeCopy,
    kCubeBlur,
    kCubeShaderCount
};

constexpr const char* kShaderNames[kCubeShaderCount] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"};

// By instance id, so a material the object system destroyed is made again instead of reused.
InstanceID s_Materials[kCubeShaderCount] = {};

Material* CubeMaterial(CubeShader which)
{
    if (Material* kept = Material::FindKept(s_Materials[which]))
        return kept;
    return Material::CreateKept(s_Materials[which], ScriptMapper::FindShaderInGlobalMap(kShaderNames[which]));
}

// One filter call's drawing state: the applied material and its vertex bindings, and the
// per-draw values handed to the device with each face.
class CubePassState
{
public:
    explicit CubePassState(GfxDevice& device) : m_Device(device), m_Sheet(kMemShader) {}

    GfxDevice& Device() { return m_Device; }
    ShaderPropertySheet& Sheet() { return m_Sheet; }

    void Select(Material& material)
    {
        if (&material == m_Material)
            return;
        m_Material = &material;
        Shader* shader = material.GetShader();
        const int32_t subShader = shader != nullptr && shader->GetRuntimeShader() != nullptr
                                      ? shader->GetRuntimeShader()->GetActiveSubShaderIndex()
                                      : 0;
        m_Channels = material.SetPass(0, GetGlobalShaderPassContext(), subShader);
    }

    // Draws the face of target's mip as a quad at depth z, with the sheet's values, which are then
    // dropped. The devices here need no clear of a freshly bound face.
    void DrawFace(RenderTexture* target, int32_t mip, int32_t face, float z)
    {
        RenderTexture::BindAsRenderTarget(target, mip, face, 0);
        LoadOrthoMatrix(false, m_Device, -1.0f, 100.0f);
        m_Device.SetShaderProperties(m_Sheet);
        m_Sheet.Clear(true);

        const float(&corners)[4][3] = kFaceCorners[face];
        // Quad vertices (0,0), (0,1), (1,1), (1,0) and the corners they sample.
        static constexpr int32_t kCornerOfVertex[4] = {0, 3, 2, 1};
        static constexpr float kVertices[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        m_Device.ImmediateBegin(kPrimitiveQuads, m_Channels);
        for (int32_t v = 0; v < 4; ++v)
        {
            const float* direction = corners[kCornerOfVertex[v]];
            m_Device.ImmediateTexCoordAll(direction[0], direction[1], direction[2]);
            m_Device.ImmediateVertex(kVertices[v][0], kVertices[v][1], z);
        }
        m_Device.ImmediateEnd();
    }

private:
    GfxDevice& m_Device;
    ShaderPropertySheet m_Sheet;
    Material* m_Material = nullptr;
    const ShaderChannelBindings* m_Channels = nullptr;
};

// The number of pixels across mip (0 once the chain has ended), without shifting past the width.
int32_t MipWidth(int32_t width, int32_t mip)
{
    return width > 0 && mip < 31 ? width >> mip : 0;
}

bool InMask(uint32_t mask, int32_t face)
{
    return (mask & (1u << face)) != 0;
}

// The level of b's blurred chain that a's mip t samples for glossy reflections.
float GlossyLevel(int32_t width, int32_t t)
{
    if (MipWidth(width, t) == 1)
        return 7.0f;
    const float gloss = float(t) / 6.0f;
    const float v = std::pow(gloss, 1.9f) * (2.0f * float(width));
    if (v < 1.0f)
        return -1.0f;
    int32_t e = 8;
    while (e > 0 && float(1 << e) > v)
        --e;
    const float power = float(1 << e);
    return float(e - 1) + (v - power) / power;
}
} // namespace

bool BlendCubemaps(Texture* a, Texture* b, RenderTexture* target, float factor)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (target == nullptr || device == nullptr)
        return false;
    Material* material = CubeMaterial(kCubeBlend);
    if (material == nullptr)
        return false;
    const PropertyIds& ids = Ids();
    material->SetTexture(ids.texA, a);
    material->SetTexture(ids.texB, b);
    // Written so that NaN blends nothing in.
    material->SetFloat(ids.value, factor > 0.0f ? (factor < 1.0f ? factor : 1.0f) : 0.0f);

    CubePassState state(*device);
    state.Select(*material);
    const int32_t width = target->GetWidth();
    for (int32_t mip = 0; MipWidth(width, mip) > 0; ++mip)
        for (int32_t face = 0; face < 6; ++face)
        {
            state.Sheet().SetFloat(ids.level, false, float(mip));
            state.DrawFace(target, mip, face, kFirstDepth);
        }
    RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
    return true;
}

int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, bool skipSeed, uint32_t faceMask, int32_t firstMip,
                        int32_t lastMip, bool finish)
{
    GfxDevice* device = GetGfxDevicePtr();
    if (a == nullptr || b == nullptr || device == nullptr)
        return -1;
    Material* copy = CubeMaterial(kCubeCopy);
    Material* blur = CubeMaterial(kCubeBlur);
    if (copy == nullptr || blur == nullptr)
        return -1;

    a->SetFilterMode(kFilterPoint);
    b->SetFilterMode(kFilterPoint);
    bool done = false;
    {
        SavedDeviceMatrices savedMatrices(*device);
        FrameScope frame(*device);
        CubePassState state(*device);
        const PropertyIds& ids = Ids();
        const int32_t width = a->GetWidth();
        const bool distinct = a != b;
        float z = kFirstDepth;

        // Draws the masked faces of target's mip from source sampled at level.
        const auto drawFaces = [&](Material& material, RenderTexture* source, RenderTexture* target, int32_t mip,
                                   float level, bool blurred, float texel) {
            state.Select(material);
            for (int32_t face = 0; face < 6; ++face)
            {
                if (!InMask(faceMask, face))
                    continue;
                ShaderPropertySheet& sheet = state.Sheet();
                sheet.SetTexture(ids.mainTex, source);
                if (blurred)
                {
                    sheet.SetFloat(ids.texel, false, texel);
                    sheet.SetFloat(ids.scale, false, 1.0f);
                    sheet.SetFloat(ids.radius, false, 3.0f);
                }
                sheet.SetFloat(ids.level, false, level);
                state.DrawFace(target, mip, face, z);
                z -= kDepthStep;
            }
        };
        const auto copyMip = [&](RenderTexture* source, RenderTexture* target, int32_t mip, float level) {
            drawFaces(*copy, source, target, mip, level, false, 0.0f);
        };

        // The blur chain: each mip blurred from the one above, odd ones into b, even ones into a.
        bool reachedLast = false;
        const float firstTexel = MipWidth(width, 1) > 0 ? 1.0f / float(MipWidth(width, 1)) : 0.0f;
        for (int32_t i = 1; MipWidth(width, i) > 0; ++i)
        {
            if (uint32_t(i) > uint32_t(lastMip))
                continue;
            if (i < firstMip)
            {
                // The mip the first blurred one reads, when it lives in b.
                if (distinct && i == firstMip - 1 && (i & 1) != 0 && !skipSeed)
                    copyMip(a, b, i, float(i));
            }
            else
            {
                const bool odd = (i & 1) != 0;
                const float texel = std::ldexp(firstTexel, i - 1);
                drawFaces(*blur, odd ? a : b, odd ? b : a, i, float(i - 1), true, texel);
            }
            reachedLast = MipWidth(width, i) == 1;
        }

        if (reachedLast && finish)
        {
            // b takes the whole blurred chain, then a the glossy levels sampled from it.
            for (int32_t j = 0; MipWidth(width, j) > 0; ++j)
                if (j < firstMip || (j & 1) == 0)
                    copyMip(a, b, j, float(j));
            b->SetFilterMode(kFilterTrilinear);
            for (int32_t t = 1; MipWidth(width, t) >= 1; ++t)
                copyMip(b, a, t, GlossyLevel(width, t));
            done = InMask(faceMask, 5);
        }
        else if (distinct)
        {
            for (int32_t i = 1; MipWidth(width, i) > 0; i += 2)
            {
                if (i < firstMip || uint32_t(i) > uint32_t(lastMip))
                    continue;
                copyMip(b, a, i, float(i));
                done = (faceMask & kLastFaceBit) != 0 && MipWidth(width, i) == 1;
            }
        }
        RenderTexture::BindAsRenderTarget(nullptr, 0, -1, 0);
        if (done)
            a->SetFilterMode(kFilterTrilinear);
    }
    return done ? 1 : 0;
}

void CleanupCubemapFilters()
{
    for (InstanceID& id : s_Materials)
    {
        if (id != 0)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
        id = 0;
    }
}
