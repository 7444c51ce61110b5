/*
 * Checks how a transform is written and read, and how broken links and values are repaired after
 * loading. StoredBytes spells out the stored layout by hand, so it serves both as the expected
 * result of a write and as the input of a read, including input that no intact transform would
 * produce. The reading tests cover native, byte-swapped and name-matched data. The repair tests
 * then damage links or values, run CheckConsistency, directly or through InitializeAfterLoadQueue,
 * and compare both the resulting hierarchy and the logged entries.
 */
#include "Runtime/BaseClasses/InitializeAfterLoadQueue.h"
#include "Runtime/BaseClasses/ObjectCopy.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Transform/TransformTestEnvironment.h"
#include "Tests/TestSupport/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
using Entries = std::vector<LoggedEntries::Entry>;

// The expected log texts. Tests compare them in full, together with the instance ID each was
// logged against, so a change of wording in the runtime has to be repeated here.
constexpr const char* kChildNotLoaded = "CheckConsistency: Transform child can't be loaded";
constexpr const char* kChildHasAnotherParent = "CheckConsistency: Transform child has another parent";
constexpr const char* kChildLinkedTwice =
    "CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent";
constexpr const char* kParentCycle =
    "CheckConsistency: Transform parent chain loops back to itself; removed the link to its parent";

// Lets the transform describe its own fields under the given options. The options decide which
// fields appear, so a tree fits only bytes that were written with the same options.
TypeTree BuildTree(Transform& transform, uint32_t options)
{
    TypeTree tree;
    tree.Reset();
    TypeTreeBuildTransfer transfer(tree, options, &transform, sizeof(Transform));
    transform.TransferGenerateTypeTree(transfer);
    return tree;
}

// The stored form, written field by field.
class StoredBytes
{
public:
    // Each writer returns the object itself, so that calls chain in the order in which the fields
    // are stored.
    StoredBytes& Int(int32_t value) { return Raw(&value, sizeof(value)); }
    StoredBytes& Float(float value) { return Raw(&value, sizeof(value)); }
    // A reference without a file-key remapper: the instance id and a zero path id.
    StoredBytes& Reference(InstanceID id)
    {
        // The ID and the path ID take 4 + 8 = 12 bytes, the size the type tree gives for a PPtr.
        const int64_t pathID = 0;
        Int(id);
        return Raw(&pathID, sizeof(pathID));
    }
    // The rotation comes first, then position and scale, unlike the argument order of SetLocalTRS.
    // Ten floats make 40 bytes.
    StoredBytes& Values(const Quaternionf& q, const Vector3f& p, const Vector3f& s)
    {
        for (float f : {q.x, q.y, q.z, q.w, p.x, p.y, p.z, s.x, s.y, s.z})
            Float(f);
        return *this;
    }
    // The child count, one reference per child and the father last. Two children take 4 + 2 * 12 +
    // 12 = 40 bytes; an empty list still writes its count of 0.
    StoredBytes& Hierarchy(const std::vector<InstanceID>& children, InstanceID father)
    {
        Int(int32_t(children.size()));
        for (InstanceID child : children)
            Reference(child);
        return Reference(father);
    }

