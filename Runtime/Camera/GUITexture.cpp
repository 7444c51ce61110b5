/*
 * Draws a texture into a screen rectangle as a single quad or a 3 x 3 grid. The main
 * DrawGUITexture writes the geometry into a chunk of the device's dynamic buffer, puts the texture
 * into the chosen material's property sheet and then draws that same chunk once for each usable
 * pass. The two shorter overloads forward to it with the whole texture as source. The built-in
 * material is remembered by instance id between draws and made again when it is gone.
 */
#include "Runtime/Camera/GUITexture.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Filters/Mesh/VertexData.h"
#include "Runtime/Filters/Mesh/VertexFormat.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Textures/Texture.h"

#include <cmath>

using Mirel::Material;

namespace
{
// These channels have to agree with the members of GUITextureVertex, as the vertex format and the
// draw call both use them to describe the chunk.
constexpr uint32_t kGUITextureChannels =
    kShaderChannelVertexMask | kShaderChannelColorMask | kShaderChannelTexCoord0Mask;
constexpr uint32_t kVertexStride = sizeof(GUITextureVertex);
// Three position floats, four colour bytes and two coordinate floats: 12 + 4 + 8. Padding or a new
// member would put the chunk's stride out of step with the channels.
static_assert(kVertexStride == 24);
// Textures of this usage mode keep their padded size on the device.
constexpr int32_t kPaddedUsageMode = 6;

InstanceID s_GUITextureMaterial = 0;

int32_t MainTexID()
{
    static const int32_t id = GetPropertyID("_MainTex");
    return id;
}

VertexFormatHolder& GUITextureFormatHolder()
{
    static VertexFormatHolder holder {kGUITextureChannels, nullptr, 0};
    return holder;
}

float RoundToPixel(float value)
{
    // Halves go up for either sign: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
    // Rounding therefore does not change direction at zero.
    return std::floor(value + 0.5f);
}

bool IsPowerOfTwo(int32_t value)
{
    // Subtracting one and masking clears the lowest set bit: 64 & 63 is 0, while 96 & 95 leaves
    // 64. Zero would pass the mask test, hence the check for a positive value.
    return value > 0 && (value & (value - 1)) == 0;
}

bool CanSampleNonPowerOfTwo(const Texture& texture)
{
    return texture.AllowsNonPowerOfTwoSize() || GetGraphicsCaps().npotSupport == kNPOTFull;
}
// The sub-shader the material's shader draws with.
int32_t ActiveSubShader(const Mirel::Material& material)
{
    Shader* shader = material.GetShader();
    return shader != nullptr && shader->GetRuntimeShader() != nullptr
               ? shader->GetRuntimeShader()->GetActiveSubShaderIndex()
               : 0;
}
} // namespace

