// The Metal device's state objects, its pipeline and depth-stencil caches keyed by bytes, and the
// draw call, which applies only what changed.
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/Metal/MetalShell.h"

#include <algorithm>

using namespace MirelMetal;

namespace
{
// Turns the engine's blend, depth, stencil and raster descriptions into Metal state and issues the
// draws. The Create methods return one shared object for equal descriptions, so the Set methods
// can compare pointers and mark only real changes as dirty. DrawBuffers opens the pass, builds a
// key from the current programs, layout and attachment formats, and gets the pipeline from
// GetPipelineState. It then sends the dirty state to the encoder and draws each range. Metal
// descriptors come from Make, which autoreleases them, so its callers open an AutoreleasePool
// first.
template <class T> T* Make(NSBundle& bundle, const char* className)
{
    T* made = NewInstance<T>(bundle, className);
    if (made)
        made->autorelease();
    return made;
}

// Indexed by the engine's factor number, whose order differs from Metal's, so a plain cast would
// not do. Factors 5 and 10, for example, give source alpha and one minus source alpha, the usual
// transparency pair.
constexpr MTLBlendFactor kBlendFactors[11] = {
    MTLBlendFactorZero,         MTLBlendFactorOne,
    MTLBlendFactorDestinationColor, MTLBlendFactorSourceColor,
    MTLBlendFactorOneMinusDestinationColor, MTLBlendFactorSourceAlpha,
    MTLBlendFactorOneMinusSourceColor, MTLBlendFactorDestinationAlpha,
    MTLBlendFactorOneMinusDestinationAlpha, MTLBlendFactorSourceAlphaSaturated,
    MTLBlendFactorOneMinusSourceAlpha};

MTLBlendFactor BlendFactor(uint8_t factor)
{
    return factor < 11 ? kBlendFactors[factor] : MTLBlendFactorZero;
}

MTLBlendOperation BlendOperation(uint8_t operation)
{
    // Operations 0 to 4 have the same numbers as Metal's add, subtract, reverse subtract, min and
    // max, so a cast is enough. Other values fall back to add.
    return operation <= 4 ? MTLBlendOperation(operation) : MTLBlendOperationAdd;
}

MTLCompareFunction CompareFunction(int32_t function)
{
    // The engine counts from 1 and Metal from 0: 4 becomes 3, less-or-equal. Zero and values out
    // of range mean always pass, which GetDepthStencilState relies on when there is no depth
    // state.
    return function >= 1 && function <= 8 ? MTLCompareFunction(function - 1) : MTLCompareFunctionAlways;
}

MTLStencilOperation StencilOperation(uint8_t operation)
{
    // The eight values match Metal's numbering, and anything larger leaves the stencil value as it
    // is.
    return operation <= 7 ? MTLStencilOperation(operation) : MTLStencilOperationKeep;
}

MTLPrimitiveType PrimitiveType(int32_t topology)
{
    switch (topology)
    {
    case kPrimitiveTriangleStrip:
        return MTLPrimitiveTypeTriangleStrip;
    case kPrimitiveLines:
        return MTLPrimitiveTypeLine;
    case kPrimitiveLineStrip:
        return MTLPrimitiveTypeLineStrip;
    case kPrimitivePoints:
        return MTLPrimitiveTypePoint;
    default:
        return MTLPrimitiveTypeTriangle;
    }
}

// Feeds the statistics only. n is the index count, or the vertex count without indices. Incomplete
// primitives are dropped: 7 triangle-list indices give 2, a strip of 5 gives 3, and a strip of 1
// is held at 0 instead of going negative. Eight quad vertices count as 4 triangles.
int32_t PrimitiveCount(int32_t topology, int32_t n)
{
    switch (topology)
    {
    case kPrimitiveTriangles:
        return n / 3;
    case kPrimitiveTriangleStrip:
        return std::max(0, n - 2);
    case kPrimitiveQuads:
        return (n / 4) * 2;
    case kPrimitiveLines:
        return n / 2;
    case kPrimitiveLineStrip:
        return std::max(0, n - 1);
    case kPrimitivePoints:
        return n;
    default:
        return 0;
    }
}

// The engine's channel formats: 0 float, 1 half, 2 colour (four normalised bytes), 3 byte.
MTLVertexFormat VertexFormat(uint8_t kind, uint8_t components)
{
    // The additions work because Metal numbers the formats of one family consecutively: 3 float
    // components give Float + 2, which is Float3. The half and byte families start at two
    // components here, so a single one is invalid.
    if (kind == 0 && components >= 1 && components <= 4)
        return MTLVertexFormat(MTLVertexFormatFloat + (components - 1));
    if (kind == 1 && components >= 2 && components <= 4)
        return MTLVertexFormat(MTLVertexFormatHalf2 + (components - 2));
    if (kind == 2)
        return MTLVertexFormatUChar4Normalized;
    if (kind == 3 && components >= 2 && components <= 4)
        return MTLVertexFormat(MTLVertexFormatUChar2 + (components - 2));
    return MTLVertexFormatInvalid;
}

// Returns the map's one object for this description, making it on first use. The map owns it
// through a unique_ptr, so the returned pointer stays the same when the map grows. Callers must
// not delete it.
template <class Head, class Desc, class Map> Head* GetOrCreate(Map& map, const Desc& description)
{
    auto found = map.find(description);
    if (found == map.end())
    {
        auto state = std::make_unique<Head>();
        state->sourceState = description;
        found = map.emplace(description, std::move(state)).first;
    }
    return found->second.get();
}

} // namespace

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& state)
{
    return GetOrCreate<DeviceBlendState>(m_BlendStates, state);
}

DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& state)
{
    // The key starts as zeroed bytes and takes just the two fields that matter. Padding or other
    // content in the caller's struct therefore cannot produce a second object for the same depth
    // state.
    GfxDepthState key{};
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.depthWrite = state.depthWrite;
    key.depthFunc = state.depthFunc;
    return GetOrCreate<DeviceDepthState>(m_DepthStates, key);
}

DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& state)
{
    return GetOrCreate<DeviceStencilState>(m_StencilStates, state);
}

DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& state)
{
    return GetOrCreate<DeviceRasterState>(m_RasterStates, state);
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state != m_Raster)
    {
        m_Raster = state;
        m_RasterDirty = true;
    }
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_Depth)
    {
        m_Depth = state;
        m_DepthStencilDirty = true;
    }
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int32_t stencilRef)
{
    // The reference value is not part of the stencil object, yet it is sent to the encoder in the
    // same step of DrawBuffers, so a change of reference alone must also set the flag.
    if (state != m_Stencil || stencilRef != m_StencilRef)
    {
        m_Stencil = state;
        m_StencilRef = stencilRef;
        m_DepthStencilDirty = true;
    }
}

// Looks the key up and builds the pipeline on a miss. The key holds pointers to the programs, the
// declaration and the blend description, so two of these with equal contents but different
// addresses count as different. The map keeps the reference returned by Metal; callers only borrow
// it. The result can be null.
MTLRenderPipelineState* GfxDeviceMetal::GetPipelineState(const MetalPipelineKey& key)
{
    ++m_PipelineProbes;
    const auto found = m_Pipelines.find(key);
    if (found != m_Pipelines.end())
        return found->second;
    AutoreleasePool pool(*m_Bundle);
    auto* descriptor = Make<MTLRenderPipelineDescriptor>(*m_Bundle, "MTLRenderPipelineDescriptor");
    descriptor->setDepthAttachmentPixelFormat(MTLPixelFormat(key.depthFormat));
    descriptor->setStencilAttachmentPixelFormat(MTLPixelFormat(key.stencilFormat));
    // Metal needs at least one sample, so a count of 0 becomes 1.
    descriptor->setSampleCount(std::max<NSUInteger>(1, key.sampleCount));
    for (int i = 0; i < key.colorCount && i < 8; ++i)
    {
        auto* attachment = Make<MTLRenderPipelineColorAttachmentDescriptor>(
            *m_Bundle, "MTLRenderPipelineColorAttachmentDescriptor");
        attachment->setPixelFormat(MTLPixelFormat(key.colorFormats[i]));
        if (key.blend && key.colorFormats[i] != 0)
        {
            const GfxBlendState& blend = *key.blend;
            // One, zero, add with all four channels written is a plain overwrite, which a new
            // attachment descriptor already does, so nothing is set. A write mask of 7 with the
            // same factors takes the branch below: the blend still yields the source colour, but
            // the mask is applied.
            const bool opaque = blend.srcBlend == 1 && blend.dstBlend == 0 && blend.srcBlendAlpha == 1 &&
                                blend.dstBlendAlpha == 0 && blend.blendOp == 0 && blend.blendOpAlpha == 0 &&
                                blend.renderTargetWriteMask == 15;
            if (!opaque)
            {
                attachment->setBlendingEnabled(true);
                attachment->setRgbBlendOperation(BlendOperation(blend.blendOp));
                attachment->setAlphaBlendOperation(BlendOperation(blend.blendOpAlpha));
                attachment->setSourceRGBBlendFactor(BlendFactor(blend.srcBlend));
                attachment->setDestinationRGBBlendFactor(BlendFactor(blend.dstBlend));
                attachment->setSourceAlphaBlendFactor(BlendFactor(blend.srcBlendAlpha));
                attachment->setDestinationAlphaBlendFactor(BlendFactor(blend.dstBlendAlpha));
                attachment->setWriteMask(blend.renderTargetWriteMask);
            }
        }
        descriptor->colorAttachments().setObject(attachment, NSUInteger(i));
    }
    descriptor->setVertexFunction(key.vertexProgram ? key.vertexProgram->function : nullptr);
    descriptor->setFragmentFunction(key.fragmentProgram ? key.fragmentProgram->function : nullptr);
    if (key.fragmentProgram && !key.fragmentProgram->name.empty())
        descriptor->setLabel(key.fragmentProgram->name);
    if (m_DebugLog)
        LogPrintf("pipeline vertex: %p '%s', fragment: %p '%s'\n", static_cast<const void*>(key.vertexProgram),
                  key.vertexProgram ? key.vertexProgram->name.c_str() : "",
                  static_cast<const void*>(key.fragmentProgram),
                  key.fragmentProgram ? key.fragmentProgram->name.c_str() : "");

    auto* vertexDescriptor = Make<MTLVertexDescriptor>(*m_Bundle, "MTLVertexDescriptor");
    // Entries 0 to 3 are the mesh's own streams. Entry 4 stands for the constant default attribute
    // data.
    bool streamUsed[5] = {};
    for (int i = 0; i < 16; ++i)
    {
        if ((key.attributeMask & (1u << i)) == 0)
            continue;
        VertexChannelsLayout::Channel channel{4, 0, 0, 4};
        if (i < kShaderChannelCount && key.declaration && key.declaration->layout.channels[i].dimension != 0)
            channel = key.declaration->layout.channels[i];
        auto* attribute = Make<MTLVertexAttributeDescriptor>(*m_Bundle, "MTLVertexAttributeDescriptor");
        attribute->setFormat(VertexFormat(channel.format, channel.dimension));
        attribute->setOffset(channel.offset);
        // Stream k is read from buffer index k + 1, so streams 0 to 3 use 1 to 4 and the defaults
        // use 5. The layouts below and the setVertexBuffer calls in DrawBuffers must keep the same
        // shift.
        attribute->setBufferIndex(NSUInteger(channel.stream) + 1);
        vertexDescriptor->attributes().setObject(attribute, NSUInteger(i));
        streamUsed[std::min<uint8_t>(channel.stream, 4)] = true;
    }
    for (int j = 0; j < 4; ++j)
        if (key.strides[j] != 0 && streamUsed[j])
        {
            auto* layout = Make<MTLVertexBufferLayoutDescriptor>(*m_Bundle, "MTLVertexBufferLayoutDescriptor");
            layout->setStride(key.strides[j]);
            layout->setStepFunction(MTLVertexStepFunctionPerVertex);
            layout->setStepRate(1);
            vertexDescriptor->layouts().setObject(layout, NSUInteger(j) + 1);
        }
    if (streamUsed[4])
    {
        auto* layout = Make<MTLVertexBufferLayoutDescriptor>(*m_Bundle, "MTLVertexBufferLayoutDescriptor");
        // One 16-byte value serves all vertices. Metal requires a step rate of 0 with the constant
        // step function.
        layout->setStride(16);
        layout->setStepFunction(MTLVertexStepFunctionConstant);
        layout->setStepRate(0);
        vertexDescriptor->layouts().setObject(layout, 5);
    }
    descriptor->setVertexDescriptor(vertexDescriptor);

    NSError* error = nullptr;
    MTLRenderPipelineState* state = m_Device->newRenderPipelineStateWithDescriptor(descriptor, &error);
    if (state == nullptr)
        LogPrintf("Metal: Error creating pipeline state: %s\n%s\n",
                  error ? error->localizedDescription().c_str() : "", error ? error->localizedFailureReason().c_str() : "");
    // A failed build is stored as null too. Later draws with this key find the null and are
    // skipped, without another compile attempt or log line.
    m_Pipelines.emplace(key, state);
    return state;
}

