/*
 * Turns a mesh's vertex layout, a program's channel bindings and the bound streams into attribute
 * state on the call layer. The cache creates and destroys the declarations that carry a layout; at
 * set-up a bound shader component is followed to its channel, from there to the channel's stream,
 * and finally to a fixed attribute location. Locations from 1 upwards that received nothing are
 * disabled afterwards, so no array left by an earlier draw stays enabled there; location 0 is left
 * as it was.
 */
#include "Runtime/GfxDevice/GLES/Buffers/VertexInputGLES.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/CallLayer/GLCallLayerGLES.h"
#include "Runtime/GfxDevice/GLES/GLESCapsDetection.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"

#include <algorithm>

namespace
{
constexpr uint8_t kFormatColor32 = 2;
constexpr uint8_t kFormatInteger32 = 4;
constexpr int32_t kKindFloat = 0;
constexpr int32_t kKindNormalised = 1;
// Chosen from a channel's format during set-up; GetVertexComponentLocation never reports it.
constexpr int32_t kKindInteger = 2;
} // namespace

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelsLayout& layout)
{
    return MIREL_NEW(VertexDeclarationGLES, kMemGfxDevice, layout);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The cast relies on the cache holding only what CreateVertexDeclaration made, and the memory
    // label must match the one used there.
    MIREL_DELETE(static_cast<VertexDeclarationGLES*>(declaration), kMemGfxDevice);
}

int32_t GetVertexComponentLocation(int32_t component, int32_t* kind)
{
    *kind = kKindFloat;
    if (component == 0 || component == 2)
        return component;
    if (component == 1)
    {
        *kind = kKindNormalised;
        return 1;
    }
    if (component >= 4 && component <= 11)
        return component - 1;
    if (component >= 12 && component < kShaderInputCount)
    {
        *kind = kKindNormalised;
        // Component 12 gives location 0 and 13 gives 1, so these share locations with components
        // below 12.
        return component - 12;
    }
    return -1;
}

void SetupVertexAttributesGLES(GLCallLayerGLES& layer, const ShaderChannelBindings& bindings,
                               const VertexDeclarationGLES& declaration, const VertexStreamGLES* streams,
                               int32_t firstVertex, int32_t streamCount, int32_t defaultStreamVertexCount,
                               const DefaultVertexStreamsGLES* defaults)
{
    const int32_t maxAttributes = std::min(GetGLESCaps().maxVertexAttributes, int32_t(GLCallLayerGLES::kMaxVertexAttributes));
    uint32_t used = 0;
    for (int32_t component = 0; component < kShaderInputCount; ++component)
    {
        if ((bindings.inputMask & (1u << component)) == 0)
            continue;
        const int32_t channel = bindings.channels[component];
        if (channel < 0 || channel >= kShaderChannelCount)
            continue;
        const VertexChannelsLayout::Channel& entry = declaration.layout.channels[channel];
        // A stream index equal to streamCount is let through, as it marks a channel the mesh
        // lacks. With two streams, 0 and 1 are the mesh's own, 2 selects a default stream and 3 is
        // skipped.
        if (entry.dimension == 0 || entry.stream > streamCount)
            continue;

        VertexStreamGLES stream;
        if (entry.stream < streamCount)
        {
            stream = streams[entry.stream];
        }
        else
        {
            // The mesh has no data for the channel: the device's default stream stands in.
            if (defaultStreamVertexCount == 0 || defaults == nullptr)
                continue;
            const bool normalOrTangent = channel == kShaderChannelNormal || channel == kShaderChannelTangent;
            stream = normalOrTangent ? defaults->normalTangent : defaults->general;
        }
        if (stream.buffer == 0)
            continue;

        int32_t kind = kKindFloat;
        const int32_t location = GetVertexComponentLocation(component, &kind);
        if (location < 0)
        {
            LogPrintf("Warning: unspecified texcoord bound\n");
            continue;
        }
        if (location >= maxAttributes)
        {
            LogPrintf("Warning: Exceeds maximum vertex attributes.\n");
            continue;
        }
        // Must follow the location lookup, which writes the kind and would otherwise overwrite the
        // integer choice.
        if (entry.format == kFormatInteger32)
            kind = kKindInteger;
        const int32_t components = entry.format == kFormatColor32 ? 4 : entry.dimension;
        // With offset 12, stride 32 and first vertex 10 the data start at 12 + 320 = 332. Widening
        // before the multiplication keeps a large product from overflowing 32 bits where pointers
        // are wider.
        const uintptr_t offset = uintptr_t(entry.offset) + uintptr_t(stream.stride) * uintptr_t(firstVertex);
        used |= 1u << location;
        layer.SetVertexAttribute(location, stream.buffer, kind, components, entry.format, stream.stride,
                                 reinterpret_cast<const void*>(offset));
    }
    for (int32_t location = 1; location < maxAttributes; ++location)
        if ((used & (1u << location)) == 0)
            layer.DisableVertexAttribute(location);
}
