/*
 * Checks sprite drawing from the vertex writer up to the component, without a graphics API. The
 * first tests call the free vertex functions directly. The batch and drawing tests build sprites
 * and renderers with the fixture's helpers, draw into a device that records its calls, and then
 * decode the recorded vertex bytes. The component tests cover defaults, serialized layout, bounds,
 * animation binding and rect sizing. The fixture's device is current for as long as a test runs,
 * and its recorded calls pile up until they are cleared.
 */
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/Culling/CullResults.h"
#include "Runtime/Camera/Drawing/DrawBatcher.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/ShaderChannelBindings.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPropertySheet.h"
#include "Runtime/MeshBatch/MeshBatch.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// One bit for each channel, so a vertex layout is the bitwise or of its channels and can be
// compared as a single number.
constexpr uint32_t kPosition = 1u << kShaderChannelVertex;
constexpr uint32_t kNormal = 1u << kShaderChannelNormal;
constexpr uint32_t kColor = 1u << kShaderChannelColor;
constexpr uint32_t kUV0 = 1u << kShaderChannelTexCoord0;
constexpr uint32_t kUV1 = 1u << kShaderChannelTexCoord1;
constexpr uint32_t kTangent = 1u << kShaderChannelTangent;

// The recording device, also noting how many sprites each fill job of each draw call was given.
class BatchRecordingDevice : public RecordingGfxDevice
{
public:
    // Reads the sprite counts before forwarding, while the job data still describes work that has
    // not been handed on. The cast holds only for sprite batches, since it takes every job's
    // userData to be a SpriteBatchChunk. One call adds one inner list, so the outer size is the
    // number of batched draw calls.
    void ScheduleDynamicVBOGeometryJobs(GeometryJobFunc function, GeometryJobData* data, int32_t count,
                                        int32_t topology, DynamicVBOChunkHandle* outChunk) override
    {
        std::vector<uint32_t> sizes;
        for (int32_t i = 0; i < count; ++i)
            sizes.push_back(static_cast<const SpriteBatchChunk*>(data[i].userData)->count);
        jobSizes.push_back(sizes);
        RecordingGfxDevice::ScheduleDynamicVBOGeometryJobs(function, data, count, topology, outChunk);
    }
    std::vector<std::vector<uint32_t>> jobSizes;
};

// One vertex as the plain sprite format writes it: position, colour, texture coordinate.
struct PlainVertex
{
    float position[3];
    uint8_t color[4];
    float uv[2];
};
// 12 bytes of position, 4 of colour and 8 of texture coordinate, with no padding. VerticesOf
// copies raw buffer bytes over an array of these, so any other size would shift every vertex after
// the first.
static_assert(sizeof(PlainVertex) == 24);

// Makes the recording device current for the length of a test and supplies the sprites, renderers
// and batch entries. Objects from MakeObject are not tracked here; the game objects made by
// MakeRendererObject are.
class SpriteRendererTest : public MeshTest
{
protected:
    SpriteRendererTest() { SetGfxDevice(&device); }
    ~SpriteRendererTest() override
    {
        // The game objects go first, while the device is still current. The device is then unset
        // before it is destroyed as a member, so no pointer to it is left behind for the next
        // test.
        for (GameObject* gameObject : m_GameObjects)
            DestroyObjectHighLevel(gameObject);
        SetGfxDevice(nullptr);
    }

