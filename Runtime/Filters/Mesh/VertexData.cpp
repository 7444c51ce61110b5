/*
 * Computes where every vertex component sits inside one interleaved block, then allocates that
 * block and copies, converts, defaults and serializes its contents. UpdateLayout is the centre:
 * from channel masks and formats it derives offsets, strides, stream starts and the total size,
 * without touching memory. The copying constructor, Resize and ReadStored call it first and only
 * then allocate or fill, so the members already describe the new block when bytes move.
 * CopyChannels walks two layouts side by side, which is how contents survive a change of format,
 * stride or stream split.
 */
#include "Runtime/Filters/Mesh/VertexData.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Serialize/TransferKinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Indexed by shader channel, so the order of the entries is the channel order.
const ChannelFormats kDefaultChannelFormats = {
    {kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4}, {kChannelFormatFloat, 2},
    {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4},
};
const StreamMasks kDefaultStreamSplit = {0xFF, 0, 0, 0};
// 0x83 is bits 0, 1 and 7, and 0x7C is bits 2 to 6. The masks of a split must not overlap:
// UpdateLayout would point a repeated channel at the later stream while the earlier one still
// reserved bytes for it.
const StreamMasks kSkinningStreamSplit = {0x83, 0x7C, 0, 0};

namespace
{
// Indexed by the VertexChannelFormat value, so a new format needs its size at the matching
// position.
constexpr int kFormatSizes[kChannelFormatCount] = {4, 2, 1, 1, 4};
// The block is larger than its layout so that vector loads of the last element stay inside it.
constexpr uint32_t kBlockPadding = 16;
// Stream offsets are multiples of 16, so with this base alignment each stream also starts on a
// 16-byte address. Resize has to pass the same value when it reallocates.
constexpr int kBlockAlignment = 32;

// Goes through memcpy because an element in an interleaved stream can start at an address that is
// not a multiple of 4, for example after a three-byte channel.
float ReadFloat(const uint8_t* p)
{
    float v;
    std::memcpy(&v, p, 4);
    return v;
}

// Converts k components of one element; false for a pair without a conversion.
bool ConvertComponents(int sourceFormat, const uint8_t* source, int destinationFormat, uint8_t* destination, int k)
{
    // Colour bytes are unsigned and divided by 255, plain bytes are signed and divided by 127, so
    // 255 and 127 both become 1.0. A source without a conversion returns at the first component,
    // before anything is written; CopyChannels relies on that to leave the channel untouched.
    if (destinationFormat == kChannelFormatFloat)
    {
        for (int i = 0; i < k; ++i)
        {
            float value;
            if (sourceFormat == kChannelFormatFloat16)
            {
                uint16_t half;
                std::memcpy(&half, source + 2 * i, 2);
                value = HalfToFloat(half);
            }
            else if (sourceFormat == kChannelFormatColor)
                value = float(source[i]) / 255.0f;
            else if (sourceFormat == kChannelFormatByte)
                value = float(int8_t(source[i])) * (1.0f / 127.0f);
            else
                return false;
            std::memcpy(destination + 4 * i, &value, 4);
        }
        return true;
    }
    if (sourceFormat != kChannelFormatFloat)
        return false;
    if (destinationFormat == kChannelFormatColor)
    {
        for (int i = 0; i < k; ++i)
        {
            // Negative input clamps to 0 here and input above 1 becomes 255 below. Adding 0.5
            // before the truncating cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
            const float x = std::max(ReadFloat(source + 4 * i), 0.0f);
            destination[i] = x > 1.0f ? 255 : uint8_t(x * 255.0f + 0.5f);
        }
        return true;
    }
    if (destinationFormat == kChannelFormatByte)
    {
        for (int i = 0; i < k; ++i)
        {
            const float x = std::max(ReadFloat(source + 4 * i), -1.0f);
            // The floor is needed because the cast truncates toward zero, which would round
            // negative values the wrong way: -0.25 gives -31.75 + 0.5 = -31.25, floored to -32
            // where truncation would give -31. With the clamp at -1.0 the results span -127 to
            // 127, and -128 is not produced.
            destination[i] = x > 1.0f ? uint8_t(127) : uint8_t(int8_t(std::floor(x * 127.0f + 0.5f)));
        }
        return true;
    }
    return false;
}

// The fill of converted components past the source's: 0, except position w (1 in its format).
void FillComponent(int channel, int format, int component, uint8_t* destination)
{
    // Component 3 of a position is its w, which must be 1 for a point to be affected by
    // translation.
    const bool one = channel == kShaderChannelVertex && component == 3;
    switch (format)
    {
    case kChannelFormatFloat:
    {
        const float value = one ? 1.0f : 0.0f;
        std::memcpy(destination + 4 * component, &value, 4);
        break;
    }
    case kChannelFormatFloat16:
    {
        const uint16_t value = one ? 0x3C00 : 0;
        std::memcpy(destination + 2 * component, &value, 2);
        break;
    }
    case kChannelFormatColor:
        destination[component] = one ? 255 : 0;
        break;
    case kChannelFormatByte:
        // 127 is the byte that ConvertComponents reads back as exactly 1.0.
        destination[component] = one ? 127 : 0;
        break;
    default:
        std::memset(destination + 4 * component, 0, 4);
        break;
    }
}
} // namespace

