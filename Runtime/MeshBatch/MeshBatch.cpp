/*
 * Draws a list of mesh instances by walking it once and cutting it into contiguous runs.
 * Neighbours with the same static batch key become one draw call with many index ranges; small
 * compatible meshes are handed to the device as a dynamic batch; the rest are drawn one at a time.
 * The walk is a template over two item sources, renderers and queue nodes, which look up a mesh,
 * prepare its buffers and issue the draws. An item that ends a run is examined again as the start
 * of the next, so list order is kept. Further functions copy vertex and sprite data into batch
 * memory.
 */
#include "Runtime/MeshBatch/MeshBatch.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Mesh/VertexTransform.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Camera/Drawing/DrawPreparedSubMesh.h"
#include "Runtime/Camera/Renderers/RenderNodeQueue.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
constexpr uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr uint32_t kTangentBit = 1u << kShaderChannelTangent;
// Colour and the four texture coordinates.
constexpr uint32_t kExtraChannels = 0x7C;
// The range array of a static draw stays on the stack up to this many bytes.
constexpr size_t kStaticRangesStackBytes = 1999;
// DrawStaticRanges chooses between stack and heap with this number, so it has to stay equal to the
// real size of a range.
constexpr size_t kStaticRangeBytes = 28;
static_assert(sizeof(DrawBuffersRange) == kStaticRangeBytes);

// The channels a dynamic batch fills: C with every bit from the lowest to the highest of its
// colour and texture-coordinate bits set, so that a pass reading texture coordinates 0 and 3
// batches 1 and 2 as well.
uint32_t FilledChannels(uint32_t channels)
{
    const uint32_t extra = channels & kExtraChannels;
    // The bit counts below need a non-zero value: for zero, high would be -1 and low 32, and
    // neither is a valid shift.
    if (extra == 0)
        return channels;
    const int low = std::countr_zero(extra);
    const int high = 31 - std::countl_zero(extra);
    // For channels 0x49, extra is 0x48, so low is 3 and high is 6. 0x7F with its low three bits
    // cleared gives 0x78, and the result is 0x79. Bits outside the colour and texture-coordinate
    // range pass through unchanged.
    const uint32_t span = ((2u << high) - 1u) & ~((1u << low) - 1u);
    return channels | span;
}

// An index past the end selects the last sub-mesh, so 5 in a mesh of three gives 2. An empty mesh
// gives 0, which is no valid element there, so code that indexes with the result has to test
// subMeshes.empty() first.
uint32_t ClampSubMesh(const SharedMeshData& data, uint32_t index)
{
    const uint32_t count = uint32_t(data.subMeshes.size());
    return count == 0 ? 0 : std::min(index, count - 1);
}

// The index cost of the item that opens a run. A strip is charged one index more than it holds
// here, and three more when it joins a run later: two strips of 10 indices cost 11 + 13 = 24.
// Other topologies cost their plain count.
uint32_t CountedIndices(const SubMesh& sub)
{
    return sub.indexCount + (sub.topology == kPrimitiveTriangleStrip ? 1u : 0u);
}

// The count is tested first, so streams[0] is looked at only when the record has a stream.
bool HasVertexBuffer(const MeshDrawRecord& record)
{
    return record.streamCount > 0 && record.streams[0].buffer != nullptr;
}

// What one item answers the walk.
struct ItemMesh
{
    // Set by the renderer form only. Node items leave it null, so the walk reads data, which both
    // forms fill in.
    Mesh* mesh = nullptr;
    // Borrowed without a reference. Prepare can point it at another object, so read it again after
    // that call.
    const SharedMeshData* data = nullptr;
    SharedMeshRenderingData* rendering = nullptr;
    // The additional streams, in the form the item has them.
    Mesh* additionalMesh = nullptr;
    SharedMeshRenderingData* additionalRendering = nullptr;
    // Zero means that the item belongs to no static batch, and Run then sends it to DynamicRun.
    int32_t staticBatch = 0;

    // Keeps an item out of dynamic batches, because those take their vertices from data alone.
    bool HasAdditionalStreams() const { return additionalMesh != nullptr || additionalRendering != nullptr; }
    uint32_t Channels() const { return data->vertexData.GetChannelMask(); }
};

// The two forms of the list: renderers, or nodes of a render-node queue.
class RendererItems
{
public:
    RendererItems(const BatchList& list) : m_List(list) {}