    // A sprite of vertexCount vertices: quads of unit size side by side, two triangles each, with
    // the texture coordinates of their corners.
    Sprite& MakeSprite(uint32_t vertexCount = 4)
    {
        auto& sprite = static_cast<Sprite&>(MakeObject(Sprite::kClassID));
        sprite.SetRect(Rectf(0, 0, 100, 100));
        SharedSpriteRenderData& data = sprite.GetWritableSharedData();
        // The new elements hold no defined values, so the loop below has to write both the
        // position and the texture coordinate of every vertex.
        data.vertices.resize_uninitialized(vertexCount);
        static const float kCorners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            // The remainder picks the corner and the quotient picks the quad. Vertex 5 is corner 1
            // of quad 1: position (1.5, -0.5), texture coordinate (1, 0).
            const float* corner = kCorners[v % 4];
            data.vertices[v].pos = Vector3f(corner[0] + float(v / 4), corner[1], 0.0f);
            data.vertices[v].uv = Vector2f(corner[0] + 0.5f, corner[1] + 0.5f);
        }
        data.indices.clear();
        // Only complete quads get indices; the second one uses 4, 5, 6, 4, 6, 7. At 32768
        // vertices, the largest count used here, the last index is 32767, which still fits 16
        // bits.
        for (uint32_t q = 0; q + 3 < vertexCount; q += 4)
            for (uint16_t i : {0, 1, 2, 0, 2, 3})
                data.indices.push_back(uint16_t(q + i));
        return sprite;
    }
    SpriteRenderer& MakeRenderer(Sprite* sprite = nullptr)
    {
        auto& renderer = static_cast<SpriteRenderer&>(MakeObject(SpriteRenderer::kClassID));
        if (sprite != nullptr)
            renderer.SetSprite(PPtr<Sprite>(sprite->GetInstanceID()));
        return renderer;
    }
    // Unlike MakeRenderer, this gives the renderer a game object, which the tests that need a name
    // or a transform rely on. The destructor of the fixture destroys it.
    SpriteRenderer& MakeRendererObject(const char* name, Sprite* sprite)
    {
        GameObject& gameObject = CreateGameObject(name, "Transform", "SpriteRenderer", nullptr);
        m_GameObjects.push_back(&gameObject);
        SpriteRenderer& renderer = *gameObject.QueryComponent<SpriteRenderer>();
        if (sprite != nullptr)
            renderer.SetSprite(PPtr<Sprite>(sprite->GetInstanceID()));
        return renderer;
    }
    // Entries one unit apart along x.
    void AddEntries(std::vector<BatchInstance>& items, SpriteRenderer& renderer, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            BatchInstance& item = items.emplace_back();
            item.worldMatrix = Matrix4x4f::Identity();
            // The size is read after the entry was added, so the first entry sits at x = 1. It
            // counts entries from earlier calls too, so several calls on one list keep spacing
            // their entries one unit apart.
            item.worldMatrix.Get(0, 3) = float(items.size());
            item.otherRenderer = &renderer;
        }
    }
    void DrawBatch(std::vector<BatchInstance>& items, uint32_t passChannels = kPosition | kColor | kUV0)
    {
        ShaderChannelBindings pass;
        pass.channelMask = passChannels;
        const BatchList list = {items.data(), uint32_t(items.size()), true};
        // The first entry's renderer draws the whole list, including entries that belong to other
        // renderers. The list must therefore hold at least one entry. It points into items, which
        // has to stay unchanged during the call.
        static_cast<SpriteRenderer*>(items[0].otherRenderer)->RenderMultiple(list, pass);
    }
    // The vertices of a recorded draw, as the plain format.
    std::vector<PlainVertex> VerticesOf(const RecordingGfxDevice::Draw& draw)
    {
        // Reads the first stream and first range only, so the draw must have both. If the buffer
        // is missing or too short, the result keeps its expected length but is all zeros, and the
        // value checks of the caller fail instead of reading past the end.
        const std::vector<uint8_t>* bytes = device.BufferBytes(draw.streams[0].buffer);
        std::vector<PlainVertex> out(draw.ranges[0].vertexCount);
        if (bytes != nullptr && bytes->size() >= out.size() * sizeof(PlainVertex))
            std::memcpy(out.data(), bytes->data(), out.size() * sizeof(PlainVertex));
        return out;
    }

    BatchRecordingDevice device;

private:
    std::vector<GameObject*> m_GameObjects;
};
} // namespace

// --- Vertices ---

