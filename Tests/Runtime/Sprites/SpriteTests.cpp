/*
 * Exercises sprites from three sides: the geometry worked out from their rectangles, the mesh
 * block they share with readers, and their stored form. The fixture produces engine objects and
 * owns them until the test ends, while helpers seed one vertex with texture coordinates that no
 * computation here yields, so an untouched vertex can be told from a computed one.
 * InitializeAfterLoad computes the coordinates of a dirty sprite, and UpdateUVs can force them.
 * The mesh block is reference counted: a reader acquires it, the sprite then writes into a copy,
 * and the reader must release it. An older stored form, declared with its own transfer code, feeds
 * the converting read.
 */
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Image/ImageSize.h"
#include "Runtime/Math/MathTransfers.h"
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/SpriteRendererQuery.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"
#include "Tests/Runtime/Textures/TextureKindsSupport.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace stored
{
// A vertex of the first stored form, which also held the texture coordinate.
struct SpriteVertexV1
{
    Vector3f pos;
    Vector2f uv;

    // The type name carries no version, so old and current vertices share it; the number given to
    // SetVersion tells them apart. The round trip below finds version 2 under this same name.
    static const char* GetTypeString() { return "SpriteVertex"; }
    // Three floats of position and two of texture coordinate, 5 * 4 = 20 bytes.
    static constexpr size_t kMinimumStoredSize = 20;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(pos, "pos");
        // The wrapper holds the address of uv, so the transfer works on the member itself. It also
        // puts the float run flag on the field.
        StoredVector2f<kStoredFloatRunMetaFlag> storedUV{&uv};
        transfer.Transfer(storedUV, "uv");
    }
};

struct SpriteRenderDataV1
{
    dynamic_array<SpriteVertexV1> vertices;
    dynamic_array<uint16_t> indices;

    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "vertices");
        transfer.Transfer(indices, "indices");
        // Indices take two bytes each, so an odd count, such as the single index written in the
        // test below, ends off a four-byte boundary and needs padding before whatever follows.
        transfer.Align();
    }
};

// The sprite of that form, written through its own tree: only what the converting read looks up.
class Sprite : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(Sprite, NamedObject, 213)

public:
    explicit Sprite(MemoryLabel label) : NamedObject(label) {}
    Rectf rect;
    SpriteRenderDataV1 rd;
};

template <class TransferFunction>
void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    StoredRectf storedRect{&rect};
    // The converting read matches fields by name, so "m_Rect" and "m_RD" must stay equal to the
    // names the current sprite transfers. Fields that are not written here have no stored value to
    // bring.
    transfer.Transfer(storedRect, "m_Rect");
    transfer.Transfer(rd, "m_RD");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(Sprite)
} // namespace stored

// The classes start as the player starts them, through the texture suites' shared environment.
namespace
{
// Owns every object its helpers make. A test that produces an object by itself, as the renderer
// query test does, has to add it to m_Objects to have it destroyed.
class SpriteTest : public testing::Test
{
protected:
    ~SpriteTest() override
    {
        // Goes backwards so that a sprite made after its texture is destroyed before it, and no
        // sprite outlives the texture it refers to.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
    }

