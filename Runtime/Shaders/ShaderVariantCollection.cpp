/*
 * Reads, writes and extends a map from shader references to variant lists, and draws the listed
 * variants once so that the device builds their programs. Reading or AddVariant fills m_Shaders
 * and parses each keyword text into the set that drawing uses. WarmUp then sees to the frame, the
 * triangle and the saved state, and DrawVariants picks and applies a pass for each variant it can
 * draw. DrawVariants overwrites the global keywords and relies on WarmUp to put them back.
 */
#include "Runtime/Shaders/ShaderVariantCollection.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderGlobals.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cstring>
#include <utility>

namespace
{
// The warm-up triangle: three vertices of position, normal, colour, two texture coordinates and
// tangent, every byte zero. Nothing is seen; the draw only makes the device build the programs.
constexpr uint32_t kWarmUpVertexStride = 60;
constexpr uint32_t kWarmUpVertexCount = 3;

VertexChannelsLayout WarmUpVertexLayout()
{
    // Formats: 0 float, 2 colour bytes.
    VertexChannelsLayout layout{};
    // The offsets add up to the stride: 12 + 12 + 4 + 8 + 8 + 16 bytes are 60, so the tangent at
    // 44 ends the vertex. A channel that changes size moves those after it and changes
    // kWarmUpVertexStride.
    layout.channels[kShaderChannelVertex] = {0, 0, 0, 3};
    layout.channels[kShaderChannelNormal] = {0, 12, 0, 3};
    layout.channels[kShaderChannelColor] = {0, 24, 2, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 28, 0, 2};
    layout.channels[kShaderChannelTexCoord1] = {0, 36, 0, 2};
    layout.channels[kShaderChannelTangent] = {0, 44, 0, 4};
    return layout;
}

// One bit for each channel that WarmUpVertexLayout fills; the two must list the same channels.
constexpr uint32_t kWarmUpChannels = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                     (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0) |
                                     (1u << kShaderChannelTexCoord1) | (1u << kShaderChannelTangent);

Shader* ResolveShader(const PPtr<Shader>& reference)
{
    // The id may belong to an object of another class, so the class is tested before the cast.
    Object* object = DereferenceInstanceID(reference.GetInstanceID());
    return object != nullptr && IsDerivedFrom(*object, Shader::kClassID) ? static_cast<Shader*>(object) : nullptr;
}
} // namespace

template <class TransferFunction>
void ShaderVariantCollection::ShaderVariant::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(keywords, "keywords");
    transfer.Transfer(passType, "passType");
    if constexpr (TransferFunction::IsReading() && !TransferFunction::IsRemapPPtrTransfer())
    {
        // Only the text is stored. The set is emptied first, so that a variant read over an older
        // one keeps none of its keywords.
        keywordSet.Reset();
        ParseShaderKeywordString(keywords, keywordSet);
    }
}

template <class TransferFunction>
void ShaderVariantCollection::ShaderInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(variants, "variants");
}

ShaderVariantCollection::ShaderVariantCollection(MemoryLabel label) : NamedObject(label) {}

template <class TransferFunction>
void ShaderVariantCollection::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // Map keys are constant: each entry moves to its remapped reference.
        ShaderMap remapped;
        for (auto& [reference, info] : m_Shaders)
        {
            PPtr<Shader> key = reference;
            transfer.Transfer(key, "first");
            // When two references become the same one, the first in the old order keeps its
            // variants and those of the second are dropped.
            remapped.try_emplace(key, std::move(info));
        }
        m_Shaders.swap(remapped);
    }
    else if constexpr (TransferFunction::IsReading())
    {
        // Every stored entry in order; the first of a reference is the one kept.
        std::multimap<PPtr<Shader>, ShaderInfo, ShaderReferenceLess> stored;
        transfer.Transfer(stored, "m_Shaders");
        m_Shaders.clear();
        for (auto& [reference, info] : stored)
            m_Shaders.try_emplace(reference, std::move(info));
    }
    else
    {
        transfer.Transfer(m_Shaders, "m_Shaders");
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ShaderVariantCollection)

void ShaderVariantCollection::AddVariant(Shader& shader, const core::string& keywords, int32_t passType)
{
    PPtr<Shader> reference;
    reference.SetInstanceID(shader.GetInstanceID());
    ShaderVariant variant;
    variant.keywords = keywords;
    variant.passType = passType;
    ParseShaderKeywordString(keywords, variant.keywordSet);
    // Makes the shader's entry on its first variant. Equal variants are not merged, and the pass
    // type is taken as given: DrawVariants leaves out those outside 0 to 11.
    m_Shaders[reference].variants.push_back(std::move(variant));
}