TEST(SpriteVertices, TheMaskKeepsATangentOnlyWithTheNormal)
{
    struct Case
    {
        uint32_t pass;
        uint32_t mask;
        uint32_t stride;
    };
    // Position, colour and first texture coordinate are there even for an empty pass mask, at 24
    // bytes. The normal adds 12 for 36, and the tangent another 16 for 52. The second texture
    // coordinate is dropped although the pass asks for it.
    const Case cases[] = {
        {0, kPosition | kColor | kUV0, 24},
        {kPosition | kUV1, kPosition | kColor | kUV0, 24},
        {kNormal, kPosition | kNormal | kColor | kUV0, 36},
        {kNormal | kTangent | kColor, kPosition | kNormal | kColor | kUV0 | kTangent, 52},
        // A tangent without the normal would be declared and never written.
        {kTangent, kPosition | kColor | kUV0, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        EXPECT_EQ(GetSpriteChannelMask(c.pass), c.mask);
        EXPECT_EQ(GetSpriteVertexStride(GetSpriteChannelMask(c.pass)), c.stride);
    }
}

TEST(SpriteVertices, TintIsConvertedToLinearWithoutItsAlphaThenClampedToBytes)
{
    struct Case
    {
        ColorRGBAf tint;
        bool linear;
        ColorRGBA32 bytes;
    };
    // Linear 0.5 is about 0.214, which times 255 gives 55, while the alpha stays at 0.5 and
    // becomes 128. For 0.04 the straight part gives 0.04 / 12.92 * 255 = 0.79, stored as 1. Values
    // outside 0 to 1 end at 0 or 255, and NaN ends at 0.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0.5f}, true, {55, 55, 55, 128}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, false, {128, 128, 128, 128}},
        // The straight part below 0.04045, exactly 1 at 1, the power 2.2 above (then clamped).
        {{0.04f, 1.0f, 1.5f, 1.0f}, true, {1, 255, 255, 255}},
        {{-0.5f, 2.0f, 0.0f, -1.0f}, false, {0, 255, 0, 0}},
        // A stored NaN, in either space.
        {{std::nanf(""), 0.0f, 1.0f, std::nanf("")}, true, {0, 0, 255, 0}},
    };
    for (const Case& c : cases)
    {
        const ColorRGBA32 got = ConvertSpriteTint(c.tint, c.linear);
        // The channels are bytes, which a stream would print as characters, so they are turned
        // into integers for the failure message.
        EXPECT_EQ(got, c.bytes) << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
    }
}

TEST(SpriteVertices, WritesTransformedVerticesTheAxesAndTheIndicesPlusTheirBase)
{
    const SpriteVertex vertices[2] = {{Vector3f(1, 2, 0), Vector2f(0.25f, 0.75f)},
                                      {Vector3f(-1, 0, 0), Vector2f(1, 0)}};
    const uint16_t indices[3] = {0, 1, 0};
    // Scales x by 2 and z by 3 and moves x by 10. The first vertex goes from x = 1 to 1 * 2 + 10 =
    // 12, the second from -1 to 8. The unequal scales show which matrix column an axis came from.
    Matrix4x4f m = Matrix4x4f::Identity();
    m.Get(0, 0) = 2.0f;
    m.Get(2, 2) = 3.0f;
    m.Get(0, 3) = 10.0f;
    const ColorRGBA32 color(1, 2, 3, 4);
    // Room for exactly two vertices of the full 52-byte layout.
    std::vector<uint8_t> out(2 * 52);
    std::vector<uint16_t> outIndices(3);
    uint8_t* v = out.data();
    uint16_t* i = outIndices.data();
    // Both cursors are advanced past what was written, as the next two checks show, so a following
    // sprite can be appended at the same variables. The last argument is the number of the first
    // vertex: indices 0, 1, 0 with base 7 become 7, 8, 7.
    WriteSpriteVertices(v, i, kPosition | kNormal | kColor | kUV0 | kTangent, m, vertices, 2, indices, 3, color, 7);
    EXPECT_EQ(v, out.data() + out.size());
    EXPECT_EQ(i, outIndices.data() + 3);
    EXPECT_EQ(outIndices, (std::vector<uint16_t>{7, 8, 7}));
    float floats[13];
    // Bytes 0 to 23 are the position and the normal. The colour follows at 24, the texture
    // coordinate at 28 and the tangent at 36, which ends the vertex at 52.
    std::memcpy(floats, out.data(), 12 * 2);
    // position (12, 2, 0), normal -(0, 0, 3)
    EXPECT_EQ(floats[0], 12.0f);
    EXPECT_EQ(floats[1], 2.0f);
    // The normal is the matrix's z axis negated and keeps its length of 3; it is not normalized.
    EXPECT_EQ(floats[5], -3.0f);
    uint8_t bytes[4];
    std::memcpy(bytes, out.data() + 24, 4);
    EXPECT_EQ(ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]), color);
    std::memcpy(floats, out.data() + 28, 24);
    // uv, then the tangent (2, 0, 0, -1)
    EXPECT_EQ(floats[0], 0.25f);
    EXPECT_EQ(floats[1], 0.75f);
    EXPECT_EQ(floats[2], 2.0f);
    EXPECT_EQ(floats[5], -1.0f);
    // The second vertex starts one stride later, at byte 52.
    std::memcpy(floats, out.data() + 52, 12);
    EXPECT_EQ(floats[0], 8.0f);
}

