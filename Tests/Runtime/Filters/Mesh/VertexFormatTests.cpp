#include "Runtime/Filters/Mesh/VertexFormat.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCapabilities.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using Entry = VertexChannelsLayout::Channel;

// The default layout of a mask, as a mesh made with those channels has it.
void DefaultLayout(uint32_t mask, ChannelInfoArray& out)
{
    for (ChannelInfo& channel : out)
        channel = ChannelInfo();
    BuildDefaultChannelLayout(mask, kDefaultChannelFormats, out);
}

bool SameEntry(const Entry& a, const Entry& b)
{
    return a.stream == b.stream && a.offset == b.offset && a.format == b.format && a.dimension == b.dimension;
}

Entry EntryOf(const ChannelInfo& channel)
{
    return {channel.stream, channel.offset, channel.format, channel.dimension};
}

constexpr uint32_t kPosition = 1u << kShaderChannelVertex;
constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
constexpr uint32_t kUV1 = 1u << kShaderChannelTexCoord1;
constexpr uint32_t kTangent = 1u << kShaderChannelTangent;
} // namespace

TEST(VertexFormatCache, IdenticalLayoutsShareOneFormatAndAChangedByteGetsTheNextId)
{
    VertexFormatCache cache;
    ChannelInfoArray first, same, moved;
    DefaultLayout(kPosition | kNormal | kUV0, first);
    DefaultLayout(kPosition | kNormal | kUV0, same);
    DefaultLayout(kPosition | kNormal | kUV0, moved);
    moved[kShaderChannelTexCoord0].offset = uint8_t(moved[kShaderChannelTexCoord0].offset + 4);

    VertexFormat* a = cache.GetVertexFormat(first);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetID(), 1u);
    EXPECT_EQ(a->GetAvailableChannels(), kPosition | kNormal | kUV0);
    EXPECT_EQ(cache.GetVertexFormat(same), a);
    VertexFormat* b = cache.GetVertexFormat(moved);
    EXPECT_NE(b, a);
    EXPECT_EQ(b->GetID(), 2u);
    EXPECT_EQ(cache.GetFormatCount(), 2u);
    // The layout was copied: the caller's array may change afterwards.
    first[kShaderChannelVertex].dimension = 2;
    EXPECT_EQ(a->GetLayout()[kShaderChannelVertex].dimension, 3);
    // The default layout of a mask is the layout a mesh of those channels has.
    EXPECT_EQ(GetVertexFormatForMask(cache, kPosition | kNormal | kUV0), a);
}

TEST(VertexFormat, NextFreeStreamFollowsTheHighestStreamInUse)
{
    VertexFormatCache cache;
    ChannelInfoArray none = {}, split;
    DefaultLayout(kPosition | kColor, split);
    split[kShaderChannelColor].stream = 2;
    split[kShaderChannelColor].offset = 0;
    EXPECT_EQ(cache.GetVertexFormat(none)->NextFreeStream(), 1);
    EXPECT_EQ(cache.GetVertexFormat(split)->NextFreeStream(), 3);
}