    // Clears out first, so nothing of an earlier item survives a refusal. A mesh without
    // sub-meshes still passes; the walk tests for that itself.
    bool Query(uint32_t i, ItemMesh& out) const
    {
        out = ItemMesh();
        const MeshRenderer* renderer = m_List.items[i].renderer;
        if (renderer == nullptr || renderer->GetCachedMesh() == nullptr)
            return false;
        out.mesh = renderer->GetCachedMesh();
        out.data = &out.mesh->GetSharedData();
        out.rendering = out.mesh->GetSharedRenderingData();
        out.additionalMesh = renderer->GetAdditionalVertexStreams();
        out.staticBatch = renderer->GetStaticBatchKey();
        return true;
    }
    // The mesh's own upload may make its shared data private, so the item is asked afresh after.
    bool Prepare(ItemMesh& item, MeshDrawRecord& record, uint32_t channels, bool withAdditional) const
    {
        // The two run methods pass false for withAdditional; DrawPerItem is the caller that brings
        // in the additional streams.
        const bool prepared =
            item.mesh->PrepareDrawBuffers(record, channels, withAdditional ? item.additionalMesh : nullptr);
        item.data = &item.mesh->GetSharedData();
        return prepared;
    }
    const ShaderPropertySheet* CustomProperties(uint32_t i) const
    {
        const MeshRenderer* renderer = m_List.items[i].renderer;
        return renderer != nullptr ? renderer->GetCustomProperties() : nullptr;
    }
    void ApplyPerItemProperties(GfxDevice& device, const ShaderPropertySheet& properties, bool /*copied*/) const
    {
        device.SetShaderProperties(properties);
    }
    void DrawSingle(uint32_t /*first*/, uint32_t i, const ItemMesh& item, const MeshDrawRecord& record,
                    const ShaderChannelBindings& bindings) const
    {
        DrawPreparedSubMesh(record, *item.data, bindings, int32_t(m_List.items[i].subMeshIndex));
    }
    bool DrawsSinglesItself() const { return false; }
    void DrawStatic(const ItemMesh& item, const MeshDrawRecord& record, uint32_t first, uint32_t count,
                    const ShaderChannelBindings& bindings) const
    {
        DrawStaticBatch(*item.mesh, record, m_List.items + first, count, bindings);
    }

private:
    const BatchList& m_List;
};

class NodeItems
{
public:
    NodeItems(const RenderNodeQueue& queue, const BatchList& list) : m_Queue(queue), m_List(list) {}

    // Gives null for an index outside the queue, which makes Query refuse the item.
    const RenderNode* NodeOf(uint32_t i) const
    {
        const uint32_t index = m_List.items[i].nodeIndex;
        return index < m_Queue.count ? &m_Queue.nodes[index] : nullptr;
    }
    bool Query(uint32_t i, ItemMesh& out) const
    {
        out = ItemMesh();
        const RenderNode* node = NodeOf(i);
        if (node == nullptr || m_Queue.extraData == nullptr)
            return false;
        // Mesh renderer nodes and kinds numbered above the last built-in one are accepted. Other
        // built-in kinds are refused before GetMeshData is asked about them.
        const bool meshRenderer = node->nodeType == kRenderNodeMeshRenderer;
        if (!meshRenderer && node->nodeType <= kRenderNodeLastBuiltinKind)
            return false;
        const MeshRenderData* extra = m_Queue.GetMeshData(*node);
        if (extra == nullptr || extra->mesh == nullptr || extra->rendering == nullptr)
            return false;
        out.data = extra->mesh;
        out.rendering = extra->rendering;
        // Other accepted kinds keep the zero key and have no additional streams, so they go to
        // DynamicRun.
        if (meshRenderer)
        {
            out.additionalRendering = extra->additionalStreams;
            out.staticBatch = node->staticBatchKey;
        }
        return true;
    }
    bool Prepare(ItemMesh& item, MeshDrawRecord& record, uint32_t channels, bool withAdditional) const
    {
        if (!item.rendering->PrepareDrawBuffers(channels, record, false))
            return false;
        // What the mesh did not supply itself. With 0x0B asked for and 0x09 in the record, rest is
        // 0x02, and the additional streams are asked for that channel alone. Their result is
        // ignored: the item still draws if they cannot deliver.
        const uint32_t rest = channels & ~record.channels;
        if (withAdditional && item.additionalRendering != nullptr && rest != 0)
            item.additionalRendering->PrepareDrawBuffers(rest, record, true);
        return true;
    }
    const ShaderPropertySheet* CustomProperties(uint32_t i) const
    {
        const RenderNode* node = NodeOf(i);
        return node != nullptr ? node->customProperties : nullptr;
    }
    void ApplyPerItemProperties(GfxDevice& device, const ShaderPropertySheet& properties, bool copied) const
    {
        if (copied)
            device.SetShaderPropertiesCopied(properties);
        else
            device.SetShaderProperties(properties);
    }
    // Each item goes through the first node's own draw routine.
    void DrawSingle(uint32_t first, uint32_t i, const ItemMesh& /*item*/, const MeshDrawRecord& /*record*/,
                    const ShaderChannelBindings& bindings) const
    {
        // The callback belongs to the node that opened the run but receives the node index of item
        // i, so it must be able to draw every node of that run. Without a callback nothing is
        // drawn.
        const RenderNode* node = NodeOf(first);
        if (node != nullptr && node->renderCallback != nullptr)
            node->renderCallback(m_Queue, m_List.items[i].nodeIndex, bindings, int32_t(m_List.items[i].subMeshIndex));
    }
    // Makes DrawPerItem leave out its own lookup, buffer preparation, properties and world matrix.
    // The callback gets the queue and a node index and works from those.
    bool DrawsSinglesItself() const { return true; }
    void DrawStatic(const ItemMesh& item, const MeshDrawRecord& record, uint32_t first, uint32_t count,
                    const ShaderChannelBindings& bindings) const
    {
        // NodeOf(first) is not null here, because StaticRun is entered only after Query has
        // accepted that item.
        DrawStaticBatchFromNodes(*NodeOf(first), *item.data, record, m_List.items + first, count, bindings);
    }

private:
    const RenderNodeQueue& m_Queue;
    const BatchList& m_List;
};