// --- Batches ---

TEST_F(SpriteRendererTest, BatchesSplitIntoFillJobsOf64AndDrawCallsOf8129SpritesBelow32768Vertices)
{
    struct Group
    {
        uint32_t vertices;
        size_t renderers;
    };
    struct Case
    {
        const char* name;
        std::vector<Group> groups;
        std::vector<uint32_t> drawVertices;
        std::vector<std::vector<uint32_t>> jobs;
    };
    // 8129 sprites are 127 jobs of 64 and one job of a single sprite, since 127 * 64 = 8128.
    std::vector<uint32_t> full(127, 64);
    full.push_back(1);
    // 8129 quads hold 32516 vertices, still below 32768, so there the sprite limit ends the draw
    // call and the other 71 go into a second one as 64 + 7. Two sprites of 20000 vertices would
    // make 40000, so there the vertex limit splits them. The lone sprite of 32768 vertices adds no
    // job list. The six meshes add up to 3 * (2 * 4 + 2 * 8) = 72 vertices.
    const Case cases[] = {
        {"200 quads", {{4, 200}}, {800}, {{64, 64, 64, 8}}},
        {"8200 quads", {{4, 8200}}, {8129 * 4, 71 * 4}, {full, {64, 7}}},
        {"two of 20000 vertices", {{20000, 2}}, {20000, 20000}, {{1}, {1}}},
        // One that alone reaches 32768 vertices is drawn by itself, unbatched; the rest go on.
        {"one of 32768 between quads", {{4, 1}, {32768, 1}, {4, 1}}, {4, 32768, 4}, {{1}, {1}}},
        // Six meshes in one chunk, each twice.
        {"six meshes", {{4, 2}, {8, 2}, {4, 2}, {8, 2}, {4, 2}, {8, 2}}, {72}, {{12}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The device outlives the cases, so both records are emptied or a case would also see the
        // draws of the one before.
        device.ClearCalls();
        device.jobSizes.clear();
        std::vector<BatchInstance> items;
        std::vector<Sprite*> sprites;
        for (const Group& group : c.groups)
        {
            sprites.push_back(&MakeSprite(group.vertices));
            // All entries of a group share one renderer and one sprite, and differ only in their
            // world matrix.
            AddEntries(items, MakeRenderer(sprites.back()), group.renderers);
        }
        DrawBatch(items);
        // Every reference a draw took was given back.
        for (const Sprite* sprite : sprites)
            EXPECT_EQ(sprite->GetSharedData().GetRefCount(), 1);
        std::vector<uint32_t> drawn;
        // A draw without ranges is noted as 0 vertices, so it shows up as a mismatch in the list
        // instead of being read out of bounds.
        for (const RecordingGfxDevice::Draw& draw : device.draws)
            drawn.push_back(draw.ranges.empty() ? 0 : draw.ranges[0].vertexCount);
        EXPECT_EQ(drawn, c.drawVertices);
        EXPECT_EQ(device.jobSizes, c.jobs);
    }
}

TEST_F(SpriteRendererTest, FillJobsOnWorkersWriteWhatTheyWriteInline)
{
    Sprite& quad = MakeSprite();
    std::vector<SpriteRenderer*> renderers;
    std::vector<BatchInstance> items;
    // 300 quads are 1200 vertices in one draw call, split into four jobs of 64 and one of 44. Tint
    // repeats every 5 entries and flip every 3, so the combination repeats every 15 and does not
    // line up with the job borders.
    for (int i = 0; i < 300; ++i)
    {
        renderers.push_back(&MakeRenderer(&quad));
        renderers.back()->SetColor(ColorRGBAf(float(i % 5) / 4.0f, 1, 1, 1));
        renderers.back()->SetFlipY(i % 3 == 0);
        AddEntries(items, *renderers.back(), 1);
    }
    DrawBatch(items);
    ASSERT_EQ(device.draws.size(), 1u);
    const std::vector<PlainVertex> inline_ = VerticesOf(device.draws[0]);
    // The first result was copied out above, so the recorded draws can be cleared; the second draw
    // is then number 0 again.
    device.ClearCalls();
    // The job system exists for the second draw only. It is destroyed before the next assertion,
    // which could leave the test early and would otherwise leave the workers running for later
    // tests.
    CreateJobSystemWithWorkerCount(3, "Mirel Job System", "Worker Thread");
    DrawBatch(items);
    DestroyJobSystem();
    ASSERT_EQ(device.draws.size(), 1u);
    const std::vector<PlainVertex> threaded = VerticesOf(device.draws[0]);
    ASSERT_EQ(threaded.size(), inline_.size());
    // Comparing raw bytes is valid because PlainVertex has no padding whose content could differ.
    EXPECT_EQ(std::memcmp(threaded.data(), inline_.data(), inline_.size() * sizeof(PlainVertex)), 0);
    // Every fill job gave its references back.
    EXPECT_EQ(quad.GetSharedData().GetRefCount(), 1);
}

TEST_F(SpriteRendererTest, MirroredSpritesShareTheCallWithTheirVerticesMirroredInTheirOwnSpace)
{
    Sprite& quad = MakeSprite();
    SpriteRenderer& plain = MakeRenderer(&quad);
    SpriteRenderer& mirrored = MakeRenderer(&quad);
    mirrored.SetFlipX(true);
    mirrored.SetColor(ColorRGBAf(1, 0, 0, 1));
    // A renderer without a sprite is skipped.
    SpriteRenderer& empty = MakeRenderer();
    std::vector<BatchInstance> items;
    AddEntries(items, plain, 1);
    AddEntries(items, empty, 1);
    AddEntries(items, mirrored, 1);
    DrawBatch(items);
    ASSERT_EQ(device.draws.size(), 1u);
    // The entry without a sprite adds nothing: two quads make 8 vertices and 12 indices, and the
    // mirrored quad directly follows the plain one at vertex 4.
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 8u);
    EXPECT_EQ(device.draws[0].ranges[0].indexCount, 12u);
    const std::vector<PlainVertex> vertices = VerticesOf(device.draws[0]);
    ASSERT_EQ(vertices.size(), 8u);
    // Entry 1 at x + 1; entry 3 at x + 3 with its own x mirrored, and its tint.
    EXPECT_EQ(vertices[0].position[0], 0.5f);
    EXPECT_EQ(vertices[1].position[0], 1.5f);
    // Corner -0.5 is mirrored to 0.5 and then moved by 3, which gives 3.5. Mirroring after the
    // move would give -2.5 instead.
    EXPECT_EQ(vertices[4].position[0], 3.5f);
    EXPECT_EQ(vertices[5].position[0], 2.5f);
    EXPECT_EQ(vertices[5].color[0], 255);
    EXPECT_EQ(vertices[5].color[1], 0);
    // The texture coordinates stay with their vertices. Vertex 5 keeps u = 1 although it now lies
    // on the left, and this is what mirrors the picture.
    EXPECT_EQ(vertices[1].uv[0], 1.0f);
    EXPECT_EQ(vertices[5].uv[0], 1.0f);
    // The world matrix is set once, to the identity; the vertices are in world space.
    EXPECT_EQ(std::memcmp(device.GetWorldMatrix().GetPtr(), Matrix4x4f::Identity().GetPtr(), 64), 0);
}

TEST_F(SpriteRendererTest, TheDrawBatcherHandsConsecutiveSpriteRenderersOfOnePassToOneBatch)
{
    Sprite& quad = MakeSprite();
    SpriteRenderer* renderers[3] = {&MakeRenderer(&quad), &MakeRenderer(&quad), &MakeRenderer(&quad)};
    ShaderChannelBindings pass;
    pass.channelMask = kPosition | kColor | kUV0;
    DrawBatcher batcher;
    batcher.Init();
    for (int i = 0; i < 3; ++i)
    {
        VisibleNode node{};
        node.transformInfo.worldMatrix = Matrix4x4f::Identity();
        node.transformInfo.worldMatrix.Get(1, 3) = float(i);
        node.renderer = renderers[i];
        batcher.AddRenderer(*renderers[i], node, 0, pass);
    }
    // The number of draws is checked only after Flush, which ends the run of renderers collected
    // by AddRenderer.
    batcher.Flush();
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 12u);
    const std::vector<PlainVertex> vertices = VerticesOf(device.draws[0]);
    // Vertex 8 is the first corner of the third sprite, whose matrix moves it up by 2: -0.5 + 2 =
    // 1.5. This shows that each node's own matrix reached the batch.
    EXPECT_EQ(vertices[8].position[1], 1.5f);
    ASSERT_EQ(device.jobSizes.size(), 1u);
    EXPECT_EQ(device.jobSizes[0], (std::vector<uint32_t>{3}));
}