void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    // Set before the checks below, so a call with no device or an empty list also uses up the one
    // warm-up.
    m_WarmedUp = true;
    GfxDevice* device = GetGfxDevicePtr();
    if (m_Shaders.empty() || device == nullptr)
        return;

    // Only a frame begun here is ended here; inside a caller's frame the draws join that frame.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
    {
        device->BeginFrame();
        if (!device->IsValidState())
        {
            // BeginFrame has run, so EndFrame must match it even when nothing can be drawn.
            device->EndFrame();
            return;
        }
    }

    DynamicVBO* vbo = device->GetRenderer() != kGfxRendererNull ? device->GetDynamicVBO() : nullptr;
    DynamicVBOChunkHandle triangle;
    if (vbo != nullptr && vbo->GetChunk(kWarmUpVertexStride, kWarmUpVertexCount, 0, kPrimitiveTriangleStrip, triangle))
    {
        // The vertices are zeroed before the chunk is released; the release then reports three
        // vertices used and no indices.
        std::memset(triangle.vertices, 0, size_t(kWarmUpVertexStride) * kWarmUpVertexCount);
        vbo->ReleaseChunk(triangle, kWarmUpVertexCount, 0);

        // Through the device's own matrix calls: the helpers that do this live in the rendering
        // library, above this one.
        const Matrix4x4f world = device->GetWorldMatrix();
        const Matrix4x4f view = device->GetViewMatrix();
        const Matrix4x4f projection = device->GetProjectionMatrix();
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetProjectionMatrix(ortho);
        device->SetViewMatrix(identity);

        // A reference to the global set: each variant that reaches Apply replaces its contents,
        // hence the copy on the next line.
        ShaderKeywordSet& globalKeywords = GetGlobalShaderPassContext().keywords;
        const ShaderKeywordSet savedKeywords = globalKeywords;
        DrawVariants(*device, triangle);
        globalKeywords = savedKeywords;

        // The view resets the world, so it goes first.
        device->SetProjectionMatrix(projection);
        device->SetViewMatrix(view);
        device->SetWorldMatrix(world);
    }
    if (beganFrame)
        device->EndFrame();
}

void ShaderVariantCollection::DrawVariants(GfxDevice& device, const DynamicVBOChunkHandle& triangle)
{
    // Not tested for null: WarmUp calls here only after this buffer has given out the triangle.
    DynamicVBO* vbo = device.GetDynamicVBO();
    ShaderPassContext& context = GetGlobalShaderPassContext();
    const VertexChannelsLayout fullLayout = WarmUpVertexLayout();
    for (const auto& [reference, info] : m_Shaders)
    {
        Shader* shader = ResolveShader(reference);
        const Corvan::RuntimeShader* tree = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (tree == nullptr)
            continue;
        // A shader limit of -1 means that the global one applies. With a limit of 200, a
        // sub-shader of LOD 300 is passed over and one of 200 can be taken.
        const int32_t maximumLOD = tree->GetMaximumLOD() == -1 ? GetGlobalMaximumLOD() : tree->GetMaximumLOD();
        for (const ShaderVariant& variant : info.variants)
        {
            if (variant.passType < 0 || variant.passType >= kPassTypeCount)
                continue;
            // The first sub-shader within the LOD that has a pass of this type decides, whether
            // that pass draws or not.
            Corvan::Pass* pass = nullptr;
            for (const Corvan::SubShader* subShader : tree->GetSubShaders())
            {
                if (subShader->lod > maximumLOD)
                    continue;
                for (int32_t p = 0; p < subShader->GetPassCount() && pass == nullptr; ++p)
                {
                    if (subShader->GetPass(p)->state.lightMode == variant.passType)
                        pass = subShader->GetPass(p);
                }
                if (pass != nullptr)
                    break;
            }
            if (pass == nullptr || pass->disabled)
                continue;
            // Replaces the whole set, so no keyword of the variant before carries over into this
            // one.
            context.keywords = variant.keywordSet;
            const ShaderChannelBindings* channels = pass->Apply(0, tree->GetDefaultProperties(), context, shader);
            if (channels == nullptr)
                continue;
            // The declaration reads only what the pass's programs take.
            VertexChannelsLayout layout = fullLayout;
            // Clearing a channel leaves the offsets of the others alone: with only the vertex and
            // first texture-coordinate bits in the mask, positions are still read at 0 and
            // coordinates at 28.
            for (int32_t c = 0; c < kShaderChannelCount; ++c)
            {
                if ((channels->channelMask & (1u << c)) == 0)
                    layout.channels[c] = {};
            }
            vbo->DrawChunk(triangle, *channels, kWarmUpChannels, device.GetVertexDeclaration(layout), nullptr, 0);
        }
    }
}