// Keeps references to the items, the list and the bindings, so all three must outlive Run. Run
// sets the properties and both channel masks before it starts a run, and the other methods depend
// on them.
template <class Items>
class BatchWalk
{
public:
    BatchWalk(const Items& items, const BatchList& list, const ShaderChannelBindings& bindings, bool copied)
        : m_Items(items), m_List(list), m_Bindings(bindings), m_Copied(copied), m_Device(GetGfxDevice())
    {
    }

    void Run()
    {
        if (m_List.items == nullptr || m_List.count == 0)
            return;
        // Item 0 supplies the custom properties for the whole list, even if the loop then skips
        // it. Items that need different properties therefore must not share a list.
        m_FirstProperties = m_Items.CustomProperties(0);
        if (m_FirstProperties != nullptr)
        {
            if (m_Copied)
                m_Device.SetShaderPropertiesCopied(*m_FirstProperties);
            else
                m_Device.SetShaderProperties(*m_FirstProperties);
        }
        // m_Channels is what the shader reads, and buffers are prepared for it. m_Filled is the
        // wider set used to judge whether meshes can be batched dynamically and to choose the mesh
        // channels such a batch carries.
        m_Channels = m_Bindings.channelMask;
        m_Filled = FilledChannels(m_Channels);

        uint32_t i = 0;
        while (i < m_List.count)
        {
            ItemMesh item;
            MeshDrawRecord record;
            // An item that cannot be drawn is passed over without ending the walk. Query has to
            // come first because Prepare uses the pointers it fills in; the sub-mesh test comes
            // last because Prepare can replace item.data.
            if (!m_Items.Query(i, item) || !m_Items.Prepare(item, record, m_Channels, false) ||
                item.data->subMeshes.empty())
            {
                ++i;
                continue;
            }
            // A copy: preparing a later item of the same mesh may rebuild its sub-mesh array.
            const SubMesh sub = item.data->subMeshes[ClampSubMesh(*item.data, m_List.items[i].subMeshIndex)];
            // Both methods handle the items they cover and return the index of the first one they
            // did not take. That is at least i + 1, so the loop always advances.
            if (item.staticBatch != 0)
                i = StaticRun(i, item, record, sub);
            else
                i = DynamicRun(i, item, record, sub);
        }
    }

private:
    // Extends the run while items agree with the first one, then draws it in one call. An item
    // that cannot be prepared ends the run too, so it splits a batch in two where the main loop
    // would merely step over it.
    uint32_t StaticRun(uint32_t first, const ItemMesh& firstItem, const MeshDrawRecord& firstRecord,
                       const SubMesh& firstSub)
    {
        // Applied only when an item is added. The first item is taken whatever its size, since
        // otherwise the walk could not get past it.
        const uint32_t limit = uint32_t(m_Device.GetMaxStaticBatchIndices());
        const uint32_t firstChannels = firstItem.Channels() & m_Channels;
        uint32_t indices = CountedIndices(firstSub);
        uint32_t end = first + 1;
        for (; end < m_List.count; ++end)
        {
            ItemMesh next;
            MeshDrawRecord record;
            if (!m_Items.Query(end, next) || next.staticBatch != firstItem.staticBatch ||
                !m_Items.Prepare(next, record, m_Channels, false) || next.data->subMeshes.empty())
                break;
            const SubMesh sub = next.data->subMeshes[ClampSubMesh(*next.data, m_List.items[end].subMeshIndex)];
            // The whole run is drawn with the first record's buffers and declaration, so an item
            // that needs others cannot join. Channels the shader does not read are masked out and
            // do not split the run.
            if (sub.topology != firstSub.topology || record.streams[0].buffer != firstRecord.streams[0].buffer ||
                (next.Channels() & m_Channels) != firstChannels)
                break;
            const uint32_t added = sub.indexCount + (sub.topology == kPrimitiveTriangleStrip ? 3u : 0u);
            if (indices + added > limit)
                break;
            indices += added;
        }
        // Without a vertex buffer there is nothing to draw the ranges from, so the items get a
        // chance one by one, this time with their additional streams.
        if (HasVertexBuffer(firstRecord))
            m_Items.DrawStatic(firstItem, firstRecord, first, end - first, m_Bindings);
        else
            DrawPerItem(first, end);
        return end;
    }