// --- Drawing one ---

TEST_F(SpriteRendererTest, RenderDrawsSlotZeroMirroredAndWarnsWithTheObjectsNameForSlotOne)
{
    Sprite& quad = MakeSprite();
    SpriteRenderer& renderer = MakeRendererObject("Hero", &quad);
    renderer.SetFlipX(true);
    // Two slots are needed so that slot 1 exists for the second Render call, the one expected to
    // warn.
    renderer.SetMaterialCount(2);
    ShaderChannelBindings pass;
    pass.channelMask = kPosition | kColor | kUV0;
    LogCapture capture;
    renderer.Render(0, pass);
    ASSERT_EQ(device.draws.size(), 1u);
    const std::vector<PlainVertex> vertices = VerticesOf(device.draws[0]);
    ASSERT_EQ(vertices.size(), 4u);
    // The object stays at the origin, so corner -0.5 shows up mirrored at 0.5 and corner 0.5 at
    // -0.5.
    EXPECT_EQ(vertices[0].position[0], 0.5f);
    EXPECT_EQ(vertices[1].position[0], -0.5f);
    EXPECT_EQ(vertices[0].color[3], 255);
    EXPECT_TRUE(capture.Prints().empty());

    renderer.Render(1, pass);
    // The count is still 1, so slot one produced the warning and no draw.
    EXPECT_EQ(device.draws.size(), 1u);
    const std::vector<LogCapture::Print> prints = capture.Prints();
    ASSERT_EQ(prints.size(), 1u);
    EXPECT_TRUE(Contains(prints[0].text, "Hero has more than 1 material attached to its SpriteRenderer. Use Debug "
                                         "Inspector to reset the SpriteRenderer's material list."))
        << prints[0].text;
}