uint32_t BuildGUITextureGeometry(const Rectf& screen, const Rectf& source, int32_t left, int32_t right, int32_t top,
                                 int32_t bottom, int32_t width, int32_t height, ColorRGBA32 color,
                                 GUITextureVertex* v, uint16_t* indices)
{
    // The edges are rounded, not the size: x 10.4 with width 20.3 spans 10 to 31. Two rectangles
    // that share an edge value thus still meet after rounding, at the price of a width that can
    // differ by a pixel.
    const float xMin = RoundToPixel(screen.x), xMax = RoundToPixel(screen.x + screen.width);
    const float yMin = RoundToPixel(screen.y), yMax = RoundToPixel(screen.y + screen.height);
    const float uMin = source.x, uMax = source.x + source.width;
    const float vMin = source.y, vMax = source.y + source.height;
    if (left == 0 && right == 0 && top == 0 && bottom == 0)
    {
        // The lowest v goes with yMax and the highest with yMin. The grid below keeps the same
        // pairing, with the bottom border at yMax.
        v[0] = {xMin, yMax, 0.0f, color, uMin, vMin};
        v[1] = {xMax, yMax, 0.0f, color, uMax, vMin};
        v[2] = {xMin, yMin, 0.0f, color, uMin, vMax};
        v[3] = {xMax, yMin, 0.0f, color, uMax, vMax};
        // Both triangles run the same way round and share the diagonal between vertices 1 and 2.
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        for (int i = 0; i < 6; ++i)
            indices[i] = quad[i];
        return 4;
    }
    // A texture of no size has no texels to keep: its borders take no texture range.
    const float w = width > 0 ? float(width) : 1.0f, h = height > 0 ? float(height) : 1.0f;
    // A border covers as many screen units as texels, so it is not stretched. For a rectangle from
    // 0 to 100, a 64 wide texture, the full source range, left 10 and right 20, xs is 0, 10, 80,
    // 100 and us is 0, 0.15625, 0.6875, 1.
    const float xs[4] = {xMin, xMin + float(left), xMax - float(right), xMax};
    const float us[4] = {uMin, uMin + float(left) / w, uMax - float(right) / w, uMax};
    const float ys[4] = {yMax, yMax - float(bottom), yMin + float(top), yMin};
    const float vs[4] = {vMin, vMin + float(bottom) / h, vMax - float(top) / h, vMax};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            v[4 * row + column] = {xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    uint16_t* out = indices;
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            // k is the cell's first corner, k + 1 its neighbour in the row and k + 4 the one in
            // the next row. Row 1, column 2 gives k = 6 and the triangles 6, 10, 7 and 7, 10, 11.
            // Nine cells of six indices make the 54 that the caller reserves.
            const uint16_t k = uint16_t(4 * row + column);
            const uint16_t cell[6] = {k, uint16_t(k + 4), uint16_t(k + 1), uint16_t(k + 1), uint16_t(k + 4),
                                      uint16_t(k + 5)};
            for (int i = 0; i < 6; ++i)
                *out++ = cell[i];
        }
    }
    return 16;
}

Material* GetGUITextureMaterial()
{
    if (Material* kept = Material::FindKept(s_GUITextureMaterial))
        return kept;
    return Material::CreateKept(s_GUITextureMaterial,
                                GetResourceManagerBuiltins().GetBuiltinResource<Shader>("Internal-GUITexture.shader"));
}

void ReleaseGUITextureMaterial()
{
    // The id can outlast its object, so it is looked up before anything is destroyed.
    if (s_GUITextureMaterial != 0)
        if (Object* object = FindObjectInInstanceIDMap(s_GUITextureMaterial))
            DestroySingleObject(object);
    s_GUITextureMaterial = 0;
}

void GetGUITextureScale(int32_t w, int32_t h, int32_t dimension, bool canSampleNonPowerOfTwo, int32_t usageMode,
                        bool hasMipMaps, int32_t mipLimit, int32_t dataWidth, int32_t dataHeight, float scale[2])
{
    // Set first so that each early return, and an axis skipped below, leaves a scale of 1.
    scale[0] = scale[1] = 1.0f;
    if ((IsPowerOfTwo(w) && IsPowerOfTwo(h)) || dimension != kTexDim2D || canSampleNonPowerOfTwo ||
        usageMode == kPaddedUsageMode)
        return;
    const int32_t s = hasMipMaps ? mipLimit : 0;
    // Keeps the shifts below defined for a 32-bit integer.
    if (s < 0 || s > 30)
        return;
    // Image and data size are shifted by the same level before dividing: width 100 in data of 128
    // gives 100 / 128 = 0.78125 at level 0 and 50 / 64 at level 1. A data size shifted down to 0
    // skips its axis and so avoids a division by zero.
    const int32_t dw = dataWidth >> s, dh = dataHeight >> s;
    if (dw >= 1)
        scale[0] = float(w >> s) / float(dw);
    if (dh >= 1)
        scale[1] = float(h >> s) / float(dh);
}