MTLDepthStencilState* GfxDeviceMetal::GetDepthStencilState(const MetalDepthStencilKey& key)
{
    const auto found = m_DepthStencils.find(key);
    if (found != m_DepthStencils.end())
        return found->second;
    AutoreleasePool pool(*m_Bundle);
    MTLStencilDescriptor* front = nullptr;
    MTLStencilDescriptor* back = nullptr;
    // Without a stencil attachment both faces stay null, whatever the stencil state asks for.
    if (key.stencil && key.hasStencil)
    {
        auto makeFace = [&](const GfxStencilFaceState& face) {
            auto* stencil = Make<MTLStencilDescriptor>(*m_Bundle, "MTLStencilDescriptor");
            stencil->setStencilCompareFunction(CompareFunction(face.stencilFunc));
            stencil->setStencilFailureOperation(StencilOperation(face.stencilFailOp));
            stencil->setDepthFailureOperation(StencilOperation(face.stencilZFailOp));
            stencil->setDepthStencilPassOperation(StencilOperation(face.stencilPassOp));
            stencil->setReadMask(key.stencil->readMask);
            stencil->setWriteMask(key.stencil->writeMask);
            return stencil;
        };
        // A compare function of 0 marks a face as unused. Its descriptor stays null, so Metal
        // applies no stencil settings to that side.
        if (key.stencil->front.stencilFunc != 0)
            front = makeFace(key.stencil->front);
        if (key.stencil->back.stencilFunc != 0)
            back = makeFace(key.stencil->back);
    }
    auto* descriptor = Make<MTLDepthStencilDescriptor>(*m_Bundle, "MTLDepthStencilDescriptor");
    // With no depth state the function is 0, which CompareFunction turns into always. Writing also
    // needs a depth attachment in the pass.
    descriptor->setDepthCompareFunction(CompareFunction(key.depth ? key.depth->depthFunc : 0));
    descriptor->setDepthWriteEnabled(key.hasDepth && key.depth && key.depth->depthWrite);
    const MetalShellHooks* shell = GetMetalShellHooks();
    // When there are no shell hooks the system counts as recent, and the faces are not swapped.
    const bool older = shell != nullptr && !shell->systemVersion81OrLater;
    if (older && key.invertProjection)
        std::swap(front, back);
    descriptor->setFrontFaceStencil(front);
    descriptor->setBackFaceStencil(back);
    // The map's size before the insertion serves as a running number, so the first state is
    // labelled 0.
    descriptor->setLabel("DepthState_#" + std::to_string(m_DepthStencils.size()));
    MTLDepthStencilState* state = m_Device->newDepthStencilStateWithDescriptor(descriptor);
    m_DepthStencils.emplace(key, state);
    return state;
}