int GetVertexFormatSize(int format)
{
    // An unknown format yields 0, so its channel adds nothing to a stride and the table is not
    // read out of bounds.
    return format >= 0 && format < kChannelFormatCount ? kFormatSizes[format] : 0;
}

// The offset is stored with the rest, but ReadStored recomputes offsets and uses just the stream,
// format and dimension.
template <class TransferFunction>
void ChannelInfo::Transfer(TransferFunction& transfer)
{
    TRANSFER(stream);
    TRANSFER(offset);
    TRANSFER(format);
    TRANSFER(dimension);
}
MIREL_INSTANTIATE_TRANSFERS(ChannelInfo)

void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfoArray& sourceStreams,
                  const ChannelInfoArray& sourceChannels, const uint8_t* sourceData,
                  const StreamInfoArray& destinationStreams, const ChannelInfoArray& destinationChannels,
                  uint8_t* destinationData)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (((channelMask >> c) & 1u) == 0)
            continue;
        const ChannelInfo& from = sourceChannels[c];
        const ChannelInfo& to = destinationChannels[c];
        // Both sides must hold the channel. An absent entry has stream 0 and offset 0, so going on
        // would read or overwrite another channel's bytes.
        if (!from.IsValid() || !to.IsValid())
            continue;
        const StreamInfo& fromStream = sourceStreams[from.stream];
        const StreamInfo& toStream = destinationStreams[to.stream];
        const uint8_t* source = sourceData + fromStream.offset + from.offset;
        uint8_t* destination = destinationData + toStream.offset + to.offset;
        const uint32_t sourceBytes = from.GetElementSize();
        const uint32_t destinationBytes = to.GetElementSize();
        if (from.format == to.format)
        {
            // Equal formats are moved as raw bytes, cut to the shorter element. Growing float 2 to
            // float 4 copies 8 bytes and clears the other 8. FillComponent is not used on this
            // path, so a position widened this way gets w = 0.
            const uint32_t copied = std::min(sourceBytes, destinationBytes);
            for (uint32_t v = 0; v < vertexCount; ++v)
            {
                std::memcpy(destination, source, copied);
                if (destinationBytes > copied)
                    std::memset(destination + copied, 0, destinationBytes - copied);
                source += fromStream.stride;
                destination += toStream.stride;
            }
            continue;
        }
        const int k = std::min(from.dimension, to.dimension);
        // Converts the first vertex as a probe, so an unsupported pair is logged once rather than
        // per vertex. The count test comes first because with no vertices there may be no data to
        // read. The loop below converts vertex 0 again with the same result and can ignore the
        // return value.
        if (vertexCount > 0 && !ConvertComponents(from.format, source, to.format, destination, k))
        {
            MIREL_LOG_ERROR("Unsupported conversion of vertex formats");
            continue;
        }
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            ConvertComponents(from.format, source, to.format, destination, k);
            // Components the source lacks are filled, not left over: a half 2 position converted
            // to float 4 ends as (x, y, 0, 1).
            for (int i = k; i < to.dimension; ++i)
                FillComponent(c, to.format, i, destination);
            source += fromStream.stride;
            destination += toStream.stride;
        }
    }
}