void SetGUIMainTexture(ShaderPropertySheet& properties, Texture* texture)
{
    properties.SetTexture(MainTexID(), texture);
    // A sheet that does not report the property gets no scale or offset.
    if (!properties.HasProperty(MainTexID()))
        return;
    float scale[2] = {1.0f, 1.0f};
    const float offset[2] = {0.0f, 0.0f};
    if (texture != nullptr)
        GetGUITextureScale(texture->GetWidth(), texture->GetHeight(), texture->GetDimension(),
                           CanSampleNonPowerOfTwo(*texture), texture->GetUsageMode(), texture->HasMipMaps(),
                           Texture::GetMasterTextureLimit(), texture->GetGLWidth(), texture->GetGLHeight(), scale);
    properties.SetTextureScaleOffset(MainTexID(), scale, offset);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t left, int32_t right,
                    int32_t top, int32_t bottom, ColorRGBA32 color, Material* material)
{
    // Fetched even when the caller brings a material, so any call can create the built-in one.
    Material* defaultMaterial = GetGUITextureMaterial();
    if (texture == nullptr)
    {
        MIREL_LOG_ERROR("DrawGUITexture: texture is null");
        return;
    }
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    // This test must stay the same as the one in BuildGUITextureGeometry, which decides by itself
    // whether to write 4 or 16 vertices. If the two disagreed, it could write past the end of the
    // chunk.
    const bool sliced = left != 0 || right != 0 || top != 0 || bottom != 0;
    const uint32_t vertexCount = sliced ? 16 : 4, indexCount = sliced ? 54 : 6;
    DynamicVBOChunkHandle chunk;
    if (vbo == nullptr || !vbo->GetChunk(kVertexStride, vertexCount, indexCount, kPrimitiveTriangles, chunk) ||
        chunk.vertices == nullptr || chunk.indices == nullptr)
        return;
    BuildGUITextureGeometry(screenRect, sourceRect, left, right, top, bottom, texture->GetWidth(),
                            texture->GetHeight(), color, static_cast<GUITextureVertex*>(chunk.vertices), chunk.indices);
    // The geometry is complete at this point; the handle is still needed for the draws below.
    vbo->ReleaseChunk(chunk, vertexCount, indexCount);

    Material* chosen = material != nullptr ? material : defaultMaterial;
    if (chosen == nullptr)
        return;
    // The texture goes into the material's own built sheet.
    if (!chosen->IsBuilt())
        chosen->BuildProperties();
    // Comes before the reference to the data is taken, since unsharing may give the material
    // different data. The texture is then written to what this material uses from here on.
    chosen->UnshareMaterialData();
    SharedMaterialData& data = chosen->GetSharedMaterialData();
    data.SetFlag(SharedMaterialData::kPropertiesChanged);
    SetGUIMainTexture(data.properties, texture);

    VertexFormat* format = GetCachedVertexFormat(GUITextureFormatHolder());
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const int32_t passes = chosen->GetPassCount();
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        const ShaderChannelBindings* bindings = chosen->SetPass(pass, context, ActiveSubShader(*chosen));
        // A pass without bindings is left out, and the remaining ones still draw.
        if (bindings == nullptr)
            continue;
        // Looked up inside the loop because the channel mask belongs to the pass's own bindings.
        VertexDeclaration* declaration =
            format != nullptr ? format->GetVertexDeclaration(bindings->channelMask, nullptr) : nullptr;
        vbo->DrawChunk(chunk, *bindings, kGUITextureChannels, declaration, nullptr, 0);
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material)
{
    // Zero borders select the single quad.
    DrawGUITexture(screenRect, texture, Rectf {0.0f, 0.0f, 1.0f, 1.0f}, 0, 0, 0, 0, color, material);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int32_t left, int32_t right, int32_t top,
                    int32_t bottom, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screenRect, texture, Rectf {0.0f, 0.0f, 1.0f, 1.0f}, left, right, top, bottom, color, material);
}