    std::vector<uint8_t> Bytes() const { return m_Bytes; }
    // The same bytes in the container that the readers and ReadObjectFromBytes are given.
    dynamic_array<uint8_t> Array() const
    {
        dynamic_array<uint8_t> array;
        array.assign(m_Bytes.data(), m_Bytes.data() + m_Bytes.size());
        return array;
    }
    // Every stored field is 4 bytes wide or a zero path id, so swapping each word gives the
    // big-endian form.
    dynamic_array<uint8_t> SwappedArray() const
    {
        dynamic_array<uint8_t> array = Array();
        // Writing the bound as i + 4 avoids an unsigned wrap-around when the array is shorter than
        // one word.
        for (size_t i = 0; i + 4 <= array.size(); i += 4)
        {
            // Bytes 1 2 3 4 become 4 3 2 1. The 8-byte path ID is swapped as two separate halves,
            // which is right only while it is zero; a non-zero one would need its halves exchanged
            // too.
            std::swap(array[i], array[i + 3]);
            std::swap(array[i + 1], array[i + 2]);
        }
        return array;
    }

private:
    // Appends the value in the byte order of the machine, which is the form the native reader
    // expects.
    StoredBytes& Raw(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// This has unit length, so the normalising done by the setters leaves it as it is and written
// bytes can be compared exactly.
const Quaternionf kRotation(0.0f, 0.6f, 0.0f, 0.8f);
const Vector3f kPosition(1.5f, -2.0f, 7.25f);
// Unequal axes with a single negative one, so that the non-uniform and the odd-negative bits of
// the transform type must both be set.
const Vector3f kScale(2.0f, 2.0f, -1.0f);
}

TEST_F(TransformTest, TypeTreeOfTheStoredForm)
{
    Transform& t = Make();
    // The indentation shows the nesting, and the columns after each name are the byte size and the
    // meta flags in hexadecimal. A size of -1 marks a variable length: the child vector has it,
    // and so does the transform that contains the vector.
    EXPECT_EQ(Dump(BuildTree(t, kNoTransferOptions), "size meta array"), "Transform Base -1 0x0\n"
                                                                         "  PPtr<GameObject> m_GameObject 12 0x10041\n"
                                                                         "    int m_FileID 4 0x10041\n"
                                                                         "    SInt64 m_PathID 8 0x10041\n"
                                                                         "  Quaternionf m_LocalRotation 16 0x200800\n"
                                                                         "    float x 4 0x800\n"
                                                                         "    float y 4 0x800\n"
                                                                         "    float z 4 0x800\n"
                                                                         "    float w 4 0x800\n"
                                                                         "  Vector3f m_LocalPosition 12 0x200800\n"
                                                                         "    float x 4 0x800\n"
                                                                         "    float y 4 0x800\n"
                                                                         "    float z 4 0x800\n"
                                                                         "  Vector3f m_LocalScale 12 0x200800\n"
                                                                         "    float x 4 0x800\n"
                                                                         "    float y 4 0x800\n"
                                                                         "    float z 4 0x800\n"
                                                                         "  vector m_Children -1 0x10041\n"
                                                                         "    Array Array -1 0x10041 []\n"
                                                                         "      int size 4 0x10041\n"
                                                                         "      PPtr<Transform> data 12 0x10041\n"
                                                                         "        int m_FileID 4 0x10041\n"
                                                                         "        SInt64 m_PathID 8 0x10041\n"
                                                                         "  PPtr<Transform> m_Father 12 0x10001\n"
                                                                         "    int m_FileID 4 0x10001\n"
                                                                         "    SInt64 m_PathID 8 0x10001\n");

    // Copies and memory round trips leave the game object and the hierarchy out.
    EXPECT_EQ(Dump(BuildTree(t, kMemoryRoundTrip), "size meta array").find("m_Children"), std::string::npos);
    // The root, the quaternion with its four floats and two vectors with three floats each: 1 + 5
    // + 4 + 4 = 14.
    EXPECT_EQ(BuildTree(t, kMemoryRoundTrip).GetNodeCount(), 14u);
}

TEST_F(TransformTest, BinaryRoundTripResolvesTheHierarchy)
{
    Transform& father = Make();
    Transform& source = Make(&father);
    Transform& first = Make(&source);
    Transform& second = Make(&source);
    source.SetLocalTRS(kPosition, kRotation, kScale);

    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToBytes(source, bytes, kNoTransferOptions));
    StoredBytes expected;
    expected.Reference(source.GetGameObject().GetInstanceID())
        .Values(kRotation, kPosition, kScale)
        .Hierarchy({first.GetInstanceID(), second.GetInstanceID()}, father.GetInstanceID());
    // Comparing whole byte strings also fixes the field order and the order of the children: 12 +
    // 40 + 40 = 92 bytes here.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected.Bytes());