// With the default formats, mask 0x0D (position, colour, first texture coordinates) gives offsets
// 0, 12 and 16 and a stride of 12 + 4 + 8 = 24. Entries of outOffsets for channels outside the
// mask are not written.
uint32_t CalculateVertexStride(uint32_t channelMask, const ChannelFormats& formats, uint32_t* outOffsets)
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (((channelMask >> c) & 1u) == 0)
            continue;
        if (outOffsets != nullptr)
            outOffsets[c] = stride;
        stride += uint32_t(GetVertexFormatSize(formats[c].format)) * formats[c].dimension;
    }
    return stride;
}

uint32_t BuildDefaultChannelLayout(uint32_t channelMask, const ChannelFormats& formats, ChannelInfoArray& outLayout)
{
    // With an empty second mask the second format table is never read, so passing the same one
    // twice is harmless.
    return BuildMergedChannelLayout(channelMask, formats, 0, formats, outLayout);
}

uint32_t BuildMergedChannelLayout(uint32_t maskA, const ChannelFormats& formatsA, uint32_t maskB,
                                  const ChannelFormats& formatsB, ChannelInfoArray& outLayout)
{
    uint32_t stride = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const bool inA = (maskA >> c) & 1u;
        if (!inA && ((maskB >> c) & 1u) == 0)
            continue;
        const ChannelFormat& pair = inA ? formatsA[c] : formatsB[c];
        outLayout[c] = {0, uint8_t(stride), pair.format, pair.dimension};
        stride += uint32_t(GetVertexFormatSize(pair.format)) * pair.dimension;
    }
    return stride;
}

void GetChannelFormats(const ChannelInfoArray& layout, ChannelFormats& outFormats)
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        outFormats[c] = {layout[c].format, layout[c].dimension};
}

void GetStreamChannelMasks(const VertexData& data, StreamMasks& outMasks)
{
    for (int s = 0; s < kMaxVertexStreams; ++s)
        outMasks[s] = data.GetStream(s).channelMask;
}

// Starts from an empty object, so passing the kept channels as additions makes UpdateLayout take
// their formats from the source. Channels outside the mask leave no gap: the remaining ones are
// packed together again. A source without a block yields a copy of the layout alone.
VertexData::VertexData(const VertexData& source, uint32_t channelMask)
{
    StreamMasks streams;
    GetStreamChannelMasks(source, streams);
    ChannelFormats formats;
    GetChannelFormats(source.m_Channels, formats);
    const uint32_t kept = source.m_CurrentChannels & channelMask;
    UpdateLayout(source.m_VertexCount, kept, ~kept, streams, formats);
    if (source.m_Data == nullptr || m_VertexCount == 0)
        return;
    Allocate(m_DataSize);
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyChannelsTo(m_VertexCount, kept, source, *this);
}

VertexData& VertexData::operator=(const VertexData& source)
{
    if (this != &source)
    {
        // The copy is complete before this object changes. After the swap the local holds the old
        // block and frees it on leaving the scope.
        VertexData copy(source);
        Swap(copy);
    }
    return *this;
}