    uint32_t DynamicRun(uint32_t first, const ItemMesh& firstItem, const MeshDrawRecord& firstRecord,
                        const SubMesh& firstSub)
    {
        const BatchInstance& head = m_List.items[first];
        uint32_t indices = CountedIndices(firstSub);
        uint32_t vertices = firstSub.vertexCount;
        // The size test uses m_Filled, so channels that merely bridge a gap count as vertex work
        // too. Line strips stay out because joining two would draw a line between them, while
        // triangle strips can be linked by triangles without area. A mirrored item stays out
        // because its triangles wind the other way.
        const bool qualifies = m_List.dynamicBatchingAllowed && HasVertexBuffer(firstRecord) &&
                               CanDynamicBatchSharedMesh(*firstItem.data, m_Filled, vertices) &&
                               !firstItem.HasAdditionalStreams() && firstSub.topology != kPrimitiveLineStrip &&
                               indices <= kDynamicBatchMaxFirstItemIndices &&
                               (head.transformType & kBatchTransformOddNegativeScale) == 0;
        if (!qualifies)
        {
            DrawPerItem(first, first + 1);
            return first + 1;
        }

        // The first mesh is the reference for the run: later items are compared with its formats
        // and channels, and BuildBatchLayout takes the batch layout from it.
        const VertexData& firstVertices = firstItem.data->vertexData;
        const uint32_t firstChannels = firstItem.Channels() & m_Filled;
        uint32_t end = first + 1;
        for (; end < m_List.count; ++end)
        {
            const BatchInstance& instance = m_List.items[end];
            ItemMesh next;
            // These tests need no buffers, so they stand before Prepare, which may have to upload
            // the mesh.
            if ((instance.transformType & kBatchTransformOddNegativeScale) != 0 || !m_Items.Query(end, next) ||
                next.staticBatch != 0 || next.HasAdditionalStreams() || next.data->subMeshes.empty())
                break;
            const SubMesh sub = next.data->subMeshes[ClampSubMesh(*next.data, instance.subMeshIndex)];
            if (sub.topology != firstSub.topology || !CanDynamicBatchSharedMesh(*next.data, m_Filled, sub.vertexCount))
                break;
            const uint32_t addedIndices = sub.indexCount + (sub.topology == kPrimitiveTriangleStrip ? 3u : 0u);
            // Both sums are checked before the totals grow, so adding an item cannot take the
            // batch past either limit. An item that does not fit is left to open the next run.
            if (vertices + sub.vertexCount > kDynamicBatchMaxVertices ||
                indices + addedIndices > kDynamicBatchMaxIndices)
                break;
            MeshDrawRecord record;
            if (!m_Items.Prepare(next, record, m_Channels, false) || !HasVertexBuffer(record))
                break;
            // Fetched after Prepare, because that call can give the mesh new shared data.
            const VertexData& nextVertices = next.data->vertexData;
            bool sameFormats = true;
            // The batch has one format per channel, so a mesh with float colours cannot follow one
            // with byte colours. The loop bounds rely on colour and the texture coordinates having
            // consecutive channel numbers.
            for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
            {
                if ((m_Filled & kExtraChannels & (1u << c)) == 0)
                    continue;
                const ChannelInfo& a = firstVertices.GetChannel(c);
                const ChannelInfo& b = nextVertices.GetChannel(c);
                if (a.format != b.format || a.dimension != b.dimension)
                    sameFormats = false;
            }
            // The present channels must match as well, since which channels receive defaults is
            // decided once for the whole batch.
            if (!sameFormats || (next.Channels() & m_Filled) != firstChannels)
                break;
            vertices += sub.vertexCount;
            indices += addedIndices;
        }

        // A run without indices or vertices draws nothing, but its items count as handled.
        if (indices == 0 || vertices == 0)
            return end;
        // A batch of one would copy vertices for no saving in draw calls, so a lone item is drawn
        // from its own buffers.
        if (end - first < 2)
            DrawPerItem(first, end);
        else
            DrawDynamicBatch(first, end, firstItem, firstSub.topology, vertices, indices);
        return end;
    }

    void DrawPerItem(uint32_t first, uint32_t end)
    {
        for (uint32_t i = first; i < end; ++i)
        {
            if (m_Items.DrawsSinglesItself())
            {
                m_Items.DrawSingle(first, i, ItemMesh(), MeshDrawRecord(), m_Bindings);
                continue;
            }
            // Looked up and prepared again, because the record made during the walk lacks the
            // additional streams. An item that fails here is skipped and the others still draw.
            ItemMesh item;
            MeshDrawRecord record;
            if (!m_Items.Query(i, item) || !m_Items.Prepare(item, record, m_Channels, true))
                continue;
            if (m_FirstProperties != nullptr)
                m_Items.ApplyPerItemProperties(m_Device, *m_FirstProperties, m_Copied);
            const BatchInstance& instance = m_List.items[i];
            // Has to precede the draw: these vertices come straight from the mesh, so the device
            // needs the instance's own transform.
            m_Device.SetWorldMatrixAndType(instance.worldMatrix, int32_t(instance.transformType));
            m_Items.DrawSingle(first, i, item, record, m_Bindings);
        }
    }