    struct Case
    {
        const char* what;
        bool swapped;
    };
    for (const Case& c : {Case{"native", false}, Case{"byte-swapped", true}})
    {
        SCOPED_TRACE(c.what);
        // Each reader gets a fresh target, so that values left by the first pass can't hide a
        // failure of the second.
        Transform& target = Make(nullptr, false);
        const dynamic_array<uint8_t> data = c.swapped ? expected.SwappedArray() : expected.Array();
        MemoryCacheReader reader(data);
        if (c.swapped)
        {
            SwappedBinaryReadTransfer read(kNoTransferOptions, kMemTransform);
            read.Init(reader, 0, data.size());
            target.TransferReadSwapped(read);
            EXPECT_FALSE(read.IsCorrupted());
        }
        else
        {
            BinaryReadTransfer read(kNoTransferOptions, kMemTransform);
            read.Init(reader, 0, data.size());
            target.TransferRead(read);
            EXPECT_FALSE(read.IsCorrupted());
        }
        EXPECT_EQ(target.GetLocalRotation(), kRotation);
        EXPECT_EQ(target.GetLocalPosition(), kPosition);
        EXPECT_EQ(target.GetLocalScale(), kScale);
        // The transform type is not among the stored fields, so it has to be worked out from the
        // scale that was read.
        EXPECT_EQ(target.GetLocalTransformType(), kNonUniformScaleTransform | kOddNegativeScaleTransform);
        // The stored IDs resolve to the live objects made above, in stored order.
        EXPECT_EQ(Children(target), (std::vector<Transform*>{&first, &second}));
        EXPECT_EQ(target.GetParent(), &father);
        EXPECT_EQ(target.GetGameObjectPtr(), source.GetGameObjectPtr());
    }

    // References to nothing, or to something that is not a transform, read as null.
    Transform& target = Make(nullptr, false);
    StoredBytes broken;
    // Four bad references around one good one: no game object, a child ID that names nothing, a
    // child ID that belongs to a game object, and a father that does not exist.
    broken.Reference(0).Values(kRotation, kPosition, kScale)
        .Hierarchy({123456, father.GetGameObject().GetInstanceID(), first.GetInstanceID()}, 777777);
    ASSERT_TRUE(ReadObjectFromBytes(target, broken.Array(), kNoTransferOptions));
    // Unresolved children keep their slots as null, so the list still has three entries after the
    // read. Taking them out is left to CheckConsistency.
    EXPECT_EQ(Children(target), (std::vector<Transform*>{nullptr, nullptr, &first}));
    EXPECT_EQ(target.GetParent(), nullptr);

    // A copy moves only the local values.
    ASSERT_TRUE(WriteObjectToBytes(source, bytes, kMemoryRoundTrip));
    // The same buffer is written a second time, so the comparison also shows that a write replaces
    // earlier contents instead of appending to them.
    StoredBytes valuesOnly;
    valuesOnly.Values(kRotation, kPosition, kScale);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), valuesOnly.Bytes());
    Transform& copy = Make(nullptr, false);
    ASSERT_TRUE(CopyObjectData(source, copy));
    EXPECT_EQ(copy.GetLocalPosition(), kPosition);
    EXPECT_EQ(copy.GetLocalTransformType(), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    // The source has a father and two children, and none of these links may appear in the copy.
    EXPECT_EQ(copy.GetParent(), nullptr);
    EXPECT_EQ(copy.GetChildrenCount(), 0);
}

TEST_F(TransformTest, ACountLargerThanTheDataIsRefused)
{
    Transform& target = Make(nullptr, false);
    StoredBytes bytes;
    // The data ends right after the count. At 12 bytes per child the count asks for about 3.2
    // billion bytes, so it has to be refused before a list of that size is filled.
    bytes.Reference(0).Values(kRotation, kPosition, kScale).Int(0x10000000);
    LoggedEntries log;
    EXPECT_FALSE(ReadObjectFromBytes(target, bytes.Array(), kNoTransferOptions));
    EXPECT_EQ(target.GetChildrenCount(), 0);
    // A failed read is not rolled back: the fields before the bad count keep the values that were
    // read.
    EXPECT_EQ(target.GetLocalPosition(), kPosition);
}