// Overwrites m_Data without freeing it, so a caller must have released or saved the previous
// block. The sum is made in size_t so that adding the padding cannot wrap a size near the 32-bit
// limit on 64-bit targets. The padding is cleared in both modes.
void VertexData::Allocate(uint32_t dataSize, bool zeroed)
{
    m_Data = static_cast<uint8_t*>(MallocWithLabel(size_t(dataSize) + kBlockPadding, kMemVertexData,
                                                   kBlockAlignment, __FILE__, __LINE__));
    if (zeroed)
        std::memset(m_Data, 0, size_t(dataSize) + kBlockPadding);
    else
        std::memset(m_Data + dataSize, 0, kBlockPadding);
}

void VertexData::Deallocate()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemVertexData);
    // Cleared so that a later Deallocate, or the destructor, does not free the block twice.
    m_Data = nullptr;
}

// Exchanges the block pointers together with the layouts that describe them; no vertex is copied
// and each object ends up owning the other's block.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
}

void VertexData::UpdateLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                              const StreamMasks& streams, const ChannelFormats& formats)
{
    // An addition wins over a removal of the same channel. With current 0x03, add 0x04 and remove
    // 0x02 the new set is 0x05.
    const uint32_t newSet = (addChannels | (m_CurrentChannels & ~removeChannels)) & kShaderChannelsAll;
    ChannelInfoArray channels = {};
    // Rebuilt below from the streams, so a channel that no stream mask claims drops out of the set
    // even if it was requested.
    m_CurrentChannels = 0;
    m_VertexCount = vertexCount;
    m_VertexSize = 0;
    // In 64 bits: a stored vertex count times a stride can pass 4 GiB, and a wrapped total would
    // lay streams over each other. Callers that read stored layouts check the total.
    uint64_t total = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        StreamInfo& stream = m_Streams[s];
        stream = {};
        const uint32_t mask = newSet & streams[s];
        if (mask == 0)
            continue;
        m_CurrentChannels |= mask;
        uint32_t stride = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (((mask >> c) & 1u) == 0)
                continue;
            ChannelInfo& channel = channels[c];
            // Kept channels take their format from the old member array. That is why the new
            // entries are built in a local one and copied over at the end, which also leaves
            // absent channels zeroed.
            channel = m_Channels[c];
            if ((addChannels >> c) & 1u)
            {
                channel.format = formats[c].format;
                channel.dimension = formats[c].dimension;
            }
            channel.stream = uint8_t(s);
            // Fits a byte as long as dimensions stay within 4: eight channels of at most 16 bytes
            // make a stride of at most 128.
            channel.offset = uint8_t(stride);
            stride += channel.GetElementSize();
        }
        stream.channelMask = mask;
        stream.stride = uint8_t(stride);
        // Rounds the start of each stream up to 16 bytes. Three vertices of stride 12 end at 36,
        // so the next stream begins at 48.
        total = (total + 15) & ~uint64_t(15);
        stream.offset = uint32_t(total);
        total += uint64_t(vertexCount) * stride;
        m_VertexSize += stride;
    }
    std::memcpy(m_Channels, channels, sizeof(channels));
    // A total that does not fit is pinned to the maximum instead of wrapping to a small, plausible
    // size.
    m_DataSize = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
}