TEST_F(SpriteRendererTest, TexturesGoIntoTheSheetAndTheAlphaTextureSwitchesTheKeyword)
{
    auto& texture = static_cast<Texture2D&>(MakeObject(Texture2D::kClassID));
    // Width and height differ, so the checks on z and w below would notice if the two were
    // swapped.
    ASSERT_TRUE(texture.Resize(4, 2, kTexFormatRGBA32, 0, 1, -1, nullptr));
    auto& alpha = static_cast<Texture2D&>(MakeObject(Texture2D::kClassID));
    auto& material = static_cast<Mirel::Material&>(MakeObject(Mirel::Material::kClassID));
    Sprite& withAlpha = MakeSprite();
    withAlpha.GetRenderDataForEditing().texture = PPtr<Texture2D>(texture.GetInstanceID());
    withAlpha.GetRenderDataForEditing().alphaTexture = PPtr<Texture2D>(alpha.GetInstanceID());
    Sprite& without = MakeSprite();

    SpriteRenderer& renderer = MakeRenderer();
    renderer.SetMaterialCount(1);
    // The material is put in place while the renderer has no sprite, so the keyword checked below
    // comes from giving it one that has an alpha texture.
    renderer.SetMaterialAt(PPtr<Mirel::Material>(material.GetInstanceID()), 0);
    renderer.SetSprite(PPtr<Sprite>(withAlpha.GetInstanceID()));
    EXPECT_TRUE(Contains(material.GetShaderKeywords().c_str(), "ETC1_EXTERNAL_ALPHA"));
    const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
    ASSERT_NE(sheet, nullptr);
    const int32_t mainTex = sheet->FindPropertyIndex(kShaderPropertyTexture, GetPropertyID("_MainTex"));
    // The lookup gives a negative index for a property that is not in the sheet, so it is asserted
    // before it is used to read a value.
    ASSERT_GE(mainTex, 0);
    EXPECT_EQ(sheet->GetTexture(mainTex).textureId, texture.GetTextureID());
    EXPECT_GE(sheet->FindPropertyIndex(kShaderPropertyTexture, GetPropertyID("_AlphaTex")), 0);
    const int32_t texel = sheet->FindPropertyIndex(kShaderPropertyVector, GetPropertyID("_MainTex_TexelSize"));
    ASSERT_GE(texel, 0);
    // x holds the size of one texel across, z the width of 4 and w the height of 2.
    const ShaderVector4 size = sheet->GetVector(texel);
    EXPECT_EQ(size.x, texture.GetTexelSizeX());
    EXPECT_EQ(size.z, 4.0f);
    EXPECT_EQ(size.w, 2.0f);

    // This sprite has no texture. The keyword has to be switched off again on the same material,
    // and the texel size stays in the sheet with a width of 0, so no width is left over from the
    // previous sprite.
    renderer.SetSprite(PPtr<Sprite>(without.GetInstanceID()));
    EXPECT_FALSE(Contains(material.GetShaderKeywords().c_str(), "ETC1_EXTERNAL_ALPHA"));
    const int32_t emptyTexel =
        renderer.GetCustomProperties()->FindPropertyIndex(kShaderPropertyVector, GetPropertyID("_MainTex_TexelSize"));
    ASSERT_GE(emptyTexel, 0);
    EXPECT_EQ(renderer.GetCustomProperties()->GetVector(emptyTexel).z, 0.0f);
}