    Sprite& MakeSprite()
    {
        auto* sprite = static_cast<Sprite*>(ProduceObject(Sprite::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(sprite);
        return *sprite;
    }

    Texture2D& MakeTexture(int width, int height)
    {
        auto* texture = MakeTextureObject<Texture2D>();
        m_Objects.push_back(texture);
        // A width of 0 skips Resize and gives a texture object without any image data, which the
        // UV test uses as a texture that is not ready.
        if (width > 0)
        {
            // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not
            // compile in a function that returns a reference.
            EXPECT_TRUE(texture->Resize(width, height, kTexFormatRGBA32, 0, 1, 1, nullptr));
        }
        return *texture;
    }

    // A sprite of one vertex in the texture, its rectangles those given.
    Sprite& MakeSpriteIn(Texture2D* texture, const Rectf& rect, const Vector3f& vertex)
    {
        Sprite& sprite = MakeSprite();
        sprite.SetRect(rect);
        // Edits the render data in place through a reference. A null texture leaves the default
        // reference, so the sprite simply has no texture.
        SpriteRenderData& rd = sprite.GetRenderDataForEditing();
        if (texture != nullptr)
            rd.texture = PPtr<Texture2D>(texture->GetInstanceID());
        rd.textureRect = rect;
        // The coordinate (7, 7) lies far outside 0 to 1. Finding it later proves that no
        // computation ran on this vertex, and finding anything else proves that one did.
        sprite.GetWritableSharedData().vertices.push_back(SpriteVertex{vertex, Vector2f(7.0f, 7.0f)});
        return sprite;
    }

    // In order of creation; the destructor relies on that order.
    std::vector<Object*> m_Objects;
};

// Compares within a few units in the last place, so results of a division need not match bit for
// bit. NaN equals nothing, so a NaN in any component fails the check.
void ExpectBox(const AABB& box, const Vector3f& centre, const Vector3f& extent)
{
    EXPECT_FLOAT_EQ(box.m_Center.x, centre.x);
    EXPECT_FLOAT_EQ(box.m_Center.y, centre.y);
    EXPECT_FLOAT_EQ(box.m_Center.z, centre.z);
    EXPECT_FLOAT_EQ(box.m_Extent.x, extent.x);
    EXPECT_FLOAT_EQ(box.m_Extent.y, extent.y);
    EXPECT_FLOAT_EQ(box.m_Extent.z, extent.z);
}

void ExpectVector4(const Vector4f& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}
} // namespace

TEST_F(SpriteTest, BoundsFollowRectOffsetPixelsPerUnitAndFlips)
{
    struct Case
    {
        Vector2f spriteOffset;
        float pixelsPerUnit;
        Vector2f offset;
        bool flipX;
        bool flipY;
        Vector3f centre;
        Vector3f extent;
    };
    // The extent is half the rectangle over the pixels per unit: 200 / 100 / 2 = 1 and 100 / 100 /
    // 2 = 0.5, with a fixed 0.1 in depth. The centre is the negated sprite offset over the same
    // divisor, plus the offset argument, and the flip comes last. In the fifth case y is -25 / 50
    // + 2 = 1.5, which flipY turns into -1.5; flipping before the addition would give 2.5.
    const Case cases[] = {
        {{0, 0}, 100, {0, 0}, false, false, {0, 0, 0}, {1, 0.5f, 0.1f}},
        {{50, 0}, 100, {0, 0}, false, false, {-0.5f, 0, 0}, {1, 0.5f, 0.1f}},
        // Pivot at the left edge: the box lies right of the origin, mirrored left of it.
        {{-100, 0}, 100, {0, 0}, false, false, {1, 0, 0}, {1, 0.5f, 0.1f}},
        {{-100, 0}, 100, {0, 0}, true, false, {-1, 0, 0}, {1, 0.5f, 0.1f}},
        {{0, 25}, 50, {1, 2}, false, true, {1, -1.5f, 0}, {2, 1, 0.1f}},
        // No usable divisor: the zero box, never NaN.
        {{0, 0}, 0, {0, 0}, false, false, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ppu " << c.pixelsPerUnit << " flip " << c.flipX << c.flipY);
        Sprite& sprite = MakeSprite();
        sprite.SetRect(Rectf(0, 0, 200, 100));
        sprite.SetOffset(c.spriteOffset);
        sprite.SetPixelsToUnits(c.pixelsPerUnit);
        ExpectBox(sprite.GetBounds(c.offset, c.flipX, c.flipY), c.centre, c.extent);
    }
}

TEST_F(SpriteTest, UVsFollowTheTransformTheDataSizeAndEachRotation)
{
    Texture2D& texture = MakeTexture(128, 128);
    struct Case
    {
        uint32_t rotation;
        Vector4f uvTransform;
        Vector3f vertex;
        Vector2f uv;
    };
    // Pivot at the centre of a 128 x 128 picture filling the texture; positions are relative to it.
    const Vector4f centred(1, 64, 1, 64);
    // Each coordinate is position * scale + shift, divided by the texture size, with uvTransform
    // holding scale x, shift x, scale y, shift y. For the vertex (-64, -32) that is (-64 + 64) /
    // 128 = 0 and (-32 + 64) / 128 = 0.25. Rotation 1 mirrors u to 1, 2 mirrors v to 0.75, 3
    // mirrors both, and 4 swaps the two.
    const Case cases[] = {
        {0, {1, 0, 1, 0}, {64, 32, 0}, {0.5f, 0.25f}},
        {0, centred, {-64, -32, 0}, {0, 0.25f}},
        {1, centred, {-64, -32, 0}, {1, 0.25f}},
        {2, centred, {-64, -32, 0}, {0, 0.75f}},
        {3, centred, {-64, -32, 0}, {1, 0.75f}},
        {4, centred, {-64, -32, 0}, {0.25f, 0}},
        // Unknown rotations leave the coordinates alone.
        {5, centred, {-64, -32, 0}, {7, 7}},
        {15, centred, {-64, -32, 0}, {7, 7}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "rotation " << c.rotation);
        Sprite& sprite = MakeSpriteIn(&texture, Rectf(0, 0, 128, 128), c.vertex);
        SpriteRenderData& rd = sprite.GetRenderDataForEditing();
        rd.uvTransform = c.uvTransform;
        // All bits from the sixth up are set as well, so the rotation comes out right only if it
        // is masked after the shift. Without the mask even rotation 0 would read as an unknown
        // one.
        rd.settingsRaw = SpriteRenderData::kPackedBit | SpriteRenderData::kPackingModeRectangleBit |
                         c.rotation << SpriteRenderData::kPackingRotationShift | 0xFFFFFFC0u;
        sprite.InitializeAfterLoad(0);
        // The flag is cleared for unknown rotations too, although their coordinates stay at (7,
        // 7); otherwise such a sprite would be computed again on every call.
        EXPECT_FALSE(sprite.IsUVDirty());
        EXPECT_FLOAT_EQ(sprite.GetVertices()[0].uv.x, c.uv.x);
        EXPECT_FLOAT_EQ(sprite.GetVertices()[0].uv.y, c.uv.y);
    }
}

TEST_F(SpriteTest, UVsWaitForATextureWithDataAndForTheDirtyFlag)
{
    Texture2D& empty = MakeTexture(0, 0);
    Texture2D& texture = MakeTexture(128, 128);
    // No texture, and a texture without data: the coordinates stay, still dirty.
    for (Texture2D* candidate : {static_cast<Texture2D*>(nullptr), &empty})
    {
        Sprite& sprite = MakeSpriteIn(candidate, Rectf(0, 0, 128, 128), Vector3f(64, 32, 0));
        // Even force cannot compute without texture data. The flag has to stay set, or the sprite
        // would keep its old coordinates once a texture arrives.
        sprite.UpdateUVs(Vector2f(0.5f, 0.5f), true);
        EXPECT_TRUE(sprite.IsUVDirty());
        EXPECT_EQ(sprite.GetVertices()[0].uv, Vector2f(7, 7));
    }
    // Once computed, only force or MarkAllSpritesDirty computes them again.
    Sprite& sprite = MakeSpriteIn(&texture, Rectf(0, 0, 128, 128), Vector3f(64, 32, 0));
    sprite.InitializeAfterLoad(0);
    ASSERT_EQ(sprite.GetVertices()[0].uv, Vector2f(0.5f, 0.25f));
    // Writing to the mesh block does not mark the sprite dirty. The next InitializeAfterLoad
    // therefore keeps (0.5, 0.25), although the vertex now lies at the origin and would give (0,
    // 0).
    sprite.GetWritableSharedData().vertices[0].pos = Vector3f(0, 0, 0);
    sprite.InitializeAfterLoad(0);
    EXPECT_EQ(sprite.GetVertices()[0].uv, Vector2f(0.5f, 0.25f));
    Sprite::MarkAllSpritesDirty();
    EXPECT_TRUE(sprite.IsUVDirty());
    sprite.InitializeAfterLoad(0);
    EXPECT_EQ(sprite.GetVertices()[0].uv, Vector2f(0, 0));
    // Texture reloads and master texture limit changes mark every sprite.
    LogCapture quiet;
    for (int step = 0; step < 2; ++step)
    {
        // Clears the flag at the start of each step, so the check at its end can only succeed
        // through that step's own call.
        sprite.InitializeAfterLoad(0);
        ASSERT_FALSE(sprite.IsUVDirty());
        if (step == 0)
            Texture::ReloadAll(true, true, false);
        else
            Texture::SetMasterTextureLimit(Texture::GetMasterTextureLimit() + 1, true);
        EXPECT_TRUE(sprite.IsUVDirty()) << step;
    }
    // The limit is global state shared by all textures, so it goes back to 0 before the last
    // computation and before other tests run.
    Texture::SetMasterTextureLimit(0, false);
    sprite.GetWritableSharedData().vertices[0].pos = Vector3f(128, 128, 0);
    sprite.UpdateUVs(Vector2f(0.5f, 0.5f), true);
    EXPECT_EQ(sprite.GetVertices()[0].uv, Vector2f(1, 1));
}

TEST_F(SpriteTest, PivotComesFromTheTextureRectAndIsCentredWithoutASize)
{
    Sprite& sprite = MakeSprite();
    // The large rectangle is a decoy: a pivot taken from it would be 0.525 and 0.49. With the
    // texture rectangle it is 0.5 + 25 / 100 = 0.75 and 0.5 - 10 / 40 = 0.25.
    sprite.SetRect(Rectf(0, 0, 1000, 1000));
    sprite.SetOffset(Vector2f(25, -10));
    sprite.GetRenderDataForEditing().textureRect = Rectf(0, 0, 100, 40);
    EXPECT_EQ(sprite.GetPivot(), Vector2f(0.75f, 0.25f));
    // Each axis falls back by itself: a zero width gives 0.5 in x while y is still computed from
    // its height.
    sprite.GetRenderDataForEditing().textureRect = Rectf(0, 0, 0, 40);
    EXPECT_EQ(sprite.GetPivot(), Vector2f(0.5f, 0.25f));
    sprite.GetRenderDataForEditing().textureRect = Rectf(0, 0, 100, 0);
    EXPECT_EQ(sprite.GetPivot(), Vector2f(0.75f, 0.5f));
}

TEST_F(SpriteTest, AHeldMeshBlockIsNeverChanged)
{
    Texture2D& texture = MakeTexture(128, 128);
    Sprite& sprite = MakeSpriteIn(&texture, Rectf(0, 0, 128, 128), Vector3f(64, 32, 0));
    SharedSpriteRenderData* held = sprite.AcquireSharedData();
    // One reference belongs to the sprite and one to this test. A count above one is what makes
    // the next write go to a copy.
    ASSERT_EQ(held->GetRefCount(), 2);

    // The UV computation and a read both write into a copy; the draw keeps the old block.
    sprite.InitializeAfterLoad(0);
    EXPECT_NE(&sprite.GetSharedData(), held);
    EXPECT_EQ(held->vertices[0].uv, Vector2f(7, 7));
    EXPECT_EQ(sprite.GetVertices()[0].uv, Vector2f(0.5f, 0.25f));
    // The sprite let go of the old block when it moved to its copy, so the test now holds the last
    // reference.
    EXPECT_EQ(held->GetRefCount(), 1);

    SharedSpriteRenderData* second = sprite.AcquireSharedData();
    Sprite& other = MakeSprite();
    other.GetWritableSharedData().vertices.push_back(SpriteVertex{Vector3f(1, 2, 3), Vector2f()});
    // Reading replaces the whole mesh, and must do so in a fresh block because the test holds the
    // current one. The second block keeps its one vertex with the coordinates computed above.
    ObjectTransferTesting::Read(sprite, other, sizeof(Sprite), false);
    EXPECT_EQ(second->vertices.size(), 1u);
    EXPECT_EQ(second->vertices[0].uv, Vector2f(0.5f, 0.25f));
    EXPECT_EQ(sprite.GetVertices()[0].pos, Vector3f(1, 2, 3));
    // With only the sprite's reference the block is written in place.
    const SharedSpriteRenderData* own = &sprite.GetSharedData();
    EXPECT_EQ(&sprite.GetWritableSharedData(), own);
    // Each AcquireSharedData needs one Release. These are the last references to both blocks, so
    // neither may be read after this.
    held->Release();
    second->Release();
}

TEST_F(SpriteTest, ADrawThreadReadsItsBlockWhileTheSpriteChanges)
{
    Texture2D& texture = MakeTexture(128, 128);
    Sprite& sprite = MakeSpriteIn(&texture, Rectf(0, 0, 128, 128), Vector3f(64, 32, 0));
    for (int i = 0; i < 63; ++i)
        sprite.GetWritableSharedData().vertices.push_back(SpriteVertex{Vector3f(float(i), 0, 0), Vector2f(7, 7)});
    // Taken before the thread starts, so the first forced update already finds the block shared
    // and leaves it to the reader.
    SharedSpriteRenderData* held = sprite.AcquireSharedData();
    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    // A plain bool is enough: the reader thread alone writes it, and this thread looks at it only
    // after join, which orders the two.
    bool changed = false;
    std::thread reader([&] {
        do
        {
            for (const SpriteVertex& vertex : held->vertices)
                changed = changed || vertex.uv != Vector2f(7, 7);
            passes.fetch_add(1, std::memory_order_release);
        } while (!done.load(std::memory_order_acquire));
    });
    // The changes overlap the reads: the reader has begun before them and reads again after.
    while (passes.load(std::memory_order_acquire) == 0)
        std::this_thread::yield();
    // The first round moves the sprite to a copy. Later rounds release their extra reference at
    // once, so updates work on the sprite's own block while the count goes up and down beside the
    // reader.
    for (int round = 0; round < 200; ++round)
    {
        sprite.UpdateUVs(Vector2f(0.5f, 0.5f), true);
        SharedSpriteRenderData* next = sprite.AcquireSharedData();
        next->Release();
    }
    // Waits until the pass count moves on from its value after the last change, so the reader is
    // known to have been still at work when the changes ended. Only then is it told to stop.
    const int before = passes.load(std::memory_order_acquire);
    while (passes.load(std::memory_order_acquire) == before)
        std::this_thread::yield();
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_FALSE(changed);
    EXPECT_EQ(held->vertices.size(), 64u);
    held->Release();
}

TEST_F(SpriteTest, RemapVisitsTheTwoTextureReferencesOnly)
{
    // Records each ID in the order visited and answers with the ID plus 100, so the test sees both
    // which references were reached and whether the answers were written back.
    class Renumber : public GenerateIDFunctor
    {
    public:
        InstanceID VisitInstanceID(InstanceID id, uint32_t) override
        {
            seen.push_back(id);
            return id + 100;
        }
        std::vector<InstanceID> seen;
    };
    Sprite& sprite = MakeSprite();
    SpriteRenderData& rd = sprite.GetRenderDataForEditing();
    rd.texture = PPtr<Texture2D>(InstanceID(4));
    rd.alphaTexture = PPtr<Texture2D>(InstanceID(6));
    sprite.GetWritableSharedData().vertices.push_back(SpriteVertex{});
    Renumber renumber;
    InstanceIdRemapTransfer transfer(renumber, true);
    sprite.TransferRemapPPtr(transfer);
    // Comparing the whole list checks the order, texture before alpha texture, and rules out any
    // further visit. The answers 104 and 106 then show up through rd, which still refers to the
    // sprite's render data.
    EXPECT_EQ(renumber.seen, (std::vector<InstanceID>{4, 6}));
    EXPECT_EQ(rd.texture.GetInstanceID(), InstanceID(104));
    EXPECT_EQ(rd.alphaTexture.GetInstanceID(), InstanceID(106));
}

TEST_F(SpriteTest, StoredFormRoundTripsInEveryReadKind)
{
    Sprite& source = MakeSprite();
    source.SetName("Leaf");
    source.SetRect(Rectf(1, 2, 30, 40));
    source.SetOffset(Vector2f(3, -4));
    source.SetBorder(Vector4f(1, 2, 3, 4));
    source.SetPixelsToUnits(32);
    SpriteRenderData& rd = source.GetRenderDataForEditing();
    rd.textureRect = Rectf(5, 6, 20, 30);
    rd.textureRectOffset = Vector2f(2, 1);
    rd.settingsRaw = 0x13;
    rd.uvTransform = Vector4f(32, 15, 32, 20);
    SharedSpriteRenderData& mesh = source.GetWritableSharedData();
    // The coordinates (9, 9) differ from the zeros expected after the read, so a field stored by
    // mistake would be noticed.
    for (int i = 0; i < 3; ++i)
        mesh.vertices.push_back(SpriteVertex{Vector3f(float(i), float(-i), 0.5f), Vector2f(9, 9)});
    mesh.indices.push_back(0);
    mesh.indices.push_back(1);
    mesh.indices.push_back(2);

    const TypeTree tree = ObjectTransferTesting::BuildTree(source, sizeof(Sprite));
    for (const char* name : {"m_Rect", "m_Offset", "m_Border", "m_PixelsToUnits", "m_Extrude", "m_IsPolygon", "m_RD",
                             "texture", "alphaTexture", "vertices", "pos", "indices", "textureRect",
                             "textureRectOffset", "settingsRaw", "uvTransform"})
        EXPECT_GE(ObjectTransferTesting::FindNode(tree, name), 0) << name;
    // Converts the index without checking it, so it may be used only for names that the loop above
    // has looked up.
    const auto node = [&](const char* name) {
        return TypeTreeIterator(&tree, size_t(ObjectTransferTesting::FindNode(tree, name))).GetNode();
    };
    EXPECT_EQ(node("m_Rect").m_Version, 2);
    EXPECT_EQ(node("textureRect").m_Version, 2);
    int vertexVersion = 0;
    // Looks for the vertex by its type, since the vertex is an array element and has no field name
    // of its own in the sprite. A result of 0 would mean that no such node exists.
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        if (std::strcmp(TypeTreeIterator(&tree, i).GetType(), "SpriteVertex") == 0)
            vertexVersion = TypeTreeIterator(&tree, i).GetNode().m_Version;
    }
    EXPECT_EQ(vertexVersion, 2);
    for (const char* name : {"m_Offset", "m_Border", "textureRectOffset", "uvTransform"})
        EXPECT_NE(node(name).m_MetaFlag & kStoredFloatRunMetaFlag, 0u) << name;

    // Both kinds of read must give equal results: the native one takes the data in the current
    // layout, the converting one goes by the stored tree.
    for (bool converting : {false, true})
    {
        SCOPED_TRACE(converting ? "converting" : "native");
        Sprite& target = MakeSprite();
        ObjectTransferTesting::Read(target, source, sizeof(Sprite), converting);
        EXPECT_STREQ(target.GetName(), "Leaf");
        EXPECT_EQ(target.GetRect(), Rectf(1, 2, 30, 40));
        EXPECT_EQ(target.GetOffset(), Vector2f(3, -4));
        EXPECT_EQ(target.GetBorder(), Vector4f(1, 2, 3, 4));
        EXPECT_EQ(target.GetPixelsToUnits(), 32.0f);
        EXPECT_EQ(target.GetTextureRect(), Rectf(5, 6, 20, 30));
        EXPECT_EQ(target.GetTextureRectOffset(), Vector2f(2, 1));
        EXPECT_EQ(target.GetRenderData().settingsRaw, 0x13u);
        EXPECT_EQ(target.GetRenderData().uvTransform, Vector4f(32, 15, 32, 20));
        ASSERT_EQ(target.GetVertices().size(), 3u);
        EXPECT_EQ(target.GetVertices()[2].pos, Vector3f(2, -2, 0.5f));
        // Texture coordinates are never stored.
        EXPECT_EQ(target.GetVertices()[2].uv, Vector2f(0, 0));
        EXPECT_EQ(target.GetIndices().size(), 3u);
    }
}

TEST_F(SpriteTest, FirstFormVerticesBringTheirTextureCoordinates)
{
    stored::Sprite old(kMemBaseObject);
    old.rect = Rectf(0, 0, 8, 8);
    old.rd.vertices.push_back(stored::SpriteVertexV1{Vector3f(1, 2, 0), Vector2f(0.25f, 0.75f)});
    old.rd.indices.push_back(0);
    Sprite& target = MakeSprite();
    // Only the converting read can take this form, as its layout differs from the current one. The
    // coordinates arrive from the file although the current form does not store them.
    ObjectTransferTesting::Read(target, old, sizeof(old), true);
    EXPECT_EQ(target.GetRect(), Rectf(0, 0, 8, 8));
    ASSERT_EQ(target.GetVertices().size(), 1u);
    EXPECT_EQ(target.GetVertices()[0].pos, Vector3f(1, 2, 0));
    EXPECT_EQ(target.GetVertices()[0].uv, Vector2f(0.25f, 0.75f));
}

TEST_F(SpriteTest, IndicesPastTheVerticesLeaveAnEmptyMeshAndOneError)
{
    // With three vertices, 2 is the last valid index, 3 the first invalid one and 65535 the
    // largest that 16 bits hold.
    for (uint16_t last : {uint16_t(2), uint16_t(3), uint16_t(65535)})
    {
        SCOPED_TRACE(last);
        Sprite& source = MakeSprite();
        source.SetName("Broken");
        SharedSpriteRenderData& mesh = source.GetWritableSharedData();
        for (int i = 0; i < 3; ++i)
            mesh.vertices.push_back(SpriteVertex{Vector3f(float(i), 0, 0), Vector2f()});
        for (uint16_t index : {uint16_t(0), uint16_t(1), last})
            mesh.indices.push_back(index);
        Sprite& target = MakeSprite();
        // Starts after the source is built, so it holds only what the read prints.
        LogCapture log;
        ObjectTransferTesting::Read(target, source, sizeof(Sprite), false);
        if (last < 3)
        {
            EXPECT_EQ(target.GetIndices().size(), 3u);
            EXPECT_TRUE(log.Prints().empty());
            continue;
        }
        EXPECT_TRUE(target.GetVertices().empty());
        EXPECT_TRUE(target.GetIndices().empty());
        const std::vector<LogCapture::Print> prints = log.Prints();
        ASSERT_EQ(prints.size(), 1u);
        // The target has no name before the read, so finding 'Broken' shows that the stored name
        // is already known when the error is printed.
        EXPECT_NE(prints[0].text.find("'Broken'"), std::string::npos) << prints[0].text;
    }
}

TEST_F(SpriteTest, DataUtilityGivesUVRectanglesPaddingAndMinimumSize)
{
    Sprite& loose = MakeSprite();
    loose.GetRenderDataForEditing().textureRect = Rectf(32, 16, 64, 32);
    // Without a texture there is no size to divide by, so the whole unit square is the answer,
    // whatever the texture rectangle says.
    ExpectVector4(SpriteDataUtility::GetOuterUV(loose), 0, 0, 1, 1);
    ExpectVector4(SpriteDataUtility::GetInnerUV(loose), 0, 0, 1, 1);

    Texture2D& texture = MakeTexture(128, 64);
    Sprite& sprite = MakeSpriteIn(&texture, Rectf(0, 0, 64, 32), Vector3f());
    sprite.GetRenderDataForEditing().textureRect = Rectf(32, 16, 64, 32);
    // The texture rectangle over the texture size: 32 / 128 and 16 / 64 for the lower corner, (32
    // + 64) / 128 and (16 + 32) / 64 for the upper one.
    ExpectVector4(SpriteDataUtility::GetOuterUV(sprite), 0.25f, 0.25f, 0.75f, 0.75f);
    // Zero borders and no margins: the inner rectangle is the outer one.
    ExpectVector4(SpriteDataUtility::GetInnerUV(sprite), 0.25f, 0.25f, 0.75f, 0.75f);
    ExpectVector4(SpriteDataUtility::GetPadding(sprite), 0, 0, 0, 0);

    // A 70 x 40 picture packed without its margins (left 2, bottom 3, right 4, top 5).
    sprite.SetRect(Rectf(0, 0, 70, 40));
    sprite.GetRenderDataForEditing().textureRectOffset = Vector2f(2, 3);
    sprite.SetBorder(Vector4f(8, 4, 12, 6));
    // Left and bottom are the texture rectangle's offset. The others are what remains: 70 - 64 - 2
    // = 4 on the right and 40 - 32 - 3 = 5 at the top.
    ExpectVector4(SpriteDataUtility::GetPadding(sprite), 2, 3, 4, 5);
    // Borders count from the edge of the full picture, so the part of each that lies in the cut
    // margin is taken off first. On the left, 8 - 2 = 6 pixels remain, giving 38 / 128.
    ExpectVector4(SpriteDataUtility::GetInnerUV(sprite), (32 + 8 - 2) / 128.0f, (16 + 4 - 3) / 64.0f,
                  (32 + 64 - (12 - 4)) / 128.0f, (16 + 32 - (6 - 5)) / 64.0f);
    // The borders on each axis added up, 8 + 12 and 4 + 6, in pixels.
    EXPECT_EQ(SpriteDataUtility::GetMinSize(sprite), Vector2f(20, 10));
}

TEST_F(SpriteTest, RectTransformQueryAnswersThroughTheRenderersSprite)
{
    // A Transform stands in for the renderer, because the query only hands the component on to the
    // installed function.
    auto* renderer =
        static_cast<Transform*>(ProduceObject(Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    m_Objects.push_back(renderer);

    ASSERT_NE(GetSpriteRendererQuery(), nullptr);
    SpriteRendererSprite answer;
    SetSpriteOfRendererFunction(nullptr);
    EXPECT_FALSE(QuerySpriteRendererSprite(*renderer, answer));

    // Static so that the lambda below can read it without a capture. It can then be switched to
    // null while the same function stays installed.
    static Sprite* s_Shown = nullptr;
    Sprite& sprite = MakeSprite();
    sprite.SetRect(Rectf(0, 0, 200, 100));
    sprite.SetOffset(Vector2f(50, 0));
    s_Shown = &sprite;
    SetSpriteOfRendererFunction([](const Component&) { return s_Shown; });
    ASSERT_TRUE(QuerySpriteRendererSprite(*renderer, answer));
    EXPECT_EQ(answer.rectWidth, 200.0f);
    EXPECT_EQ(answer.rectHeight, 100.0f);
    // The test does not set this value, so 100 is the default. The centre follows as -50 / 100 and
    // the extent in y as 100 / 100 / 2.
    EXPECT_EQ(answer.pixelsPerUnit, 100.0f);
    EXPECT_FLOAT_EQ(answer.boundsCenter.x, -0.5f);
    EXPECT_FLOAT_EQ(answer.boundsExtent.y, 0.5f);
    s_Shown = nullptr;
    EXPECT_FALSE(QuerySpriteRendererSprite(*renderer, answer));
    // The function is global and would otherwise stay installed for later tests, after this sprite
    // is destroyed.
    SetSpriteOfRendererFunction(nullptr);
}