void VertexData::Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                        const StreamMasks& streams, const ChannelFormats& formats)
{
    // UpdateLayout rewrites the members in place, and the old block can only be read through the
    // layout it was written with, so that layout is saved first.
    ChannelInfoArray oldChannels;
    StreamInfoArray oldStreams;
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    const uint32_t oldMask = m_CurrentChannels;
    const uint32_t oldCount = m_VertexCount;
    const uint32_t oldSize = m_DataSize;
    uint8_t* oldData = m_Data;

    UpdateLayout(vertexCount, addChannels, removeChannels, streams, formats);
    // m_Data still points at the old block here, so this frees it. The new channel set and strides
    // remain for a later Resize.
    if (vertexCount == 0)
    {
        Deallocate();
        return;
    }
    // When no offset or stride moved, existing vertices are already in place and reallocating is
    // enough. A single stream qualifies on a pure count change. A second stream usually moves: at
    // stride 12, going from 4 to 5 vertices shifts its start from 48 to 64. Comparing raw memory
    // works because StreamInfo names and zeroes its padding bytes.
    if (oldData != nullptr && std::memcmp(oldChannels, m_Channels, sizeof(oldChannels)) == 0 &&
        std::memcmp(oldStreams, m_Streams, sizeof(oldStreams)) == 0)
    {
        m_Data = static_cast<uint8_t*>(ReallocWithLabel(oldData, size_t(m_DataSize) + kBlockPadding, kBlockAlignment,
                                                        kMemVertexData, kAllocateOptionNone, __FILE__, __LINE__));
        // Clears from the old end, covering the former padding as well as the growth. From 100 to
        // 148 bytes, bytes 100 to 163 are zeroed.
        if (m_DataSize + kBlockPadding > oldSize)
            std::memset(m_Data + oldSize, 0, m_DataSize + kBlockPadding - oldSize);
        return;
    }
    m_Data = nullptr;
    Allocate(m_DataSize);
    if (oldData != nullptr)
    {
        // Covers channels present before and after, for the vertices both counts share. A channel
        // added again with another format is converted here. Whatever is not copied stays zero
        // from Allocate, and the old block is freed only once this is done.
        CopyChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldStreams, oldChannels, oldData,
                     m_Streams, m_Channels, m_Data);
        FreeWithLabel(oldData, kMemVertexData);
    }
}

void VertexData::SetDefaultChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask)
{
    if (m_Data == nullptr)
        return;
    // The second condition ends the loop once c is past the highest bit of the mask.
    for (int c = 0; c < kShaderChannelCount && (1u << c) <= channelMask; ++c)
    {
        if (((channelMask >> c) & 1u) == 0 || !m_Channels[c].IsValid())
            continue;
        const ChannelInfo& channel = m_Channels[c];
        const StreamInfo& stream = m_Streams[channel.stream];
        // The range is not checked against the vertex count, so the caller must keep firstVertex +
        // vertexCount within it.
        uint8_t* element = m_Data + stream.offset + channel.offset + size_t(firstVertex) * stream.stride;
        const uint32_t bytes = channel.GetElementSize();
        for (uint32_t v = 0; v < vertexCount; ++v, element += stream.stride)
        {
            if (c != kShaderChannelColor || channel.format == kChannelFormatColor)
            {
                // An element whose components are single bytes, or one that starts at zero, can be
                // set as a whole with one repeated byte.
                std::memset(element, c == kShaderChannelColor ? 255 : 0, bytes);
                continue;
            }
            // A colour held in floats or halves starts white, not as the bit pattern of 0xFF bytes.
            for (int i = 0; i < channel.dimension; ++i)
            {
                if (channel.format == kChannelFormatFloat)
                {
                    const float one = 1.0f;
                    std::memcpy(element + 4 * i, &one, 4);
                }
                else if (channel.format == kChannelFormatFloat16)
                {
                    const uint16_t one = 0x3C00;
                    std::memcpy(element + 2 * i, &one, 2);
                }
                else
                    std::memset(element + GetVertexFormatSize(channel.format) * i, 0xFF,
                                size_t(GetVertexFormatSize(channel.format)));
            }
        }
    }
}

void VertexData::SwapEndianness()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const StreamInfo& stream = m_Streams[s];
        if (stream.stride == 0)
            continue;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            if (((stream.channelMask >> c) & 1u) == 0)
                continue;
            const ChannelInfo& channel = m_Channels[c];
            const int size = GetVertexFormatSize(channel.format);
            if (channel.format != kChannelFormatFloat && channel.format != kChannelFormatFloat16)
                continue;
            uint8_t* element = m_Data + stream.offset + channel.offset;
            for (uint32_t v = 0; v < m_VertexCount; ++v, element += stream.stride)
            {
                // Each component is reversed on its own; reversing the whole element would also
                // swap x with z. The bytes 3F 80 00 00 become 00 00 80 3F, and a second call
                // restores them.
                for (int i = 0; i < channel.dimension; ++i)
                    std::reverse(element + size * i, element + size * (i + 1));
            }
        }
    }
}