TEST(VertexFormat, DeclarationLayoutsFillMissingChannels)
{
    VertexFormatCache cache;
    ChannelInfoArray uv0Only, positionsOnly, colors;
    DefaultLayout(kPosition | kUV0, uv0Only);
    DefaultLayout(kPosition, positionsOnly);
    DefaultLayout(kPosition | kColor, colors);
    VertexFormat* uvMesh = cache.GetVertexFormat(uv0Only);
    VertexFormat* bare = cache.GetVertexFormat(positionsOnly);
    VertexFormat* colorMesh = cache.GetVertexFormat(colors);
    const Entry kNone = {0, 0, 0, 0};
    struct Expect
    {
        int channel;
        Entry entry;
    };
    struct Case
    {
        const char* name;
        VertexFormat* format;
        VertexFormat* second;
        uint32_t mask;
        uint32_t defaults;
        std::vector<Expect> expected;
    };
    const Entry uv0 = EntryOf(uv0Only[kShaderChannelTexCoord0]);
    const Case cases[] = {
        // A missing texture coordinate reads the nearest lower one, as it is.
        {"uv1 reads uv0", uvMesh, nullptr, kPosition | kUV0 | kUV1, 0, {{kShaderChannelTexCoord1, uv0}}},
        // Normals from a default stream numbered right after the mesh's own.
        {"default normal", bare, nullptr, kPosition | kNormal, kNormal, {{kShaderChannelNormal, {1, 0, 2, 4}}}},
        // Normal and tangent share one kind-1 stream; colour takes a second, kind-0 stream.
        {"normal and tangent share, colour adds",
         bare,
         nullptr,
         kPosition | kNormal | kColor | kTangent,
         kNormal | kColor | kTangent,
         {{kShaderChannelNormal, {1, 0, 2, 4}},
          {kShaderChannelColor, {2, 0, 2, 4}},
          {kShaderChannelTangent, {1, 4, 2, 4}}}},
        // Outside the device's default channels a missing channel stays absent.
        {"no default for the normal", bare, nullptr, kPosition | kNormal, kColor, {{kShaderChannelNormal, kNone}}},
        // Channels not asked for are absent even when present.
        {"unrequested uv0", uvMesh, nullptr, kPosition, 0, {{kShaderChannelTexCoord0, kNone}}},
        // A second layout's streams follow the first's, and its channels take precedence.
        {"second layout",
         uvMesh,
         colorMesh,
         kPosition | kColor | kUV0,
         0,
         {{kShaderChannelVertex, {1, 0, 0, 3}}, {kShaderChannelColor, {1, 12, 2, 4}}, {kShaderChannelTexCoord0, uv0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexChannelsLayout out;
        c.format->BuildDeclarationLayout(c.mask, c.second, c.defaults, out);
        for (const Expect& e : c.expected)
        {
            SCOPED_TRACE(e.channel);
            const Entry& got = out.channels[e.channel];
            EXPECT_TRUE(SameEntry(got, e.entry))
                << int(got.stream) << " " << int(got.offset) << " " << int(got.format) << " " << int(got.dimension);
        }
    }
}

TEST(VertexFormat, DeclarationsAreMadeOncePerMaskAndSecondLayout)
{
    RecordingGfxDevice device;
    SetGfxDevice(&device);
    VertexFormatCache cache;
    ChannelInfoArray layout, other;
    DefaultLayout(kPosition | kUV0, layout);
    DefaultLayout(kPosition | kColor, other);
    VertexFormat* format = cache.GetVertexFormat(layout);
    VertexFormat* second = cache.GetVertexFormat(other);
    const auto made = [&] { return device.CallsOf("GetVertexDeclaration").size(); };

    format->GetVertexDeclaration(kPosition | kUV0, nullptr);
    format->GetVertexDeclaration(kPosition | kUV0, nullptr);
    EXPECT_EQ(made(), 1u);
    // Channels no layout has and no default serves filter out: the same declaration.
    format->GetVertexDeclaration(kPosition | kUV0 | (1u << 8), nullptr);
    EXPECT_EQ(made(), 1u);
    format->GetVertexDeclaration(kPosition | kUV0, second);
    EXPECT_EQ(made(), 2u);
    EXPECT_EQ(format->GetDeclarationCount(), 2u);

    // Another device's declarations are its own: the cache starts again for it.
    RecordingGfxDevice replacement;
    SetGfxDevice(&replacement);
    format->GetVertexDeclaration(kPosition | kUV0, nullptr);
    EXPECT_EQ(replacement.CallsOf("GetVertexDeclaration").size(), 1u);
    EXPECT_EQ(format->GetDeclarationCount(), 1u);
    SetGfxDevice(nullptr);
    // Without a device nothing is made.
    EXPECT_EQ(format->GetVertexDeclaration(kPosition, nullptr), nullptr);
}

TEST(VertexFormat, HoldersFindTheirFormatOncePerCache)
{
    ASSERT_NE(GetVertexFormatCache(), nullptr);
    VertexFormatHolder holder;
    holder.channelMask = kPosition | kColor | kUV0;
    VertexFormat* format = GetCachedVertexFormat(holder);
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetAvailableChannels(), holder.channelMask);
    EXPECT_EQ(GetCachedVertexFormat(holder), format);
    EXPECT_EQ(GetVertexFormatForMask(*GetVertexFormatCache(), holder.channelMask), format);
}