    // The batch's layout: the first mesh's channels of E, then the missing ones the device fills
    // with defaults, packed in channel order in one stream.
    int32_t BuildBatchLayout(const VertexData& firstVertices, uint32_t meshChannels, uint32_t missing,
                             VertexChannelsLayout& layout, ChannelInfoArray& channels) const
    {
        // Channels outside the batch stay zero in layout and default-constructed in channels.
        std::memset(&layout, 0, sizeof(layout));
        for (ChannelInfo& channel : channels)
            channel = ChannelInfo();
        uint32_t offset = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const uint32_t bit = 1u << c;
            if (((meshChannels | missing) & bit) == 0)
                continue;
            const ChannelFormat format =
                (meshChannels & bit) != 0
                    ? ChannelFormat{firstVertices.GetChannel(c).format, firstVertices.GetChannel(c).dimension}
                    : kDefaultChannelFormats[c];
            channels[c] = {0, uint8_t(offset), format.format, format.dimension};
            layout.channels[c] = {0, uint8_t(offset), format.format, format.dimension};
            // A position of three floats and a texture coordinate of two get offsets 0 and 12, and
            // the returned stride is 20. Offsets are stored as uint8_t, so they must stay below
            // 256.
            offset += uint32_t(GetVertexFormatSize(format.format)) * format.dimension;
        }
        return int32_t(offset);
    }

    // The mesh's vertices as the batch lays them out: the mesh's own bytes when its layout already
    // is the batch's, else a copy into the scratch block (defaults in the missing channels).
    const uint8_t* BatchVertices(const VertexData& source, uint32_t firstVertex, uint32_t vertexCount,
                                 uint32_t meshChannels, uint32_t missing, int32_t stride,
                                 const ChannelInfoArray& layout)
    {
        // Defaults have to be written into the vertices, so the mesh's own bytes can serve only
        // when no channel is missing.
        if (missing == 0)
        {
            const int stream = source.GetChannel(kShaderChannelVertex).stream;
            // The stride must agree too. A stream that also holds a channel the batch leaves out
            // has a wider stride and is copied, even if the offsets of the used channels match.
            bool same = source.GetStream(stream).stride == uint32_t(stride);
            for (int c = 0; c < kShaderChannelCount && same; ++c)
            {
                if ((meshChannels & (1u << c)) == 0)
                    continue;
                const ChannelInfo& channel = source.GetChannel(c);
                same = channel.stream == stream && channel.offset == layout[c].offset &&
                       channel.format == layout[c].format && channel.dimension == layout[c].dimension;
            }
            // Points at vertex 0 of the stream, not at firstVertex. The copy path returns the same
            // kind of pointer, so the mesh's indices fit either one unchanged.
            if (same)
                return source.GetDataPtr() + source.GetStream(stream).offset;
        }
        // Only the sub-mesh's vertices are written; the block keeps the mesh's numbering.
        const size_t bytes = size_t(firstVertex + vertexCount) * size_t(stride);
        // For firstVertex 100, 50 vertices and stride 20 the block needs 3000 bytes and writing
        // starts at byte 2000; the bytes before that are not filled in. The block is reused, so a
        // returned pointer into it holds only until the next copy.
        if (m_Scratch.size() < bytes)
            m_Scratch.resize_uninitialized(bytes);
        StreamInfoArray streams = {};
        streams[0].channelMask = meshChannels | missing;
        streams[0].stride = uint8_t(stride);
        StreamInfoArray shifted = {};
        // CopyChannels is given a vertex count but no starting vertex, so the stream offsets are
        // moved forward to firstVertex. This is done on a local copy to leave the mesh's own table
        // as it is.
        std::memcpy(shifted, source.GetStreams(), sizeof(shifted));
        for (StreamInfo& stream : shifted)
            stream.offset += firstVertex * stream.stride;
        uint8_t* destination = m_Scratch.data() + size_t(firstVertex) * size_t(stride);
        CopyChannels(vertexCount, meshChannels, shifted, source.GetChannels(), source.GetDataPtr(), streams, layout,
                     destination);
        FillDefaults(destination, vertexCount, missing, stride, layout);
        return m_Scratch.data();
    }

    // Writes white for colour, +Z for a float normal and +X with w = 1 for a float tangent.
    // Texture coordinates, and formats without a case below, get zeros.
    static void FillDefaults(uint8_t* destination, uint32_t vertexCount, uint32_t missing, int32_t stride,
                             const ChannelInfoArray& layout)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if ((missing & (1u << c)) == 0)
                continue;
            const ChannelInfo& channel = layout[c];
            uint8_t value[16] = {};
            const uint32_t size = channel.GetElementSize();
            if (c == kShaderChannelColor && channel.format == kChannelFormatColor)
                std::memset(value, 0xFF, sizeof(value));
            else if (c == kShaderChannelColor && channel.format == kChannelFormatFloat)
            {
                const float white[4] = {1, 1, 1, 1};
                std::memcpy(value, white, sizeof(white));
            }
            else if (c == kShaderChannelNormal && channel.format == kChannelFormatFloat)
            {
                const float up[4] = {0, 0, 1, 0};
                std::memcpy(value, up, sizeof(up));
            }
            else if (c == kShaderChannelTangent && channel.format == kChannelFormatFloat)
            {
                const float tangent[4] = {1, 0, 0, 1};
                std::memcpy(value, tangent, sizeof(tangent));
            }
            // size is what one vertex stores, so a normal of three floats takes 12 of the 16
            // bytes. The minimum keeps the read inside value.
            for (uint32_t v = 0; v < vertexCount; ++v)
                std::memcpy(destination + size_t(v) * size_t(stride) + channel.offset, value,
                            std::min<uint32_t>(size, sizeof(value)));
        }
    }

    void DrawDynamicBatch(uint32_t first, uint32_t end, const ItemMesh& firstItem, int32_t topology,
                          uint32_t totalVertices, uint32_t totalIndices)
    {
        const uint32_t meshChannels = m_Filled & firstItem.Channels();
        // Only channels the shader reads get defaults, not those FilledChannels added. If the
        // shader reads 0x49 and the mesh has 0x19, 0x40 is left, and it is kept if the device's
        // default mask contains it.
        const uint32_t missing = m_Channels & ~meshChannels & uint32_t(GetGraphicsCaps().defaultChannelMask);
        // Packs the defaulted channels into four option bits: bits 1 to 3 of missing move to 0 to
        // 2, and bit 7 moves to 3. A missing value of 0x82 gives 1 + 8 = 9.
        const uint32_t optionsBase = ((missing >> 1) & 7u) | (((missing >> 7) & 1u) << 3);
        // The batch is opened at the first item that has data and closed only if it was opened, so
        // a run whose items all drop out makes no device calls.
        bool begun = false;
        VertexChannelsLayout layout;
        ChannelInfoArray channels;
        int32_t stride = 0;
        for (uint32_t i = first; i < end; ++i)
        {
            ItemMesh item;
            if (!m_Items.Query(i, item) || item.data->subMeshes.empty())
                continue;
            const BatchInstance& instance = m_List.items[i];
            const uint32_t subIndex = ClampSubMesh(*item.data, instance.subMeshIndex);
            const SubMesh sub = item.data->subMeshes[subIndex];
            const VertexData& vertices = item.data->vertexData;
            const uint16_t* indices = SubMeshIndices(*item.data, sub);
            // Items dropped here were still counted by DynamicRun, so the totals passed to
            // BeginDynamicBatch are upper bounds for what follows and not exact sums.
            if (indices == nullptr || vertices.GetDataPtr() == nullptr || vertices.GetVertexCount() == 0 ||
                sub.indexCount == 0)
                continue;
            if (!begun)
            {
                stride = BuildBatchLayout(firstItem.data->vertexData, meshChannels, missing, layout, channels);
                VertexDeclaration* declaration = m_Device.GetVertexDeclaration(layout);
                m_Device.BeginDynamicBatch(layout, meshChannels, stride, declaration, int32_t(totalVertices),
                                           int32_t(totalIndices), topology);
                begun = true;
            }
            const uint8_t* source =
                BatchVertices(vertices, sub.firstVertex, sub.vertexCount, meshChannels, missing, stride, channels);
            uint32_t options = optionsBase;
            if ((instance.transformType & m_Channels & kBatchTransformScaled) != 0)
                options |= 0x10;
            m_Device.DynamicBatchMesh(instance.worldMatrix, source, int32_t(sub.firstVertex), int32_t(sub.vertexCount),
                                      indices, int32_t(sub.indexCount), options);
            // The device may read the vertices later (a threaded device): it holds its own reference.
            SharedMeshData* held = const_cast<SharedMeshData*>(item.data);
            // Adds the reference that ReleaseSharedVertexData gives back, so the mesh's own count
            // is not used up. The two calls must stay paired. The cast is needed because counting
            // changes the object.
            held->AddRef();
            m_Device.ReleaseSharedVertexData(held);
        }
        if (begun)
            m_Device.EndDynamicBatch(0);
    }

    // Indices are 16-bit, so a sub-mesh at byte 12 with 6 indices needs a buffer of at least 24
    // bytes. A range past the end, an odd start or an empty buffer gives null, and the caller then
    // leaves the item out.
    static const uint16_t* SubMeshIndices(const SharedMeshData& data, const SubMesh& sub)
    {
        const size_t bytes = data.indexBuffer.size();
        if (bytes == 0 || sub.firstByte + size_t(sub.indexCount) * 2 > bytes || (sub.firstByte & 1) != 0)
            return nullptr;
        return reinterpret_cast<const uint16_t*>(data.indexBuffer.data() + sub.firstByte);
    }

    const Items& m_Items;
    const BatchList& m_List;
    const ShaderChannelBindings& m_Bindings;
    const bool m_Copied;
    GfxDevice& m_Device;
    const ShaderPropertySheet* m_FirstProperties = nullptr;
    uint32_t m_Channels = 0;
    uint32_t m_Filled = 0;
    // Kept for the whole walk, so later batches reuse the memory that earlier ones allocated.
    dynamic_array<uint8_t> m_Scratch{kMemTempAlloc};
};