TEST_F(TransformTest, ConvertingReadFindsFieldsByNameAndKeepsAbsentOnes)
{
    Transform& father = Make();
    Transform& source = Make(&father);
    Transform& child = Make(&source);
    source.SetLocalTRS(kPosition, kRotation, kScale);
    dynamic_array<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToBytes(source, bytes, kNoTransferOptions));
    // This tree describes the bytes just written; the converting read uses it to find each field
    // by name. It must come from the same options as the write.
    const TypeTree full = BuildTree(source, kNoTransferOptions);
    MemoryCacheReader reader(bytes);

    Transform& target = Make(nullptr, false);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemTransform);
    read.Init(reader, 0, bytes.size(), full.Root());
    target.TransferSafeRead(read);
    EXPECT_EQ(target.GetLocalPosition(), kPosition);
    EXPECT_EQ(target.GetLocalRotation(), kRotation);
    EXPECT_EQ(target.GetLocalTransformType(), kNonUniformScaleTransform | kOddNegativeScaleTransform);
    EXPECT_EQ(Children(target), std::vector<Transform*>{&child});
    EXPECT_EQ(target.GetParent(), &father);

    // Stored without the hierarchy (and without the scale): what is absent stays as it was.
    Transform& otherFather = Make();
    Transform& kept = Make(&otherFather);
    Transform& keptChild = Make(&kept);
    // A uniform scale, different from the source's, so that a scale taken over by mistake would
    // show in both the value and the transform type.
    kept.SetLocalScale({3.0f, 3.0f, 3.0f});
    TypeTree partial = BuildTree(source, kMemoryRoundTrip);
    const TypeTreeIterator scale = partial.FindByPath(partial.Root(), "m_LocalScale");
    ASSERT_FALSE(scale.IsNull());
    // Renaming leaves the 12 bytes of the scale in the data, but under a name the transform does
    // not ask for, so the field counts as absent while the layout stays correct.
    partial.SetName(scale, "m_OldScale");
    dynamic_array<uint8_t> valueBytes;
    ASSERT_TRUE(WriteObjectToBytes(source, valueBytes, kMemoryRoundTrip));
    MemoryCacheReader valueReader(valueBytes);
    // The read itself runs with kNoTransferOptions although the data was written with
    // kMemoryRoundTrip. The transform therefore does ask for its game object, children and father,
    // and finds that they are absent.
    TypeTreeConvertingRead partialRead(kNoTransferOptions, kMemTransform);
    partialRead.Init(valueReader, 0, valueBytes.size(), partial.Root());
    kept.TransferSafeRead(partialRead);
    EXPECT_EQ(kept.GetLocalPosition(), kPosition);
    EXPECT_EQ(kept.GetLocalScale(), Vector3f(3.0f, 3.0f, 3.0f));
    // The type still matches the scale that was kept, not the non-uniform scale lying in the data.
    EXPECT_EQ(kept.GetLocalTransformType(), kUniformScaleTransform);
    EXPECT_EQ(kept.GetParent(), &otherFather);
    EXPECT_EQ(Children(kept), std::vector<Transform*>{&keptChild});
    EXPECT_NE(kept.GetGameObjectPtr(), nullptr);
}

TEST_F(TransformTest, RemappingVisitsChildrenThenFather)
{
    Transform& father = Make();
    Transform& source = Make(&father);
    Transform& first = Make(&source);
    Transform& second = Make(&source);
    Transform& replacement = Make();

    const InstanceID from = second.GetInstanceID();
    const InstanceID to = replacement.GetInstanceID();
    // Records each visited ID with its flags and hands every ID back unchanged except that of the
    // second child.
    RecordingIDFunctor functor([&](InstanceID id) { return id == from ? to : id; });

    InstanceIdRemapTransfer remap(functor, true);
    source.TransferRemapPPtr(remap);
    // The game object comes before the children and the father. The flags are the meta values that
    // the type tree shows for the same fields.
    const std::vector<std::pair<InstanceID, uint32_t>> expected = {
        {source.GetGameObject().GetInstanceID(), 0x10041u},
        {first.GetInstanceID(), 0x10041u},
        {second.GetInstanceID(), 0x10041u},
        {father.GetInstanceID(), 0x10001u},
    };
    EXPECT_EQ(functor.visits, expected);
    // The new child takes over the slot of the old one, so the order of the list is kept.
    EXPECT_EQ(Children(source), (std::vector<Transform*>{&first, &replacement}));
    EXPECT_EQ(source.GetParent(), &father);

    functor.visits.clear();
    // With these options the transform transfers no references at all, so the functor has nothing
    // to visit.
    InstanceIdRemapTransfer copy(functor, true, kMemoryRoundTrip);
    source.TransferRemapPPtr(copy);
    EXPECT_TRUE(functor.visits.empty());
}

// --- Repair after loading ---