// The array is held in m_Data like an owned block, so ReleaseWrapped must be called before the
// object is destroyed, resized or deallocated; otherwise the array is handed to FreeWithLabel. The
// recorded size has no padding behind it, unlike a block from Allocate.
VertexData VertexData::WrapArray(void* array, uint32_t vertexCount, int channel, ChannelFormat format)
{
    VertexData wrapped;
    ChannelInfo& info = wrapped.m_Channels[channel];
    info = {0, 0, format.format, format.dimension};
    const uint32_t stride = info.GetElementSize();
    wrapped.m_Streams[0] = {1u << channel, 0, uint8_t(stride), {}};
    wrapped.m_CurrentChannels = 1u << channel;
    wrapped.m_VertexCount = vertexCount;
    wrapped.m_VertexSize = stride;
    wrapped.m_DataSize = vertexCount * stride;
    wrapped.m_Data = static_cast<uint8_t*>(array);
    return wrapped;
}

// Both objects need a layout and a block with room for vertexCount vertices; neither is checked
// here.
void VertexData::CopyChannelsTo(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                                VertexData& destination)
{
    CopyChannels(vertexCount, channelMask, source.m_Streams, source.m_Channels, source.m_Data, destination.m_Streams,
                 destination.m_Channels, destination.m_Data);
}

uint8_t* VertexData::GetChannelPointer(int channel)
{
    if (m_Data == nullptr || !HasChannel(channel))
        return nullptr;
    return m_Data + m_Streams[m_Channels[channel].stream].offset + m_Channels[channel].offset;
}

const uint8_t* VertexData::GetChannelPointer(int channel) const
{
    // Shares one lookup between the overloads; the non-const one modifies no member.
    return const_cast<VertexData*>(this)->GetChannelPointer(channel);
}