// --- The component ---

TEST_F(SpriteRendererTest, StoresItsFieldsAfterTheRenderersAndStartsUnshadowedAndWhite)
{
    SpriteRenderer& renderer = MakeRenderer();
    EXPECT_EQ(renderer.GetRendererType(), kRendererSprite);
    EXPECT_EQ(renderer.GetCastShadows(), kShadowCastingOff);
    EXPECT_FALSE(renderer.GetReceiveShadows());
    EXPECT_EQ(renderer.GetReflectionProbeUsage(), 0);
    EXPECT_EQ(renderer.GetLightProbeUsage(), 0);
    const ColorRGBAf& color = renderer.GetColor();
    EXPECT_EQ(std::vector<float>({color.r, color.g, color.b, color.a}), std::vector<float>({1, 1, 1, 1}));
    EXPECT_TRUE(renderer.CanBatch());
    // Without the built-in default material loaded, the reset slot is empty.
    renderer.Reset();
    // Reset leaves exactly one slot, even when there is no material to put in it.
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_TRUE(renderer.GetMaterial(0).IsNull());

    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &renderer, sizeof(SpriteRenderer));
    renderer.TransferGenerateTypeTree(build);
    const std::string dump = Dump(tree, "align");
    // After the renderer's last field: the sprite, the colour padded to 4 bytes, the two flips.
    const std::string tail = "  SInt16 m_SortingOrder align\n"
                             "  PPtr<Sprite> m_Sprite\n"
                             "    int m_FileID\n"
                             "    SInt64 m_PathID\n"
                             "  ColorRGBA m_Color align\n"
                             "    float r\n"
                             "    float g\n"
                             "    float b\n"
                             "    float a\n"
                             "  bool m_FlipX\n"
                             "  bool m_FlipY\n";
    // Guards the subtraction in the next line, which would wrap around for a dump shorter than the
    // tail. Only the end of the dump is compared, so the fields before the sorting order are free
    // to differ.
    ASSERT_GE(dump.size(), tail.size());
    EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail) << dump;
}

