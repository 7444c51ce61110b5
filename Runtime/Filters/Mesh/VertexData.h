#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstddef>
#include <cstdint>

// The vocabulary of vertices: eight shader channels, their component formats, and the layout of
// a vertex block in up to four interleaved streams. `VertexData` owns one block holding every
// stream of a mesh's vertices on the CPU. Plain data; one owner at a time, any thread.

enum ShaderChannelMask : uint32_t
{
    kShaderChannelsNone = 0,
    kShaderChannelVertexMask = 1u << kShaderChannelVertex,
    kShaderChannelNormalMask = 1u << kShaderChannelNormal,
    kShaderChannelColorMask = 1u << kShaderChannelColor,
    kShaderChannelTexCoord0Mask = 1u << kShaderChannelTexCoord0,
    kShaderChannelTexCoord1Mask = 1u << kShaderChannelTexCoord1,
    kShaderChannelTangentMask = 1u << kShaderChannelTangent,
    kShaderChannelsAll = 0xFF,
};

enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatColor = 2,
    kChannelFormatByte = 3,
    kChannelFormatUInt32 = 4,
    kChannelFormatCount = 5,
};

constexpr int kMaxVertexStreams = 4;

// Bytes per component: 4, 2, 1, 1, 4; 0 for a format outside the table.
int GetVertexFormatSize(int format);

// A channel's component format and count (0: absent).
struct ChannelFormat
{
    uint8_t format = 0;
    uint8_t dimension = 0;
};
using ChannelFormats = ChannelFormat[kShaderChannelCount];

// (float, 3), (float, 3), (colour, 4), four times (float, 2), (float, 4).
extern const ChannelFormats kDefaultChannelFormats;

using StreamMasks = uint32_t[kMaxVertexStreams];
// Everything in stream 0.
extern const StreamMasks kDefaultStreamSplit;
// Position, normal and tangent in stream 0, colour and texture coordinates in stream 1.
extern const StreamMasks kSkinningStreamSplit;

// One channel of a layout, stored as "ChannelInfo".
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;

    bool IsValid() const { return dimension != 0; }
    uint32_t GetElementSize() const { return uint32_t(GetVertexFormatSize(format)) * dimension; }
    bool operator==(const ChannelInfo&) const = default;

    static const char* GetTypeString() { return "ChannelInfo"; }
    static constexpr uint64_t kMinimumStoredSize = 4;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};
using ChannelInfoArray = ChannelInfo[kShaderChannelCount];

// One stream: the channels it holds, where its first vertex starts in the block, its stride.
struct StreamInfo
{
    uint32_t channelMask = 0;
    uint32_t offset = 0;
    uint8_t stride = 0;
    uint8_t padding[3] = {};
    bool operator==(const StreamInfo&) const = default;
};
using StreamInfoArray = StreamInfo[kMaxVertexStreams];

// Copies each channel of the mask vertex by vertex between two layouts, converting formats that
// differ (half, colour and byte to float, float to colour and byte); any other pair logs
// "Unsupported conversion of vertex formats" and leaves that channel as it was.
void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfoArray& sourceStreams,
                  const ChannelInfoArray& sourceChannels, const uint8_t* sourceData,
                  const StreamInfoArray& destinationStreams, const ChannelInfoArray& destinationChannels,
                  uint8_t* destinationData);

// The channels of the mask packed in channel order: the stride, and each channel's offset.
uint32_t CalculateVertexStride(uint32_t channelMask, const ChannelFormats& formats, uint32_t* outOffsets = nullptr);
// Stream 0 entries of the channels of the mask (others left as given); the stride, 0 for no channels.
uint32_t BuildDefaultChannelLayout(uint32_t channelMask, const ChannelFormats& formats, ChannelInfoArray& outLayout);
// The same over A | B, each channel taking its pair from A when in mask A.
uint32_t BuildMergedChannelLayout(uint32_t maskA, const ChannelFormats& formatsA, uint32_t maskB,
                                  const ChannelFormats& formatsB, ChannelInfoArray& outLayout);

class VertexData
{
public:
    VertexData() = default;
    // A copy of the source's channels of the mask, with the source's stream split and formats.
    VertexData(const VertexData& source, uint32_t channelMask);
    VertexData(const VertexData& source) : VertexData(source, source.m_CurrentChannels) {}
    VertexData& operator=(const VertexData& source);
    ~VertexData() { Deallocate(); }

    // Lays the streams out for the new channel set (add | current & ~remove); the block is not
    // touched. Channels in add take formats[c]; kept channels keep theirs.
    void UpdateLayout(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels,
                      const StreamMasks& streams, const ChannelFormats& formats);
    // Lays out anew and keeps the contents of the channels that stay (new vertices zeroed).
    void Resize(uint32_t vertexCount, uint32_t addChannels, uint32_t removeChannels, const StreamMasks& streams,
                const ChannelFormats& formats);
    // Frees the block; the layout stays.
    void Deallocate();
    void Swap(VertexData& other);

    // Zero for every channel of the mask on those vertices, 255 for a colour channel's bytes
    // (1.0 for a colour channel held as floats or halves).
    void SetDefaultChannelValues(uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask);
    // Byte-reverses float and half components in place (after a big-endian read).
    void SwapEndianness();

    // A view of an external array as the only channel of stream 0; it owns nothing.
    static VertexData WrapArray(void* array, uint32_t vertexCount, int channel, ChannelFormat format);
    // Forgets a wrapped array without freeing it.
    void ReleaseWrapped() { m_Data = nullptr; }

    static void CopyChannelsTo(uint32_t vertexCount, uint32_t channelMask, const VertexData& source,
                               VertexData& destination);

    const ChannelInfoArray& GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const StreamInfoArray& GetStreams() const { return m_Streams; }
    const StreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    bool HasChannel(int channel) const { return (m_CurrentChannels >> channel) & 1u; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint32_t GetDataSize() const { return m_DataSize; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() { return m_Data; }
    const uint8_t* GetDataPtr() const { return m_Data; }
    // Address of vertex 0's element of the channel and its stream's stride; null when absent or
    // there is no block.
    uint8_t* GetChannelPointer(int channel);
    const uint8_t* GetChannelPointer(int channel) const;
    uint32_t GetChannelStride(int channel) const { return m_Streams[m_Channels[channel].stream].stride; }

    static const char* GetTypeString() { return "VertexData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // zeroed false: only the padding past the layout is cleared (the caller fills the rest).
    void Allocate(uint32_t dataSize, bool zeroed = true);
    // The stored layout and its data, once read: checked, then laid out again.
    template <class TransferFunction>
    void ReadStored(TransferFunction& transfer, dynamic_array<ChannelInfo>& storedChannels);

    ChannelInfoArray m_Channels = {};
    StreamInfoArray m_Streams = {};
    uint64_t m_VertexSize = 0;
    uint8_t* m_Data = nullptr;
    uint32_t m_CurrentChannels = 0;
    uint32_t m_VertexCount = 0;
    uint32_t m_DataSize = 0;
};

// The (format, dimension) pairs of a layout.
void GetChannelFormats(const ChannelInfoArray& layout, ChannelFormats& outFormats);
// The channel mask of each stream.
void GetStreamChannelMasks(const VertexData& data, StreamMasks& outMasks);