// Used for the statistics and not for the draw itself. Twelve indices make 4 triangles, 10 strip
// triangles, 3 quads, 6 lines or 11 line-strip segments; incomplete primitives are dropped by the
// integer division.
int32_t PrimitivesOfRange(const DrawBuffersRange& range)
{
    const int32_t n = int32_t(range.indexCount);
    switch (range.topology)
    {
    case kPrimitiveTriangles:
        return n / 3;
    case kPrimitiveTriangleStrip:
        return n - 2;
    case kPrimitiveQuads:
        return n / 4;
    case kPrimitiveLines:
        return n / 2;
    case kPrimitiveLineStrip:
        return n - 1;
    case kPrimitivePoints:
        return n;
    default:
        return 0;
    }
}

// The shared part of both static draws; true when the batch was drawn.
void DrawStaticRanges(const SharedMeshData& mesh, const MeshDrawRecord& record, const BatchInstance* first,
                      uint32_t count, const ShaderChannelBindings& bindings, bool countStats)
{
    if (first == nullptr || count == 0 || mesh.subMeshes.empty())
        return;
    GfxDevice& device = GetGfxDevice();
    // One matrix serves every range, so all items of a static batch must have their vertices in
    // the same space as the first.
    device.SetWorldMatrixAndType(first[0].worldMatrix, 0);
    const bool tessellation = IsTessellationActive(device);
    DrawBuffersRange stackRanges[(kStaticRangesStackBytes - 15) / kStaticRangeBytes];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    // The stack array has (1999 - 15) / 28 = 70 entries. Seventy items need 1960 + 15 = 1975 bytes
    // and stay on the stack; 71 need 2003 and go to the heap.
    if (size_t(count) * kStaticRangeBytes + 15 > kStaticRangesStackBytes)
    {
        heapRanges.resize_uninitialized(count);
        ranges = heapRanges.data();
    }
    int32_t primitives = 0;
    int32_t vertices = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        const SubMeshDrawRange range =
            GetSubMeshRange(mesh.subMeshes[ClampSubMesh(mesh, first[i].subMeshIndex)], tessellation);
        // Filled by position, so the values must follow the field order of DrawBuffersRange. A
        // swapped pair of equal type would compile and draw the wrong range.
        ranges[i] = {range.topology,    range.firstByte,   range.indexCount, range.baseVertex,
                     range.firstVertex, range.vertexCount, range.reserved};
        primitives += PrimitivesOfRange(ranges[i]);
        vertices += int32_t(range.vertexCount);
    }
    device.DrawBuffers(record.indexBuffer, record.streams, record.streamCount, ranges, int32_t(count),
                       record.declaration, bindings.channelMask);
    if (countStats)
        device.AddStaticBatchStats(primitives, vertices, int32_t(count));
}
} // namespace

