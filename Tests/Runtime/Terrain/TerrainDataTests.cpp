/*
 * Checks how a TerrainData asset is read, written, repaired after load and announced to its users.
 * Hand-written bytes built from a small Fixture serve as the reference: they go through the
 * native, byte-swapped or converting read, are compared field by field, and are written back for
 * an exact match. Altering one fixture value gives the damaged and older forms. Reading only fills
 * the fields; CheckConsistency then refuses or repairs them, and InitializeAfterLoad builds what
 * depends on them. Notifications are observed through a listener component that logs its
 * deliveries in a list shared by the tests.
 */
#include "Fuzz/Runtime/Terrain/TerrainDataOldLayout.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Runtime/Terrain/TerrainTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The terrain asset: its stored form with the older layouts and the big-endian read, the refusals
// of stored sizes at load, the user set and its notification.
namespace
{
// 1089 samples. The count is odd, so the two-byte samples end in the middle of a four-byte word
// and the padding after them gets tested.
constexpr int32_t kSamples33 = 33 * 33;

// The caller owns the object and has to destroy it; the fixture's Make does so by keeping the
// pointer until TearDown.
TerrainData& ProduceTerrainData()
{
    return *static_cast<TerrainData*>(ProduceObject(TerrainData::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

// The stored form written field by field, little- or big-endian; colour words keep their byte
// order either way.
class StoredBytes
{
public:
    explicit StoredBytes(bool bigEndian = false) : m_Big(bigEndian) {}
    StoredBytes& Int(int32_t value) { return Swapped(&value, 4); }
    StoredBytes& Float(float value) { return Swapped(&value, 4); }
    StoredBytes& Short(int16_t value) { return Swapped(&value, 2); }
    StoredBytes& Bool(bool value) { return Byte(value ? 1 : 0); }
    StoredBytes& Byte(uint8_t value)
    {
        m_Bytes.push_back(value);
        return *this;
    }
    StoredBytes& Floats(std::initializer_list<float> values)
    {
        for (float f : values)
            Float(f);
        return *this;
    }
    // Four single bytes never pass through Swapped, which is what keeps r, g, b, a in the same
    // order in a big-endian form.
    StoredBytes& Colour32(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return Byte(r).Byte(g).Byte(b).Byte(a); }
    // A reference without a file-key remapper: the instance id and a zero path id.
    StoredBytes& Reference(int32_t id)
    {
        // Four bytes of id and eight of path make the 12 bytes that the type tree gives for a
        // PPtr.
        Int(id);
        const int64_t path = 0;
        return Swapped(&path, 8);
    }
    StoredBytes& Text(const char* text)
    {
        // The length is a number and follows the byte order, while the characters do not. "Hill"
        // takes 4 + 4 bytes and needs no padding.
        Int(int32_t(std::strlen(text)));
        m_Bytes.insert(m_Bytes.end(), text, text + std::strlen(text));
        return Align();
    }
    StoredBytes& Align()
    {
        // Padding is counted from the start of the buffer, so it is right only when the whole form
        // is written into one object from its first byte.
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        return *this;
    }
    size_t Size() const { return m_Bytes.size(); }
    std::vector<uint8_t> Bytes() const { return m_Bytes; }
    dynamic_array<uint8_t> Array() const
    {
        // The reads take a dynamic_array, whereas Bytes gives the std::vector that is compared
        // with written output.
        dynamic_array<uint8_t> array;
        array.assign(m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
        return array;
    }

private:
    StoredBytes& Swapped(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // The value is taken as it lies in memory on a little-endian machine, and a big-endian
        // form appends it from the last byte to the first. Int(256) gives 00 01 00 00 or 00 00 01
        // 00.
        for (size_t i = 0; i < size; ++i)
            m_Bytes.push_back(bytes[m_Big ? size - 1 - i : i]);
        return *this;
    }
    bool m_Big;
    std::vector<uint8_t> m_Bytes;
};

int16_t SampleAt(int32_t i)
{
    // The remainder keeps samples in 0 to 32766, so they fit a signed 16-bit value without turning
    // negative. Index 885 gives 32745, 886 wraps to 15, and the last one, 1088, gives 7489.
    return int16_t((i * 37) % 32767);
}

// What a stored terrain holds beyond the defaults; the old layouts differ only where they say.
struct Fixture
{
    int32_t levels = 1;
    int32_t sampleCount = kSamples33;
    int32_t patchCount = 1;
    int32_t patchSamples = 2;
    std::vector<uint8_t> layers = {0};
    std::vector<uint8_t> objects = {1, 2, 3, 4};
    bool prototypeMeshSwitch = true; // the detail prototype's last field (gone in the old layout)
    int32_t detailPrototypeRef = 0;
    std::vector<int32_t> treeIndices = {0, 0};
};

// The splat record: one layer, no alpha textures, two bools then 2 bytes of padding.
void WriteSplats(StoredBytes& s)
{
    // The nine floats are tile size, tile offset, four specular and metallic values, and
    // smoothness. ExpectFixtureValues looks for the same numbers, so the two must be changed
    // together.
    s.Int(1).Reference(0).Reference(0).Floats({7, 9, 0.5f, 0.25f, 0.1f, 0.2f, 0.3f, 0.4f, 0.75f});
    s.Int(0).Int(256).Int(128).Int(1).Bool(true).Bool(false).Align();
}

void WriteDetails(StoredBytes& s, const Fixture& f)
{
    // The first three floats are the centre of the patch bounds and the last three the extent,
    // which is read back as (4, 5, 6).
    s.Int(1).Floats({1, 2, 3, 4, 5, 6});
    s.Int(int32_t(f.layers.size()));
    for (uint8_t b : f.layers)
        s.Byte(b);
    // Both byte lists are padded on their own, so one layer byte is followed by three zeros before
    // the next count.
    s.Align().Int(int32_t(f.objects.size()));
    for (uint8_t b : f.objects)
        s.Byte(b);
    s.Align();
    s.Int(1).Reference(f.detailPrototypeRef).Reference(0).Floats({1.5f, 2.5f, 1.25f, 2.25f, 9, 0.5f});
    s.Floats({0.1f, 0.2f, 0.3f, 1, 0.9f, 0.8f, 0.7f, 1, 0.8f}).Int(1);
    // The old layout has no such field at all, so it is left out rather than written as 0, and
    // everything behind it sits four bytes earlier.
    if (f.prototypeMeshSwitch)
        s.Int(1);
    // After the two patch sizes comes a list holding one vector, then the grass tint, whose blue
    // is 0.75, and three more grass floats that end with the speed of 0.2.
    s.Int(f.patchCount).Int(f.patchSamples).Int(1).Floats({0, 1, 0}).Floats({0.25f, 0.5f, 0.75f, 1});
    s.Floats({0.4f, 0.3f, 0.2f});
    s.Int(int32_t(f.treeIndices.size()));
    // Each tree takes 36 bytes: six floats, two colour words and the prototype index. Only z
    // differs from tree to tree, in steps of 0.125 that a float holds exactly, so tree 1 can be
    // compared with 0.875.
    for (size_t i = 0; i < f.treeIndices.size(); ++i)
        s.Floats({0.25f, 0.5f, 0.75f + 0.125f * float(i), 1.1f, 1.2f, 0.3f})
            .Colour32(10, 20, 30, 40)
            .Colour32(1, 2, 3, 4)
            .Int(f.treeIndices[i]);
    // There is a single tree prototype, so 0 is the one tree index that names something. The final
    // count of 0 is an empty atlas list.
    s.Int(1).Reference(0).Float(0.6f);
    s.Int(0);
}

// 33 x 33 samples (an odd count: 2 bytes of padding), 5 errors, 10 bounds.
void WriteHeightmap(StoredBytes& s, const Fixture& f)
{
    s.Int(f.sampleCount);
    for (int32_t i = 0; i < f.sampleCount; ++i)
        s.Short(SampleAt(i));
    s.Align();
    // Five errors go with one level, and the ten bounds are two for each of them.
    s.Int(5).Floats({0, 0, 0, 0, 0.5f});
    s.Int(10);
    for (int i = 0; i < 10; ++i)
        s.Float(0.1f * float(i));
    // Width, height, thickness, level count and scale come after the arrays they describe, so a
    // reader has filled the samples before it learns how many levels they are meant to have.
    s.Int(33).Int(33).Float(2).Int(f.levels).Floats({2, 50, 3});
}

// The records must follow in exactly this order, as the native read has no names to go by. Leaving
// out the details gives the oldest layout, which needs a tree without that record.
StoredBytes TerrainBytes(const Fixture& f = {}, bool bigEndian = false, bool withDetails = true)
{
    StoredBytes s(bigEndian);
    s.Text("Hill");
    WriteSplats(s);
    if (withDetails)
        WriteDetails(s, f);
    WriteHeightmap(s, f);
    return s;
}

std::vector<uint8_t> Write(TerrainData& data)
{
    // The write goes through the asset's own transfer with no options set, so its result can be
    // compared byte for byte with a hand-made form.
    dynamic_array<uint8_t> bytes;
    EXPECT_TRUE(WriteObjectToBytes(data, bytes, kNoTransferOptions));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <class T>
TypeTree BuildTree(T& object)
{
    TypeTree tree;
    TypeTreeBuildTransfer build(tree, kNoTransferOptions, &object, sizeof(T));
    object.TransferGenerateTypeTree(build);
    return tree;
}

enum class ReadKind
{
    kNative,
    kSwapped,
    kConverting,
};

// False when the read flagged the data.
bool Read(TerrainData& data, const dynamic_array<uint8_t>& bytes, ReadKind kind, const TypeTree* tree = nullptr,
          bool bigEndian = false)
{
    MemoryCacheReader source(bytes);
    if (kind == ReadKind::kNative)
    {
        BinaryReadTransfer read(kNoTransferOptions, kMemTerrain);
        read.Init(source, 0, bytes.size());
        data.TransferRead(read);
        return !read.IsCorrupted();
    }
    if (kind == ReadKind::kSwapped)
    {
        SwappedBinaryReadTransfer read(kNoTransferOptions, kMemTerrain);
        read.Init(source, 0, bytes.size());
        data.TransferReadSwapped(read);
        return !read.IsCorrupted();
    }
    // Here the byte order is an option of the same reader, while the two branches above use a
    // separate reader type for each order.
    TypeTreeConvertingRead read(bigEndian ? kSwapEndianess : kNoTransferOptions, kMemTerrain);
    read.Init(source, 0, bytes.size(), tree->Root());
    data.TransferSafeRead(read);
    return !read.IsCorrupted();
}

class TerrainDataTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Users are destroyed before the data, so the data's own clean-up finds no live user to
        // notify. That matters because a hook set by a test may capture locals that are gone by
        // now. The deliveries and the hook are shared between tests and have to be emptied for the
        // next one.
        for (GameObject* object : m_Objects)
            DestroyObjectHighLevel(object);
        for (TerrainData* data : m_Data)
            DestroySingleObject(data);
        TerrainDeliveries().clear();
        OnTerrainDelivery() = nullptr;
    }
    TerrainData& Make()
    {
        // The reference is to the object and not to the vector's slot, so it stays valid when
        // later calls make the vector grow.
        m_Data.push_back(&ProduceTerrainData());
        return *m_Data.back();
    }
    GameObject& MakeUser(bool withTerrain)
    {
        // Both kinds carry the listener and so get the message. Only the first also has a Terrain
        // that can record the change flags.
        GameObject& object = withTerrain ? CreateGameObject("Ground", "Transform", "Terrain", "TerrainListener", nullptr)
                                         : CreateGameObject("Listener", "Transform", "TerrainListener", nullptr);
        m_Objects.push_back(&object);
        return object;
    }
    std::vector<TerrainData*> m_Data;
    std::vector<GameObject*> m_Objects;
};

// Floats are compared exactly, because reading and swapping move their bits without any
// arithmetic. The detail prototype's mesh switch is not checked here, as its value depends on the
// layout that was read.
void ExpectFixtureValues(const TerrainData& data)
{
    EXPECT_STREQ(data.GetName(), "Hill");
    const SplatDatabase& splats = data.GetSplatDatabase();
    ASSERT_EQ(splats.GetSplatPrototypes().size(), 1u);
    const SplatPrototype& splat = splats.GetSplatPrototypes()[0];
    EXPECT_EQ(splat.tileSize, Vector2f(7, 9));
    EXPECT_EQ(splat.tileOffset, Vector2f(0.5f, 0.25f));
    EXPECT_EQ(splat.specularMetallic, Vector4f(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(splat.smoothness, 0.75f);
    EXPECT_EQ(splats.GetAlphamapResolution(), 256);
    EXPECT_EQ(splats.GetBaseMapResolution(), 128);
    EXPECT_EQ(splats.GetColorSpace(), 1);
    EXPECT_TRUE(splats.GetMaterialRequiresMetallic());
    EXPECT_FALSE(splats.GetMaterialRequiresSmoothness());

    const DetailDatabase& details = data.GetDetailDatabase();
    ASSERT_EQ(details.GetPatches().size(), 1u);
    EXPECT_EQ(details.GetPatches()[0].bounds.m_Extent, Vector3f(4, 5, 6));
    EXPECT_EQ(details.GetPatches()[0].numberOfObjects, (std::vector<uint8_t>{1, 2, 3, 4}));
    ASSERT_EQ(details.GetDetailPrototypes().size(), 1u);
    const DetailPrototype& prototype = details.GetDetailPrototypes()[0];
    EXPECT_EQ(prototype.maxHeight, 2.25f);
    EXPECT_EQ(prototype.dryColor.g, 0.8f);
    EXPECT_EQ(prototype.renderMode, 1);
    EXPECT_EQ(details.GetPatchCount(), 1);
    EXPECT_EQ(details.GetPatchSamples(), 2);
    EXPECT_EQ(details.GetWavingGrassTint().b, 0.75f);
    EXPECT_EQ(details.GetWavingGrassSpeed(), 0.2f);

    const TreeDatabase& trees = data.GetTreeDatabase();
    ASSERT_EQ(trees.GetInstances().size(), 2u);
    const TreeInstance& tree = trees.GetInstances()[1];
    EXPECT_EQ(tree.position, Vector3f(0.25f, 0.5f, 0.875f));
    EXPECT_EQ(tree.rotation, 0.3f);
    EXPECT_EQ(tree.color, ColorRGBA32(10, 20, 30, 40));
    EXPECT_EQ(tree.lightmapColor, ColorRGBA32(1, 2, 3, 4));
    ASSERT_EQ(trees.GetPrototypes().size(), 1u);
    EXPECT_EQ(trees.GetPrototypes()[0].bendFactor, 0.6f);

    const Heightmap& map = data.GetHeightmap();
    ASSERT_EQ(map.GetSamples().size(), size_t(kSamples33));
    EXPECT_EQ(map.GetSamples()[kSamples33 - 1], SampleAt(kSamples33 - 1));
    EXPECT_EQ(map.GetPrecomputedErrors().size(), 5u);
    // Repeats the product that the writer used for bound 9, so both sides round the same way.
    EXPECT_EQ(map.GetMinMaxPatchHeights()[9], 0.1f * 9.0f);
    EXPECT_EQ(map.GetWidth(), 33);
    EXPECT_EQ(map.GetThickness(), 2.0f);
    EXPECT_EQ(map.GetLevels(), 1);
    EXPECT_EQ(map.GetScale(), Vector3f(2, 50, 3));
}
} // namespace

TEST_F(TerrainDataTest, TypeTreeOfTheStoredForm)
{
    TerrainData& data = Make();
    // The second argument chooses which columns the dump prints. The strings searched for below
    // depend on that choice and on the indentation, which shows the depth of a node.
    const std::string tree = Dump(BuildTree(data), "meta version align");
    // The three records, in order, each flagged (their flag passes to every node below them;
    // 0x8000 marks a node with an aligned node inside).
    const size_t splats = tree.find("  SplatDatabase m_SplatDatabase 0x8001 v1\n");
    const size_t details = tree.find("  DetailDatabase m_DetailDatabase 0x8001 v2\n");
    const size_t heights = tree.find("  Heightmap m_Heightmap 0x8001 v1\n");
    ASSERT_NE(splats, std::string::npos) << tree;
    ASSERT_NE(details, std::string::npos) << tree;
    ASSERT_NE(heights, std::string::npos) << tree;
    EXPECT_LT(splats, details);
    EXPECT_LT(details, heights);
    EXPECT_EQ(tree.substr(0, tree.find('\n')), "TerrainData Base 0x8000 v1");
    EXPECT_NE(tree.find("    bool m_MaterialRequiresSmoothness 0x4001 v1 align\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("        DetailPrototype data 0x1 v2\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("          ColorRGBA healthyColor 0x200001 v1\n"), std::string::npos) << tree;
    EXPECT_NE(tree.find("    vector m_Heights 0x4001 v1 align\n"), std::string::npos) << tree;

    // The tree lists sit between the waving grass and the atlas list, with nothing aligned.
    const size_t from = tree.find("    vector m_TreeInstances");
    const size_t to = tree.find("    vector m_PreloadTextureAtlasData");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    // Searches backwards from the tree list, so the speed field must come before it.
    EXPECT_NE(tree.rfind("    float m_WavingGrassSpeed 0x1 v1\n", from), std::string::npos);
    // With sizes printed, -1 marks a node of variable length. The fixed ones add up: a tree
    // instance is 12 + 6 * 4 = 36 bytes and a prototype 12 + 4 = 16, and neither leaves room for
    // padding between entries.
    const std::string sized = Dump(BuildTree(data), "size meta version");
    const size_t listsFrom = sized.find("    vector m_TreeInstances");
    EXPECT_EQ(sized.substr(listsFrom, sized.find("    vector m_PreloadTextureAtlasData") - listsFrom),
              "    vector m_TreeInstances -1 0x1 v1\n"
              "      Array Array -1 0x1 v1\n"
              "        int size 4 0x1 v1\n"
              "        TreeInstance data 36 0x1 v1\n"
              "          Vector3f position 12 0x200001 v1\n"
              "            float x 4 0x1 v1\n"
              "            float y 4 0x1 v1\n"
              "            float z 4 0x1 v1\n"
              "          float widthScale 4 0x1 v1\n"
              "          float heightScale 4 0x1 v1\n"
              "          float rotation 4 0x1 v1\n"
              "          ColorRGBA color 4 0x1 v2\n"
              "            unsigned int rgba 4 0x1 v1\n"
              "          ColorRGBA lightmapColor 4 0x1 v2\n"
              "            unsigned int rgba 4 0x1 v1\n"
              "          int index 4 0x1 v1\n"
              "    vector m_TreePrototypes -1 0x1 v1\n"
              "      Array Array -1 0x1 v1\n"
              "        int size 4 0x1 v1\n"
              "        TreePrototype data 16 0x1 v1\n"
              "          PPtr<GameObject> prefab 12 0x1 v1\n"
              "            int m_FileID 4 0x1 v1\n"
              "            SInt64 m_PathID 8 0x1 v1\n"
              "          float bendFactor 4 0x1 v1\n");
}

// The hand-made bytes read natively, byte-swapped from their big-endian copy, and through the
// converting read of either, all give the same asset, which writes the little-endian bytes back.
// The 33 x 33 samples are followed by exactly 2 bytes of padding.
TEST_F(TerrainDataTest, StoredBytesReadInEveryKindAndWriteBack)
{
    const StoredBytes little = TerrainBytes();
    const StoredBytes big = TerrainBytes({}, true);
    // One tree serves both converting cases, since it describes fields and sizes but not the byte
    // order.
    TypeTree tree = BuildTree(Make());
    struct Case
    {
        const char* what;
        ReadKind kind;
        bool bigEndian;
    };
    const Case cases[] = {
        {"native", ReadKind::kNative, false},
        {"byte-swapped", ReadKind::kSwapped, true},
        {"converting", ReadKind::kConverting, false},
        {"converting big-endian", ReadKind::kConverting, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TerrainData& data = Make();
        ASSERT_TRUE(Read(data, c.bigEndian ? big.Array() : little.Array(), c.kind, &tree, c.bigEndian));
        ExpectFixtureValues(data);
        // The output is little-endian whichever form was read, so even the big-endian cases are
        // compared with the little-endian bytes.
        EXPECT_EQ(Write(data), little.Bytes());
    }

    // Where the heightmap's samples end: 2178 bytes of samples, then two zero bytes, then the
    // error count.
    StoredBytes before;
    before.Text("Hill");
    WriteSplats(before);
    WriteDetails(before, {});
    // Everything up to the heightmap is rebuilt to find its offset. The 4 is the sample count,
    // followed by 1089 samples of two bytes.
    const size_t samplesEnd = before.Size() + 4 + 2 * kSamples33;
    const dynamic_array<uint8_t> bytes = little.Array();
    ASSERT_GT(bytes.size(), samplesEnd + 6);
    EXPECT_EQ(bytes[samplesEnd], 0);
    EXPECT_EQ(bytes[samplesEnd + 1], 0);
    int32_t errors = 0;
    // Copied out rather than read through a cast pointer, which would depend on the alignment and
    // type of the byte buffer.
    std::memcpy(&errors, &bytes[samplesEnd + 2], 4);
    EXPECT_EQ(errors, 5);
}

// Data of the layout before detail prototypes had their mesh switch: the switch follows whether
// the prototype resolves, and the trees take the legacy scale. Data of the oldest layout, with no
// detail record, keeps an empty detail database with its defaults.
TEST_F(TerrainDataTest, OlderLayoutsReadThroughTheirTrees)
{
    // A live object whose instance id a stored reference can resolve to.
    GameObject& prefab = MakeUser(false);
    struct Case
    {
        const char* what;
        int32_t prototypeRef;
        int32_t usePrototypeMesh;
    };
    // The prefab's id is known only at run time, so 0 in this table stands for it and is replaced
    // below. The other number names no object.
    const Case cases[] = {
        {"resolving prototype", 0, 1},
        {"missing prototype", 987654, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
            Fixture f;
            f.prototypeMeshSwitch = false;
            f.detailPrototypeRef = c.prototypeRef == 0 ? prefab.GetInstanceID() : c.prototypeRef;
            // Used only for its type tree. The bytes come from the fixture with the switch left
            // out, and the two have to describe the same layout.
            TerrainDataVersionOne old(kMemDefault);
            const TypeTree tree = BuildTree(old);
            TerrainData& data = Make();
            ASSERT_TRUE(Read(data, TerrainBytes(f, bigEndian).Array(), ReadKind::kConverting, &tree, bigEndian));
            ExpectFixtureValues(data);
            EXPECT_EQ(data.GetDetailDatabase().GetDetailPrototypes()[0].usePrototypeMesh, c.usePrototypeMesh);
            EXPECT_TRUE(data.GetTreeDatabase().UsesLegacyScale());
        }
    }

    // The current layout never sets the legacy scale.
    TerrainData& current = Make();
    ASSERT_TRUE(Read(current, TerrainBytes().Array(), ReadKind::kNative));
    EXPECT_FALSE(current.GetTreeDatabase().UsesLegacyScale());
    // The stored reference is 0 here, yet the switch stays at the stored 1: the current layout
    // takes the field as it is and does not work it out from the prototype.
    EXPECT_EQ(current.GetDetailDatabase().GetDetailPrototypes()[0].usePrototypeMesh, 1);

    TerrainDataVersionOne oldest(kMemDefault);
    // The tree built from this object has no detail record, matching the bytes written without
    // one.
    oldest.m_HasDetails = false;
    const TypeTree tree = BuildTree(oldest);
    TerrainData& data = Make();
    ASSERT_TRUE(Read(data, TerrainBytes({}, false, false).Array(), ReadKind::kConverting, &tree));
    const DetailDatabase& details = data.GetDetailDatabase();
    EXPECT_TRUE(details.GetPatches().empty());
    EXPECT_TRUE(details.GetDetailPrototypes().empty());
    EXPECT_EQ(details.GetPatchSamples(), 8);
    EXPECT_EQ(details.GetWavingGrassTint().r, 0.7f);
    EXPECT_EQ(details.GetWavingGrassTint().a, 0.0f);
    EXPECT_EQ(details.GetWavingGrassStrength(), 0.5f);
    // The heightmap comes after the place where the details would be, so a full set of samples
    // shows that the read did not lose its position.
    EXPECT_EQ(data.GetHeightmap().GetSamples().size(), size_t(kSamples33));
}

// After load, stored sizes are checked before anything is sized by them: a level count outside
// [0, 11] and detail patches whose counts disagree with the layers they name are refused with an
// error against the terrain data; the rest of the asset loads.
TEST_F(TerrainDataTest, LoadRefusesStoredSizesThatDisagree)
{
    struct Case
    {
        const char* what;
        int32_t levels, patchCount, patchSamples;
        std::vector<uint8_t> layers, objects;
        const char* error; // null: none
    };
    // Several rows would pass a careless check. 65536 squared is 2^32, which is 0 in 32 bits and
    // would agree with zero counts; -2 squared is 4 and would agree with four. With no layers the
    // product is 0, so an empty count list is in order.
    const Case cases[] = {
        {"all agree", 1, 1, 2, {0}, {1, 2, 3, 4}, nullptr},
        {"no layers", 1, 1, 2, {}, {}, nullptr},
        {"twelve levels", 12, 1, 2, {0}, {1, 2, 3, 4},
         "Terrain heightmap of 12 levels refused (at most 11); it loads flat at the smallest resolution"},
        {"negative levels", -1, 1, 2, {0}, {1, 2, 3, 4},
         "Terrain heightmap of -1 levels refused (at most 11); it loads flat at the smallest resolution"},
        {"huge levels", 2000000000, 1, 2, {0}, {1, 2, 3, 4},
         "Terrain heightmap of 2000000000 levels refused (at most 11); it loads flat at the smallest resolution"},
        {"counts short of layers x samples^2", 1, 1, 2, {0, 1}, {1, 2, 3, 4},
         "Terrain detail patch 0 refused: 4 object counts for 2 layers of 2 x 2 samples"},
        {"counts beyond layers x samples^2", 1, 1, 1, {0}, {1, 2, 3, 4},
         "Terrain detail patch 0 refused: 4 object counts for 1 layers of 1 x 1 samples"},
        {"samples whose square wraps 32 bits", 1, 1, 65536, {0}, {},
         "Terrain detail patch 0 refused: 0 object counts for 1 layers of 65536 x 65536 samples"},
        {"negative samples", 1, 1, -2, {0}, {1, 2, 3, 4},
         "Terrain detail patch 0 refused: 4 object counts for 1 layers of -2 x -2 samples"},
        {"patch count beyond the patches", 1, 3, 2, {0}, {1, 2, 3, 4},
         "Terrain detail patches refused: 1 stored for a patch count of 3"},
        {"huge patch count", 1, 65536, 2, {0}, {1, 2, 3, 4},
         "Terrain detail patches refused: 1 stored for a patch count of 65536"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.levels = c.levels;
        f.patchCount = c.patchCount;
        f.patchSamples = c.patchSamples;
        f.layers = c.layers;
        f.objects = c.objects;
        TerrainData& data = Make();
        // The read itself succeeds for every row, because disagreeing sizes are still well-formed
        // data. The refusal belongs to CheckConsistency, and the log is opened after the read to
        // hold only its messages.
        ASSERT_TRUE(Read(data, TerrainBytes(f).Array(), ReadKind::kNative));
        TerrainLogEntries log;
        data.CheckConsistency();
        if (c.error == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty());
        }
        else
        {
            ASSERT_EQ(log.Entries().size(), 1u);
            EXPECT_EQ(log.Entries()[0].message, c.error);
            EXPECT_EQ(log.Entries()[0].instanceID, data.GetInstanceID());
        }
        // In this table every level count other than 1 is one of the refused ones, so this test is
        // enough to pick out those rows.
        const bool heightsRefused = c.levels != 1;
        const Heightmap& map = data.GetHeightmap();
        // A refused heightmap is replaced by the level 0 form of 17 x 17 samples with a single
        // error, so its arrays and sizes agree again.
        EXPECT_EQ(map.GetWidth(), heightsRefused ? 17 : 33);
        EXPECT_EQ(map.GetSamples().size(), heightsRefused ? 17u * 17u : size_t(kSamples33));
        EXPECT_EQ(map.GetPrecomputedErrors().size(), heightsRefused ? 1u : 5u);
        const bool patchesRefused = c.error != nullptr && !heightsRefused;
        // The patch list and the patch count are cleared together, since a count left behind would
        // again name patches that do not exist. Prototypes and trees are kept in every row.
        EXPECT_EQ(data.GetDetailDatabase().GetPatches().size(), patchesRefused ? 0u : 1u);
        EXPECT_EQ(data.GetDetailDatabase().GetPatchCount(), patchesRefused ? 0 : c.patchCount);
        EXPECT_EQ(data.GetDetailDatabase().GetDetailPrototypes().size(), 1u);
        EXPECT_EQ(data.GetTreeDatabase().GetInstances().size(), 2u);
    }
}

// Trees naming no prototype are dropped, one error per distinct index; positions are clamped.
TEST_F(TerrainDataTest, LoadDropsTreesOfMissingPrototypes)
{
    Fixture f;
    // Only index 0 names a prototype, so the first and the last tree remain. The two trees with 5
    // share one message, and -1 is dropped without one.
    f.treeIndices = {0, 5, -1, 5, 1, 0};
    TerrainData& data = Make();
    ASSERT_TRUE(Read(data, TerrainBytes(f).Array(), ReadKind::kNative));
    data.GetTreeDatabase().GetInstances()[0].position = Vector3f(-1.0f, 0.5f, 2.0f);
    TerrainLogEntries log;
    data.CheckConsistency();
    ASSERT_EQ(log.Entries().size(), 2u);
    // Messages come in ascending order of the index, not in tree order, where 5 is met before 1.
    EXPECT_EQ(log.Entries()[0].message, "Tree removed: invalid prototype 1");
    EXPECT_EQ(log.Entries()[1].message, "Tree removed: invalid prototype 5");
    EXPECT_EQ(log.Entries()[1].instanceID, data.GetInstanceID());
    const dynamic_array<TreeInstance>& trees = data.GetTreeDatabase().GetInstances();
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(trees[0].position, Vector3f(0.0f, 0.5f, 1.0f));
    // This was tree 5 of the fixture, stored with z = 0.75 + 5 * 0.125 = 1.375 and clamped to 1.
    EXPECT_EQ(trees[1].position, Vector3f(0.25f, 0.5f, 1.0f));
}

TEST_F(TerrainDataTest, UserSetIsOrderedWithoutDuplicates)
{
    TerrainData& data = Make();
    GameObject& a = MakeUser(false);
    GameObject& b = MakeUser(false);
    // Covers a repeated add, a repeated remove, and an add after a removal. None of them may leave
    // a second entry or disturb the order.
    data.AddUser(&b);
    data.AddUser(&a);
    data.AddUser(&b);
    data.AddUser(nullptr);
    data.RemoveUser(&a);
    data.RemoveUser(&a);
    data.AddUser(&a);
    const std::vector<int32_t> users(data.GetUsers().begin(), data.GetUsers().end());
    // The set holds instance ids, and a null user counts as id 0. The expected list is sorted
    // because the order of the two objects' ids is not fixed by the order in which they were made.
    std::vector<int32_t> expected = {0, a.GetInstanceID(), b.GetInstanceID()};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(users, expected);
    EXPECT_TRUE(data.HasUser(nullptr));
    EXPECT_TRUE(data.HasUser(&a));
    data.RemoveUser(nullptr);
    EXPECT_FALSE(data.HasUser(nullptr));
}

// Each live user's terrain records the flags and its game object gets "OnTerrainChanged", in
// ascending id order; gone users are skipped; a handler that edits the set does not make the pass
// skip or repeat anyone.
TEST_F(TerrainDataTest, NotifyUsersReachesEveryLiveUserOnce)
{
    TerrainData& data = Make();
    // Two of the five have a Terrain. Sorting by id may move them, so the check at the end asks
    // each object for the component instead of relying on its place.
    std::vector<GameObject*> byID = {&MakeUser(true), &MakeUser(false), &MakeUser(true), &MakeUser(false), &MakeUser(false)};
    std::sort(byID.begin(), byID.end(),
              [](GameObject* a, GameObject* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    // The four lowest use the data; the highest of them is destroyed, the fifth joins during the pass.
    for (int i = 0; i < 4; ++i)
        data.AddUser(byID[size_t(i)]);
    // The id has to be taken before the object is destroyed, as the pointer cannot be followed
    // afterwards.
    const int32_t goneID = byID[3]->GetInstanceID();
    DestroyObjectHighLevel(byID[3]);
    // TearDown destroys everything in this list, so the object that is already gone has to be
    // taken out.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), byID[3]));
    GameObject& late = *byID[4];

    // The first user to hear it leaves the set, and the last one joins.
    OnTerrainDelivery() = [&](const TerrainDelivery& delivery) {
        // Runs inside NotifyUsers, in the middle of the pass. It removes the entry being visited
        // and adds one with a higher id, still ahead of the current position.
        if (delivery.gameObjectID == byID[0]->GetInstanceID())
        {
            data.RemoveUser(byID[0]);
            data.AddUser(&late);
        }
    };
    data.NotifyUsers(kHeightmapChanged | kDelayedHeightmapChanged);
    std::vector<int32_t> reached;
    for (const TerrainDelivery& delivery : TerrainDeliveries())
    {
        reached.push_back(delivery.gameObjectID);
        // The two flags passed in combine to 5, and the listener gets them as one number rather
        // than as two messages.
        EXPECT_EQ(delivery.flags, 5);
    }
    // The late user is missing although its id comes after the current one: the pass covers the
    // set as it stood at the start. The first user is reached once, even though it removed itself.
    EXPECT_EQ(reached,
              (std::vector<int32_t>{byID[0]->GetInstanceID(), byID[1]->GetInstanceID(), byID[2]->GetInstanceID()}));
    // A user's terrain records the flags; the game objects without one still got the message.
    for (int i = 0; i < 3; ++i)
    {
        if (Terrain* terrain = byID[size_t(i)]->QueryComponent<Terrain>())
        {
            EXPECT_EQ(terrain->GetPendingChangeFlags(), 5u);
        }
    }
    EXPECT_TRUE(data.HasUser(&late));
    EXPECT_FALSE(data.HasUser(byID[0]));
    // A destroyed user is skipped but its id stays in the set. The binary search also depends on
    // the ids still being in ascending order after the edits.
    EXPECT_TRUE(std::binary_search(data.GetUsers().begin(), data.GetUsers().end(), goneID));
}

// Load and destruction tell the users: RenderersReset after load (from the tree records, then from
// the asset), before the physics field is built; WillBeDestroyed first thing of the clean-up.
TEST_F(TerrainDataTest, LifecycleTellsTheUsers)
{
    CountingHeightFieldPhysics physics;
    TerrainData& data = Make();
    ASSERT_TRUE(Read(data, TerrainBytes().Array(), ReadKind::kNative));
    data.CheckConsistency();
    GameObject& user = MakeUser(false);
    data.AddUser(&user);
    // -1 means that no delivery has been seen, which keeps that case apart from a delivery made
    // when no field existed.
    int createdWhenTold = -1;
    // Each delivery overwrites the number, so the last one counts. As the number of created fields
    // only grows, a final 0 shows that both deliveries came before the field was built.
    OnTerrainDelivery() = [&](const TerrainDelivery&) { createdWhenTold = physics.created; };
    data.InitializeAfterLoad(0);
    ASSERT_EQ(TerrainDeliveries().size(), 2u);
    EXPECT_EQ(TerrainDeliveries()[0].flags, int32_t(kRenderersReset));
    EXPECT_EQ(TerrainDeliveries()[1].flags, int32_t(kRenderersReset));
    // Without a physics module no field can be built, so only the notifications are checked then.
    if (physics.HasModule())
    {
        EXPECT_EQ(createdWhenTold, 0);
        EXPECT_EQ(physics.created, 1);
        EXPECT_TRUE(data.GetHeightmap().HasPhysicsHeightField());
    }
    // Called directly while the user is still alive. In TearDown the users are destroyed first,
    // and this message would reach nobody.
    data.CleanupBeforeDestroy();
    ASSERT_EQ(TerrainDeliveries().size(), 3u);
    EXPECT_EQ(TerrainDeliveries()[2].flags, int32_t(kWillBeDestroyed));
    // The load made the missing alpha maps; like any run-time object they go with the scene's
    // clean-up, which this test stands in for.
    for (int32_t i = 0; i < data.GetSplatDatabase().GetAlphaTextureCount(); ++i)
        if (Texture2D* alpha = data.GetSplatDatabase().GetAlphaTexture(i))
            DestroySingleObject(alpha);
}