TEST_F(TransformTest, CheckConsistencyRepairsValuesAndChildLinks)
{
    Transform& parent = Make();
    Transform& other = Make();
    Transform& loaded = Make(&parent);
    Transform& stranger = Make(&other);
    Transform& orphan = Make();
    Transform& kept = Make(&parent);
    Transform& lost = Make();
    // Sets only the child's side of the link; the parent's list does not gain an entry.
    lost.SetParentInternal(&parent);

    // The parent's own list, edited in place. This allows null, foreign and repeated entries
    // without touching the children's parent links.
    Transform::TransformList& children = parent.GetChildrenInternal();
    children.clear();
    // Eight entries: a null, a child of another parent, a root, and two real children listed three
    // times and twice. The cast on the first entry gives the braced list a single element type.
    for (Transform* t : {(Transform*)nullptr, &stranger, &loaded, &loaded, &orphan, &kept, &loaded, &kept})
        children.push_back(t);

    LoggedEntries log;
    // Run before the parent's check, so that the parent's list already holds this child, as its
    // ninth entry, when it is cleaned up.
    lost.CheckConsistency();
    EXPECT_EQ(children.size(), 9u) << "a child its parent does not list is appended";
    EXPECT_TRUE(log.Take().empty());

    parent.CheckConsistency();
    // One entry per bad child, in list order; the two surplus links of the first real child are
    // reported once. The null entry has no ID of its own and is logged against the parent.
    EXPECT_EQ(log.Take(), (Entries{{kChildNotLoaded, parent.GetInstanceID()},
                                   {kChildHasAnotherParent, stranger.GetInstanceID()},
                                   {kChildLinkedTwice, loaded.GetInstanceID()},
                                   {kChildHasAnotherParent, orphan.GetInstanceID()},
                                   {kChildLinkedTwice, kept.GetInstanceID()}}));
    // The surviving children keep their order, each with one link.
    EXPECT_EQ(Children(parent), (std::vector<Transform*>{&loaded, &kept, &lost}));
    parent.CheckConsistency();
    EXPECT_TRUE(log.Take().empty());

    // Non-finite components become 0; the rotation is normalised, or the identity when nothing
    // is left of it.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Quaternionf rotation;
        Vector3f position;
        Vector3f scale;
        Quaternionf expectedRotation;
        Vector3f expectedPosition;
        Vector3f expectedScale;
    };
    // In the first case clearing the bad components leaves 0, 0, 0, 0, which has no direction and
    // becomes the identity. In the second, 0, 2, 0, 0 remains and is divided by its length of 2.
    // In the third, a length of 0.000001 is too small to normalise and gives the identity as well.
    const Case cases[] = {
        {{nan, 0.0f, 0.0f, inf}, {inf, 1.0f, -inf}, {nan, 2.0f, 2.0f},
         {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 2.0f, 2.0f}},
        {{0.0f, 2.0f, nan, 0.0f}, {1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f},
         {0.0f, 1.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f}, {1.0f, 1.0f, 1.0f}},
        {{0.0f, 0.000001f, 0.0f, 0.0f}, {-0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f},
         {0.0f, 0.0f, 0.0f, 1.0f}, {-0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
    };
    Transform& values = Make();
    for (const Case& c : cases)
    {
        StoredBytes bytes;
        // The values come in through a read because the rotation setter normalises its input,
        // which would repair it before CheckConsistency saw it. Without children or a father, no
        // link repair can add log entries.
        bytes.Reference(values.GetGameObject().GetInstanceID()).Values(c.rotation, c.position, c.scale).Hierarchy({}, 0);
        ASSERT_TRUE(ReadObjectFromBytes(values, bytes.Array(), kNoTransferOptions));
        values.CheckConsistency();
        EXPECT_EQ(values.GetLocalRotation(), c.expectedRotation);
        EXPECT_EQ(values.GetLocalPosition(), c.expectedPosition);
        EXPECT_EQ(values.GetLocalScale(), c.expectedScale);
    }
    // Repairing values is silent, unlike repairing links.
    EXPECT_TRUE(log.Take().empty());
}

TEST_F(TransformTest, CheckConsistencyCutsParentCycles)
{
    struct Case
    {
        const char* what;
        // The father of each node by index; -1 for none.
        std::vector<int> fathers;
        // The node checked first, and the node whose parent link is cut.
        int checkedFirst;
        int cut;
    };
    // Following the indices shows the cut. In {1, 2, 3, 1} the walk from 0 goes 1, 2, 3 and back
    // to 1, so 1 is the entry and loses its parent. In the last case the check starts at 3, which
    // already lies on the cycle 2, 3, 4, 5, 6, so 3 itself is cut; node 0 is a root outside it.
    const Case cases[] = {
        {"own parent", {0}, 0, 0},
        {"two-node cycle", {1, 0}, 0, 0},
        {"three-node cycle checked in the middle", {2, 0, 1}, 1, 1},
        // A chain into a cycle is cut where it enters the cycle, whichever node is checked.
        {"chain into a cycle", {1, 2, 3, 1}, 0, 1},
        {"chain into a cycle from a deeper node", {-1, 2, 3, 4, 5, 6, 2}, 3, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Transform*> nodes;
        for (size_t i = 0; i < c.fathers.size(); ++i)
            nodes.push_back(&Make(nullptr, false));
        for (size_t i = 0; i < c.fathers.size(); ++i)
        {
            // An index of -1 leaves the node a root. All nodes exist before the first link, since
            // a father may have a higher index than its child.
            if (c.fathers[i] >= 0)
                Link(*nodes[i], *nodes[size_t(c.fathers[i])]);
        }

        LoggedEntries log;
        // The node checked first decides where the cycle is cut; the loop after it checks every
        // node, that one included, and must find nothing more to repair.
        nodes[size_t(c.checkedFirst)]->CheckConsistency();
        for (Transform* t : nodes)
            t->CheckConsistency();
        // A single entry also shows that the cut node left its old father's list. Otherwise the
        // father's own check would have logged a child with another parent.
        EXPECT_EQ(log.Take(), (Entries{{kParentCycle, nodes[size_t(c.cut)]->GetInstanceID()}}));
        EXPECT_EQ(nodes[size_t(c.cut)]->GetParent(), nullptr);
        // Every walk towards the root ends, and every list matches the parent links.
        for (Transform* t : nodes)
        {
            // Without a cycle, the longest possible chain through n nodes has a depth of n - 1.
            EXPECT_LT(t->GetDepth(), int(nodes.size()));
            if (Transform* parent = t->GetParent())
            {
                EXPECT_EQ(std::count(parent->GetChildrenInternal().begin(), parent->GetChildrenInternal().end(), t),
                          1);
            }
        }
    }
}

TEST_F(TransformTest, ALoadedParentCycleIsRepairedBeforeSetUp)
{
    Transform& a = Make();
    Transform& b = Make();
    const Vector3f step(1.0f, 0.0f, 0.0f);
    // Each transform names the other as both its child and its father. Both were made before the
    // first read, so each stored ID can resolve.
    for (auto [t, other] : {std::pair{&a, &b}, std::pair{&b, &a}})
    {
        StoredBytes bytes;
        bytes.Reference(t->GetGameObject().GetInstanceID())
            .Values(Quaternionf::identity(), step, Vector3f::one())
            .Hierarchy({other->GetInstanceID()}, other->GetInstanceID());
        ASSERT_TRUE(ReadObjectFromBytes(*t, bytes.Array(), kNoTransferOptions));
    }
    // Confirms that reading alone leaves the cycle in place, so that the repair seen below is the
    // work of the queue.
    ASSERT_EQ(a.GetParent(), &b);
    ASSERT_EQ(b.GetParent(), &a);

    // The load's set-up: every transform is checked before any is set up, which sends changes
    // down the children and would otherwise never end.
    LoggedEntries log;
    InitializeAfterLoadQueue queue(kMemTempAlloc);
    queue.Add(a);
    queue.Add(b);
    queue.InitializeInExecutionOrder(0, true);
    const Entries entries = log.Take();
    // Checking the second transform must find the cycle already gone, or there would be two
    // entries.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, kParentCycle);
    // Checked in the order queued: the first transform is cut loose and keeps the other below it.
    EXPECT_EQ(entries[0].instanceID, a.GetInstanceID());
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(Children(a), std::vector<Transform*>{&b});
    // The cut works on both sides: the first transform loses its parent, and the second no longer
    // lists it as a child.
    EXPECT_EQ(b.GetChildrenCount(), 0);
    // The local step of 1 along x is applied once for each of the two levels, which gives 2.
    EXPECT_EQ(b.GetPosition(), Vector3f(2.0f, 0.0f, 0.0f));
    Matrix4x4f world;
    // The cached matrix has to agree with the position computed above, so set-up must leave no
    // matrix behind that predates the repair.
    b.GetCachedWorldMatrix(world);
    EXPECT_EQ(world.GetPosition(), Vector3f(2.0f, 0.0f, 0.0f));
}