// The item source is a named local because BatchWalk keeps a reference to it until Run has
// finished.
void DrawMeshBatch(const BatchList& list, const ShaderChannelBindings& bindings, bool useCopiedProperties)
{
    const RendererItems items(list);
    BatchWalk<RendererItems>(items, list, bindings, useCopiedProperties).Run();
}

void DrawMeshBatchFromNodes(const RenderNodeQueue& queue, const BatchList& list, const ShaderChannelBindings& bindings,
                            bool useCopiedProperties)
{
    const NodeItems items(queue, list);
    BatchWalk<NodeItems>(items, list, bindings, useCopiedProperties).Run();
}

// Batching reads vertices on the CPU, so a mesh without a data pointer is refused. The product
// limits total work: 200 vertices with 4 channels count as 800, so a mesh with more channels may
// have fewer vertices. Testing the vertex count first also keeps that product small.
bool CanDynamicBatchSharedMesh(const SharedMeshData& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    if (vertexCount > kDynamicBatchMaxMeshVertices || mesh.vertexData.GetDataPtr() == nullptr)
        return false;
    return vertexCount * uint32_t(std::popcount(channelMask)) <= kDynamicBatchMaxVertexChannelProduct;
}

bool CanDynamicBatchMesh(const Mesh& mesh, uint32_t channelMask, uint32_t vertexCount)
{
    return CanDynamicBatchSharedMesh(mesh.GetSharedData(), channelMask, vertexCount);
}

uint32_t ClampSubMeshIndex(const Mesh& mesh, uint32_t index)
{
    return ClampSubMesh(mesh.GetSharedData(), index);
}

// Reports the batch to the device statistics; the node form below draws the same way but does not.
void DrawStaticBatch(const Mesh& mesh, const MeshDrawRecord& record, const BatchInstance* first, uint32_t count,
                     const ShaderChannelBindings& bindings)
{
    DrawStaticRanges(mesh.GetSharedData(), record, first, count, bindings, true);
}