// Normalizes the stored entries to the current eight channels, lays them out afresh, then accepts
// the data only if its size covers that layout. m_CurrentChannels and m_VertexCount must already
// have been read, as Transfer does.
template <class TransferFunction>
void VertexData::ReadStored(TransferFunction& transfer, dynamic_array<ChannelInfo>& storedChannels)
{
    const size_t storedCount = storedChannels.size();
    ChannelInfoArray entries = {};
    bool corrupt = false;
    if (storedCount == 0)
    {
        // Written before layouts were kept: six channels, the tangent at bit 5.
        const uint32_t old = m_CurrentChannels;
        // Bits 0 to 4 keep their place and bit 5 moves to bit 7: a stored 0x21 becomes 0x81,
        // position and tangent.
        m_CurrentChannels = (((old >> 5) << 7) & 0xFF) | (old & 0x1F);
    }
    else if (storedCount == 6)
    {
        // Five entries map one to one, and the sixth, the tangent, moves to its present index 7.
        for (int c = 0; c < 5; ++c)
            entries[c] = storedChannels[size_t(c)];
        entries[kShaderChannelTangent] = storedChannels[5];
        if (entries[kShaderChannelColor].format == kChannelFormatColor)
            entries[kShaderChannelColor].dimension = 4;
    }
    else if (storedCount == 8)
    {
        for (int c = 0; c < kShaderChannelCount; ++c)
            entries[c] = storedChannels[size_t(c)];
    }
    else
    {
        MIREL_LOG_ERROR("Unknown shader channel count");
        // No entry and no channel is left, so the layout comes out empty, yet the stored bytes are
        // still read below.
        m_CurrentChannels = 0;
    }

    StreamMasks streams = {};
    ChannelFormats formats = {};
    uint32_t present = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& entry = entries[c];
        if (entry.dimension == 0)
            continue;
        // A stream, format or dimension outside the tables cannot be laid out.
        if (entry.stream >= kMaxVertexStreams || entry.format >= kChannelFormatCount || entry.dimension > 4)
        {
            corrupt = true;
            continue;
        }
        // The channel set is rebuilt from the entries themselves; the stored mask is used only
        // when none of them is present.
        present |= 1u << c;
        streams[entry.stream] |= 1u << c;
        formats[c] = {entry.format, entry.dimension};
    }
    const uint32_t vertexCount = m_VertexCount;
    const uint32_t current = m_CurrentChannels;
    // Emptied so that nothing held before the read can survive in the new layout. The count and
    // mask were saved just above because the layout step needs them.
    for (ChannelInfo& channel : m_Channels)
        channel = ChannelInfo();
    m_CurrentChannels = 0;
    if (present != 0)
        UpdateLayout(vertexCount, present, ~present, streams, formats);
    else
        UpdateLayout(vertexCount, current, ~current, kDefaultStreamSplit, kDefaultChannelFormats);

    // The layout is computed in 64 bits; the block must hold all of it.
    uint64_t needed = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        // The end of the furthest stream. Three vertices with stride 12 in stream 0 and stride 8
        // in stream 1 need 48 + 3 * 8 = 72 bytes.
        if (m_Streams[s].channelMask != 0)
            needed = std::max(needed, uint64_t(m_Streams[s].offset) + uint64_t(vertexCount) * m_Streams[s].stride);
    }

    int32_t storedSize = 0;
    transfer.TransferTypelessSize(storedSize, "m_DataSize");
    Deallocate();
    // Too few stored bytes would let later reads through the layout run past the block, so such
    // data is refused as a whole.
    if (!corrupt && (needed > UINT32_MAX || uint64_t(uint32_t(storedSize)) < needed))
        corrupt = true;
    if (corrupt)
    {
        transfer.TransferTypelessBytes(storedSize, nullptr);
        MIREL_LOG_ERROR("Corrupt vertex data: the stored layout does not fit its %d bytes", storedSize);
        VertexData empty;
        // The old block was freed above, so the swap leaves this object in its default state and
        // the temporary has nothing to free.
        Swap(empty);
        return;
    }
    // The stored size wins over the computed one when it is larger.
    m_DataSize = uint32_t(storedSize);
    if (storedSize > 0)
    {
        // The read fills every byte: one it cannot read is zeroed by the reader.
        Allocate(m_DataSize, false);
        transfer.TransferTypelessBytes(storedSize, m_Data);
    }
}

template <class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    // Vertex data holds no object references, so a pass that remaps them has nothing to do.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_CurrentChannels, "m_CurrentChannels");
        transfer.Transfer(m_VertexCount, "m_VertexCount");
        dynamic_array<ChannelInfo> channels(kMemTempAlloc);
        // A writer stores all eight entries, absent ones included, which leads a later read into
        // the eight-entry branch of ReadStored. A reader starts with an empty array, and its size
        // after the transfer tells the stored layouts apart.
        if constexpr (!TransferFunction::IsReading())
            channels.assign(m_Channels, m_Channels + kShaderChannelCount);
        transfer.Transfer(channels, "m_Channels");
        if constexpr (TransferFunction::IsReading())
            ReadStored(transfer, channels);
        else
        {
            // m_DataSize outlives Deallocate, so the pointer decides whether there are bytes to
            // write.
            int32_t size = m_Data != nullptr ? int32_t(m_DataSize) : 0;
            transfer.TransferTypelessSize(size, "m_DataSize");
            transfer.TransferTypelessBytes(size, m_Data);
        }
    }
}
MIREL_INSTANTIATE_TRANSFERS(VertexData)