void GfxDeviceMetal::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* vertexStreams, int32_t streamCount,
                                 const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration,
                                 uint32_t /*channels*/)
{
    if (declaration == nullptr || rangeCount <= 0)
        return;
    const auto* metalDeclaration = static_cast<const VertexDeclarationMetal*>(declaration);
    // The pass opens first: its attachment formats go in the key.
    EnsurePass();
    if (!m_PassOpen)
        return;
    const PassFormats& formats = m_PassFormats;
    const bool hasDepth = formats.hasDepth;
    const bool hasStencil = formats.hasStencil;

    MetalPipelineKey key;
    // The cache works on the key's bytes, padding included. Without this clearing, equal keys
    // could differ in leftover stack bytes and miss the cache.
    std::memset(static_cast<void*>(&key), 0, sizeof(key));
    key.vertexProgram = m_Programs[kShaderVertex];
    key.fragmentProgram = m_Programs[kShaderFragment];
    key.declaration = metalDeclaration;
    key.blend = m_Blend ? &m_Blend->sourceState : nullptr;
    key.attributeMask = key.vertexProgram ? key.vertexProgram->attributeMask : 0;
    streamCount = std::clamp(streamCount, 0, 4);
    for (int32_t k = 0; k < streamCount; ++k)
        key.strides[k] = uint8_t(std::clamp(vertexStreams[k].stride, 0, 255));
    key.colorCount = formats.colorCount;
    std::memcpy(key.colorFormats, formats.color, sizeof(key.colorFormats));
    key.depthFormat = formats.depth;
    key.stencilFormat = formats.stencil;
    key.sampleCount = formats.sampleCount;
    key.depthWrite = hasDepth && m_Depth ? uint8_t(m_Depth->sourceState.depthWrite) : 0;
    key.hasStencil = hasStencil;
    // If the shader reads attributes 0, 1 and 3 (mask 11) and the mesh has 0 and 1 (mask 3), bit 3
    // remains and the default buffer must be bound.
    key.missingAttribute = (key.attributeMask & ~metalDeclaration->presentChannels) != 0;

    MTLRenderPipelineState* pipeline = GetPipelineState(key);
    BeforeDrawCall();
    // The pass is tested again because BeforeDrawCall can leave it closed, and the code below
    // needs an open encoder.
    if (!m_PassOpen)
        return;
    if (pipeline == nullptr)
        return; // logged once when it failed; never given to the encoder
    // Storage Metal could not make is never handed to the encoder either.
    MTLBuffer* indexStorage = indexBuffer ? static_cast<BufferMetal*>(indexBuffer)->Current() : nullptr;
    bool storageMissing = indexBuffer != nullptr && indexStorage == nullptr;
    // The range loop uses these buffers without further checks, so one missing stream is enough to
    // give up the whole draw. The log flag is shared with UpdateBuffer: a failure reported there
    // silences the message here.
    for (int32_t k = 0; k < streamCount; ++k)
        if (vertexStreams[k].buffer == nullptr || static_cast<BufferMetal*>(vertexStreams[k].buffer)->Current() == nullptr)
            storageMissing = true;
    if (storageMissing)
    {
        if (!m_LoggedMissingBuffer)
            LogPrintf("Metal: a draw's buffer has no storage; the draw is skipped\n");
        m_LoggedMissingBuffer = true;
        return;
    }

    if (pipeline != m_LastPipeline)
    {
        m_Encoder->setRenderPipelineState(pipeline);
        m_LastPipeline = pipeline;
    }
    // The flag is cleared before the lookup, so the work is done once per change. Without a depth
    // attachment the state object is not set, but the stencil reference still is.
    if (m_DepthStencilDirty)
    {
        m_DepthStencilDirty = false;
        MetalDepthStencilKey dsKey;
        std::memset(static_cast<void*>(&dsKey), 0, sizeof(dsKey));
        dsKey.depth = m_Depth ? &m_Depth->sourceState : nullptr;
        dsKey.stencil = m_Stencil ? &m_Stencil->sourceState : nullptr;
        dsKey.invertProjection = GetInvertProjectionMatrix();
        dsKey.hasDepth = hasDepth;
        dsKey.hasStencil = hasStencil;
        MTLDepthStencilState* state = GetDepthStencilState(dsKey);
        if (hasDepth && state)
            m_Encoder->setDepthStencilState(state);
        m_Encoder->setStencilReferenceValue(uint32_t(m_StencilRef));
    }
    // With no raster state the flag stays set, so the settings are applied as soon as a draw has
    // one.
    if (m_RasterDirty && m_Raster)
    {
        m_RasterDirty = false;
        const GfxRasterState& raster = m_Raster->sourceState;
        // A forced cull mode of -1 means none is forced and the raster state decides.
        const int32_t cull = GetForcedCullMode() != -1 ? GetForcedCullMode() : raster.cullMode;
        m_Encoder->setCullMode(cull >= 0 && cull <= 2 ? MTLCullMode(cull) : MTLCullModeNone);
        // Each of mirrored world, user backface and inverted projection flips the winding. With
        // none set, (false == false) == false is false, which gives clockwise; with one set it is
        // counter-clockwise, and with two it is clockwise again. When culling is off, clockwise is
        // used regardless.
        const bool counterClockwise = (m_WorldMirrored == m_UserBackface) == GetInvertProjectionMatrix();
        m_Encoder->setFrontFacingWinding(cull == 0 || !counterClockwise ? MTLWindingClockwise
                                                                        : MTLWindingCounterClockwise);
        m_Encoder->setDepthBias(raster.depthBias + GetGlobalDepthBias(),
                                raster.slopeScaledDepthBias + GetGlobalSlopeDepthBias(), 0.0f);
        m_Encoder->setTriangleFillMode(m_Wireframe ? MTLTriangleFillModeLines : MTLTriangleFillModeFill);
    }
    if (m_TexturesDirty)
    {
        // Cache entries of -1 and 0 name no texture to bind and are passed over.
        for (int32_t stage = 0; stage < kShaderTypeCount; ++stage)
            for (int32_t unit = 0; unit < 32; ++unit)
                if (m_TextureCache[stage][unit] != -1 && m_TextureCache[stage][unit] != 0)
                    BindTexture(stage, unit, m_TextureCache[stage][unit]);
        m_TexturesDirty = false;
    }

    for (int32_t j = 0; j < rangeCount; ++j)
    {
        const DrawBuffersRange& range = ranges[j];
        // The base vertex is applied by moving the buffer offset, not by a draw argument. Base
        // vertex 100 with a stride of 32 gives offset 3200, so index 0 reads vertex 100. Offsets
        // therefore need recomputing only when the base vertex changes, and the product is taken
        // in 64 bits so that it cannot overflow an int.
        if (j == 0 || range.baseVertex != ranges[j - 1].baseVertex)
            for (int32_t k = 0; k < streamCount; ++k)
            {
                MTLBuffer* buffer = static_cast<BufferMetal*>(vertexStreams[k].buffer)->Current();
                const int64_t offset = int64_t(range.baseVertex) * vertexStreams[k].stride;
                if (buffer != m_BoundVertexBuffers[k] || offset != m_BoundVertexOffsets[k])
                {
                    m_Encoder->setVertexBuffer(buffer, NSUInteger(offset), NSUInteger(k) + 1);
                    m_BoundVertexBuffers[k] = buffer;
                    m_BoundVertexOffsets[k] = offset;
                }
            }
        if (key.missingAttribute)
            m_Encoder->setVertexBuffer(m_DefaultAttributes, 0, 5);
        int32_t n;
        if (indexBuffer)
        {
            // Indices are 16 bits wide and the start is in bytes, so a range starting at index 6
            // has firstIndexByte 12.
            m_Encoder->drawIndexedPrimitives(PrimitiveType(range.topology), range.indexCount, MTLIndexTypeUInt16,
                                             indexStorage, range.firstIndexByte);
            n = int32_t(range.indexCount);
        }
        else
        {
            m_Encoder->drawPrimitives(PrimitiveType(range.topology), range.firstVertex, range.vertexCount);
            n = int32_t(range.vertexCount);
        }
        const int32_t primitives = PrimitiveCount(range.topology, n);
        ++m_Stats.drawCalls;
        m_Stats.triangles += primitives;
        m_Stats.primitives += primitives;
        m_Stats.vertices += int32_t(range.vertexCount);
        // A call with three ranges counts as three draw calls but one batch.
        if (j == 0)
            ++m_Stats.batches;
    }
}