void DrawStaticBatchFromNodes(const RenderNode& /*node*/, const SharedMeshData& mesh, const MeshDrawRecord& record,
                              const BatchInstance* first, uint32_t count, const ShaderChannelBindings& bindings)
{
    DrawStaticRanges(mesh, record, first, count, bindings, false);
}

// Gathers pointers, offsets and strides for one vertex range and leaves the work to
// TransformVertices. Returns 0 without writing when an input is null, the position channel is
// invalid, no vertices are asked for, or the range does not fit.
size_t CopyBatchVertices(void* destination, const Matrix4x4f& transform, const VertexDataInfo& source,
                         uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, uint32_t options)
{
    const ChannelInfo& position = source.channels[kShaderChannelVertex];
    if (destination == nullptr || source.data == nullptr || !position.IsValid() || vertexCount == 0)
        return 0;
    const StreamInfo& stream = source.streams[position.stream];
    const size_t stride = stream.stride;
    // The end of the range is computed in size_t, so a large firstVertex does not wrap in 32 bits.
    // With stride 32, offset 0, firstVertex 10 and 5 vertices, dataSize must be at least 480.
    if (stride == 0 || (size_t(firstVertex) + vertexCount) * stride + stream.offset > source.dataSize)
        return 0;
    const uint8_t* vertex = source.data + stream.offset + size_t(firstVertex) * stride;
    const uint8_t* positions = vertex + position.offset;

    // The channels copied as bytes: their total size and where the first of them starts.
    uint32_t extraBytes = 0;
    uint32_t extraStride = 0;
    const uint8_t* extra = nullptr;
    for (int c = kShaderChannelColor; c <= kShaderChannelTexCoord3; ++c)
    {
        const ChannelInfo& channel = source.channels[c];
        if ((channelMask & (1u << c)) == 0 || !channel.IsValid())
            continue;
        // Only the first present channel sets the start and stride; later ones just add their
        // size. The copied channels must therefore lie next to each other in one stream, in
        // channel order: a 4-byte colour and an 8-byte texture coordinate are taken as 12 bytes
        // from the colour.
        if (extra == nullptr)
        {
            const StreamInfo& extraStream = source.streams[channel.stream];
            extraStride = extraStream.stride;
            extra = source.data + extraStream.offset + size_t(firstVertex) * extraStride + channel.offset;
        }
        extraBytes += channel.GetElementSize();
    }
    const ChannelInfo& normal = source.channels[kShaderChannelNormal];
    const ChannelInfo& tangent = source.channels[kShaderChannelTangent];
    // Measured from the position, because TransformVertices is given a pointer to the positions:
    // with the position at 0 and the normal at 12, this is 12. It is -1 when the normal is not
    // requested, not valid or in another stream.
    const int normalOffset = (channelMask & kNormalBit) != 0 && normal.IsValid() && normal.stream == position.stream
                                 ? int(normal.offset) - int(position.offset)
                                 : -1;
    const int tangentOffset = (channelMask & kTangentBit) != 0 && tangent.IsValid() && tangent.stream == position.stream
                                  ? int(tangent.offset) - int(position.offset)
                                  : -1;
    return TransformVertices(destination, transform, vertexCount, positions, normalOffset, tangentOffset,
                             uint32_t(stride), extra, extraBytes, extraStride, options);
}

// Appends one sprite's vertices and indices and moves both cursors past them, so successive calls
// pack their output without gaps. The caller must provide room for both and supply indexOffset,
// since no count of earlier vertices is kept here.
void CopySpriteBatchGeometry(uint8_t*& vertexCursor, uint16_t*& indexCursor, uint32_t formatFlags,
                             const void* sourceVertices, const Matrix4x4f& transform, uint32_t vertexCount,
                             const uint16_t* sourceIndices, uint32_t indexCount, uint32_t color, uint16_t indexOffset)
{
    const bool withNormals = (formatFlags & kNormalBit) != 0;
    // Tangents are written only together with normals; a tangent bit on its own gives the plain
    // format.
    const bool withTangents = withNormals && (formatFlags & kTangentBit) != 0;
    TransformSpriteVertices(vertexCursor, transform, size_t(vertexCount) * 20, sourceVertices, color, withNormals,
                            withTangents);
    // The steps are the output sizes of the three sprite formats and must change with them. Four
    // plain vertices move the cursor by 96 bytes.
    vertexCursor += size_t(vertexCount) * (withTangents ? 52 : withNormals ? 36 : 24);
    // Without an offset the indices can be copied as they are. With offset 4, indices 0, 1, 2
    // become 4, 5, 6. The sum is cut to 16 bits, so the caller must keep it at or below 65535.
    if (indexOffset == 0)
        std::memcpy(indexCursor, sourceIndices, size_t(indexCount) * 2);
    else
        for (uint32_t i = 0; i < indexCount; ++i)
            indexCursor[i] = uint16_t(sourceIndices[i] + indexOffset);
    indexCursor += indexCount;
}