TEST_F(SpriteRendererTest, BoundsComeFromTheSpriteMirroredAndTheTransformTypeIsTwo)
{
    Sprite& sprite = MakeSprite();
    // 200 x 100 pixels at 100 a unit, its pivot half a unit right of the centre.
    sprite.SetRect(Rectf(0, 0, 200, 100));
    // An offset of 50 pixels at 100 a unit is 0.5, so the box centre lies at -0.5 from the pivot.
    // Mirrored it lies at 0.5, and with the object at x = 10 the world centre is 10.5. The half
    // sizes are 200 / 100 / 2 = 1 and 0.5.
    sprite.SetOffset(Vector2f(50, 0));
    SpriteRenderer& renderer = MakeRendererObject("Box", &sprite);
    renderer.GetGameObject().GetTransform().SetPosition(Vector3f(10, 0, 0));
    AABB local;
    renderer.GetLocalAABB(local);
    EXPECT_EQ(local.m_Center, Vector3f(-0.5f, 0, 0));
    renderer.SetFlipX(true);
    // Marks the bounds as out of date, so that the world box read next is worked out with the
    // flip.
    renderer.SetBoundsDirty();
    AABB world;
    renderer.GetWorldAABB(world);
    EXPECT_EQ(world.m_Center, Vector3f(10.5f, 0, 0));
    EXPECT_EQ(world.m_Extent, Vector3f(1, 0.5f, 0.1f));
    EXPECT_EQ(renderer.GetTransformInfo().transformType & 7, 2);

    // The variable still holds the box of the first renderer, so a zero extent shows that a
    // renderer without a sprite writes an empty box and does not leave the output untouched.
    MakeRendererObject("Nothing", nullptr).GetLocalAABB(local);
    EXPECT_EQ(local.m_Extent, Vector3f(0, 0, 0));
}

TEST_F(SpriteRendererTest, TheAnimationBindingSwapsTheSpriteOnly)
{
    SpriteRendererAnimationBinding binding;
    GenericBinding generic;
    // Only the exact name together with a true second argument is accepted; a longer name that
    // merely starts the same is refused. The binding filled in here is used again below, after the
    // refused calls were given the same variable.
    EXPECT_TRUE(binding.GenerateBinding("m_Sprite", true, generic));
    EXPECT_EQ(generic.attribute, 0u);
    EXPECT_FALSE(binding.GenerateBinding("m_Sprite", false, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_Color.r", false, generic));
    EXPECT_FALSE(binding.GenerateBinding("m_Sprites", true, generic));

    Sprite& sprite = MakeSprite();
    SpriteRenderer& renderer = MakeRenderer();
    BoundProperty bound;
    // The returned class ID tells what kind of object the bound property refers to. The bound
    // property then stands for this renderer in the set and get calls.
    EXPECT_EQ(binding.BindValue(renderer, generic, bound), Sprite::kClassID);
    binding.SetPPtrValue(bound, sprite.GetInstanceID());
    EXPECT_EQ(renderer.GetSprite().GetInstanceID(), sprite.GetInstanceID());
    EXPECT_EQ(binding.GetPPtrValue(bound), sprite.GetInstanceID());
    // The sprite's texture reaches the sheet as it does through SetSprite.
    EXPECT_NE(renderer.GetCustomProperties(), nullptr);
    // An object reference has no float value, so the float getter answers 0 even with a sprite
    // set.
    EXPECT_EQ(binding.GetFloatValue(bound), 0.0f);
}

TEST_F(SpriteRendererTest, ARectTransformResetSizesItselfFromTheRenderersSprite)
{
    Sprite& sprite = MakeSprite();
    sprite.SetRect(Rectf(0, 0, 64, 32));
    // Built directly because MakeRendererObject makes a plain Transform, which would not fit the
    // cast below. The fixture does not know this object, so the test destroys it itself at the
    // end.
    GameObject& gameObject = CreateGameObject("Badge", "RectTransform", "SpriteRenderer", nullptr);
    auto& rect = static_cast<UI::RectTransform&>(gameObject.GetTransform());
    SpriteRenderer& renderer = *gameObject.QueryComponent<SpriteRenderer>();
    rect.Reset();
    // No sprite yet.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(1, 1));
    renderer.SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));
    // The second reset picks up the sprite set in between: 64 x 32 pixels at 100 a unit give 0.64
    // x 0.32. Before that, without a sprite, the size was 1 x 1.
    rect.Reset();
    EXPECT_FLOAT_EQ(rect.GetSizeDelta().x, 0.64f);
    EXPECT_FLOAT_EQ(rect.GetSizeDelta().y, 0.32f);
    DestroyObjectHighLevel(&gameObject);
}
