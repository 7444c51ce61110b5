/*
 * Checks a projector's render queue, consistency limits, projection matrices and serialized form
 * through its public calls. Each test sets values on a projector from the fixture, runs one
 * operation and compares the results with figures worked out by hand. The serialization tests
 * write a source projector to bytes and read them into a second one, once through a type tree with
 * older field names and once with the byte order reversed. Objects made along the way go on the
 * fixture's list, which is emptied of live objects after each test.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/TypeTrees/TypeTree.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/Serialize/ObjectTransferTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
class ProjectorTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Runs in the order of creation, so in the queue test the material goes before the
        // projector that refers to it.
        for (Object* object : m_Objects)
            DestroyObjectHighLevel(object);
    }
    // For tests that need a transform or the camera manager. The game object goes on the destroy
    // list, not the component found on it.
    Projector& MakeProjector()
    {
        GameObject& object = CreateGameObject("Projector", "Transform", "Projector", nullptr);
        m_Objects.push_back(&object);
        return *static_cast<Projector*>(object.QueryComponentByClassId(Projector::kClassID));
    }
    // A bare projector with no game object set up around it, enough for field checks and
    // serialization. Tests that use GetGameObject take MakeProjector instead.
    Projector& Produce()
    {
        Object* object = ProduceObject(Projector::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Objects.push_back(object);
        return *static_cast<Projector*>(object);
    }
    std::vector<Object*> m_Objects;
};

// Multiplies the matrix by the column vector (p, 1), with Get taking row then column. The result
// is not divided by w: callers with a perspective matrix pass a pointer for w and divide
// themselves.
Vector3f Project(const Matrix4x4f& m, const Vector3f& p, float* w = nullptr)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float ww = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (w != nullptr)
        *w = ww;
    return Vector3f(x, y, z);
}
} // namespace

TEST_F(ProjectorTest, QueueComesFromTheMaterialWith2000Moved)
{
    Mirel::Material* material = Mirel::Material::Create();
    m_Objects.push_back(material);
    EXPECT_EQ(Projector::GetRenderQueueFor(nullptr), 2501);
    material->SetRenderQueue(2000);
    EXPECT_EQ(Projector::GetRenderQueueFor(material), 2501);
    material->SetRenderQueue(3000);
    EXPECT_EQ(Projector::GetRenderQueueFor(material), 3000);

    // Enabled, the projector is a renderable of the camera manager at that queue, once.
    Projector& projector = MakeProjector();
    projector.SetMaterialInstanceID(material->GetInstanceID());
    // Switching off and on makes the enabling happen after the material is set, whatever state the
    // component was created in.
    projector.SetEnabled(false);
    projector.SetEnabled(true);
    // A second registration on top of the one from enabling; the count of 1 below shows that it
    // adds no duplicate entry.
    projector.RegisterWithManager();
    size_t entries = 0;
    for (const auto& entry : GetCameraManager().GetRenderables())
    {
        // The list holds base pointers, and the base part of an object may lie at another address
        // than the object, hence the conversion before comparing.
        if (entry.second == static_cast<Renderable*>(&projector))
        {
            ++entries;
            EXPECT_EQ(entry.first, 3000);
        }
    }
    EXPECT_EQ(entries, 1u);
    projector.SetEnabled(false);
    for (const auto& entry : GetCameraManager().GetRenderables())
        EXPECT_NE(entry.second, static_cast<Renderable*>(&projector));
}

TEST_F(ProjectorTest, ConsistencyKeepsTheFrustumOpen)
{
    struct Case
    {
        bool orthographic;
        float nearPlane, farPlane, size;
        float expectedNear, expectedFar, expectedSize;
    };
    // Near is settled first, then far is kept at least 0.01 away on the side it already lies.
    // Planes 0 and 0 in perspective become 0.01 and 0.02; 5 and 5.005 have a gap of 0.005, so far
    // becomes 5.01; 5 and 4.995 have a gap of -0.005, so far becomes 4.99. A size nearer zero than
    // 1e-8 moves out to 1e-8 with its sign, and both zeros count as positive.
    const Case cases[] = {
        {false, 0.0f, 0.0f, 10.0f, 0.01f, 0.02f, 10.0f}, {true, 5.0f, 5.005f, 10.0f, 5.0f, 5.01f, 10.0f},
        {true, 5.0f, 4.995f, 0.0f, 5.0f, 4.99f, 1e-8f},  {false, 1.0f, 11.0f, -0.0f, 1.0f, 11.0f, 1e-8f},
        {false, 1.0f, 11.0f, -1e-9f, 1.0f, 11.0f, -1e-8f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.orthographic << " " << c.nearPlane << " " << c.farPlane);
        Projector& projector = Produce();
        projector.SetOrthographic(c.orthographic);
        projector.SetNearClipPlane(c.nearPlane);
        projector.SetFarClipPlane(c.farPlane);
        projector.SetOrthographicSize(c.size);
        // The same rule as for the size, in every case: too close to zero, so it becomes -1e-8 and
        // stays negative.
        projector.SetFieldOfView(-1e-12f);
        projector.CheckConsistency();
        EXPECT_FLOAT_EQ(projector.GetNearClipPlane(), c.expectedNear);
        EXPECT_FLOAT_EQ(projector.GetFarClipPlane(), c.expectedFar);
        EXPECT_EQ(projector.GetOrthographicSize(), c.expectedSize);
        EXPECT_EQ(projector.GetFieldOfView(), -1e-8f);
    }
}

TEST_F(ProjectorTest, MatricesMapTheAxisToTheTextureCentreAndTheRange)
{
    Projector& projector = MakeProjector();
    projector.SetNearClipPlane(1.0f);
    projector.SetFarClipPlane(11.0f);
    // Moved, turned and scaled: the scale changes nothing.
    Transform& transform = projector.GetGameObject().GetTransform();
    // The test point at z = 10 is thus 6 units ahead. Had the scale of 5 been applied, the local
    // depth would be 6 / 5 = 1.2 and the checks below would fail.
    transform.SetPosition(Vector3f(2.0f, 3.0f, 4.0f));
    transform.SetLocalScale(Vector3f(5.0f, 5.0f, 5.0f));
    const ProjectorRenderData data = projector.CalculateRenderData(nullptr);
    const Vector3f onAxis(2.0f, 3.0f, 10.0f);
    // Distance is measured from the projector itself, not from the near plane, and divided by far:
    // 6 / 11.
    EXPECT_NEAR(Project(data.distanceMatrix, onAxis).x, 6.0f / 11.0f, 1e-5f);
    // The clip range runs from near to far: (6 - 1) / (11 - 1) = 0.5.
    EXPECT_NEAR(Project(data.clipMatrix, onAxis).x, 0.5f, 1e-5f);
    // Overwritten by each call that receives its address, so every division must follow its own
    // Project call.
    float w = 0.0f;
    const Vector3f texture = Project(data.projectorMatrix, onAxis, &w);
    EXPECT_NEAR(texture.x / w, 0.5f, 1e-5f);
    EXPECT_NEAR(texture.y / w, 0.5f, 1e-5f);
    // The edge of a 60 degree frustum at 6 units maps to 1.
    const Vector3f edge = Project(data.projectorMatrix, Vector3f(2.0f, 3.0f + 6.0f * std::tan(0.5236f), 10.0f), &w);
    EXPECT_NEAR(edge.y / w, 1.0f, 1e-3f);
    EXPECT_EQ(data.passCount, 0);
}

TEST_F(ProjectorTest, StoredFormAndTheOldOrthographicNames)
{
    Projector& source = Produce();
    source.SetOrthographic(true);
    source.SetOrthographicSize(3.0f);
    source.SetIgnoreLayers(0x24u);
    const TypeTree tree = ObjectTransferTesting::BuildTree(source, sizeof(Projector));
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
    };
    const Field fields[] = {{"m_NearClipPlane", "float", 0x800}, {"m_AspectRatio", "float", 0},
                            {"m_Orthographic", "bool", 0},       {"m_Material", "PPtr<Material>", 0x800},
                            {"m_IgnoreLayers", "BitField", 0},   {"m_Bits", "unsigned int", 0x400001}};
    for (const Field& f : fields)
    {
        const int node = ObjectTransferTesting::FindNode(tree, f.name);
        // Must stop the test here: a negative index cast to size_t below would become a huge one.
        ASSERT_GE(node, 0) << f.name;
        EXPECT_STREQ(TypeTreeIterator(&tree, size_t(node)).GetType(), f.type) << f.name;
        // Compares just the three bits in the mask; other flags on the node may differ unnoticed.
        EXPECT_EQ(TypeTreeIterator(&tree, size_t(node)).GetNode().m_MetaFlag & 0x400801u, f.flags) << f.name;
    }
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);

    // A file of the older layout names the two fields "m_IsOrthoGraphic" and "m_OrthoGraphicSize".
    TypeTree old(tree);
    // The renaming is done on a copy and changes names alone, so bytes written in the current
    // layout still fit the old tree.
    old.SetName(TypeTreeIterator(&old, size_t(ObjectTransferTesting::FindNode(old, "m_Orthographic"))),
                "m_IsOrthoGraphic");
    old.SetName(TypeTreeIterator(&old, size_t(ObjectTransferTesting::FindNode(old, "m_OrthographicSize"))),
                "m_OrthoGraphicSize");
    const dynamic_array<uint8_t> data = ObjectTransferTesting::Write(source);
    MemoryCacheReader reader(data);
    TypeTreeConvertingRead read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, data.size(), old.Root());
    Projector& target = Produce();
    // The source's values can reach the target's orthographic fields just by way of the old names,
    // as the tree no longer holds the new ones.
    target.TransferSafeRead(read);
    EXPECT_FALSE(read.IsCorrupted());
    EXPECT_TRUE(target.GetOrthographic());
    EXPECT_EQ(target.GetOrthographicSize(), 3.0f);
    EXPECT_EQ(target.GetIgnoreLayers(), 0x24u);
}

// The binary form byte by byte: after the behaviour's 16 bytes, the projector's own 40, with the
// orthographic byte padded by three zero bytes and the material as its id and eight zero bytes;
// the same bytes in the other byte order read back the same projector.
TEST_F(ProjectorTest, BinaryFormIsFortyBytesAfterTheBehaviourInEitherByteOrder)
{
    Projector& source = Produce();
    source.SetNearClipPlane(0.5f);
    source.SetFarClipPlane(80.0f);
    source.SetFieldOfView(45.0f);
    source.SetAspectRatio(1.5f);
    source.SetOrthographic(true);
    source.SetOrthographicSize(3.0f);
    // Four different bytes, so a wrong byte order cannot pass; the layer mask below has its top
    // bit set to show that all 32 bits survive.
    source.SetMaterialInstanceID(0x01020304);
    source.SetIgnoreLayers(0x80000024u);
    const dynamic_array<uint8_t> data = ObjectTransferTesting::Write(source);
    // Stops the test on a wrong size, because the checks below read at fixed offsets.
    ASSERT_EQ(data.size(), 16u + 40u);
    const uint8_t* own = data.data() + 16;
    // Copies the bytes out, since a pointer cast would break aliasing rules; the value is read in
    // native order.
    auto u32At = [own](size_t at) {
        uint32_t value;
        std::memcpy(&value, own + at, 4);
        return value;
    };
    auto floatAt = [own](size_t at) {
        float value;
        std::memcpy(&value, own + at, 4);
        return value;
    };
    EXPECT_EQ(floatAt(0), 0.5f);
    EXPECT_EQ(floatAt(4), 80.0f);
    EXPECT_EQ(floatAt(8), 45.0f);
    EXPECT_EQ(floatAt(12), 1.5f);
    EXPECT_EQ(own[16], 1);
    EXPECT_EQ(own[17] | own[18] | own[19], 0);
    EXPECT_EQ(floatAt(20), 3.0f);
    EXPECT_EQ(u32At(24), 0x01020304u);
    EXPECT_EQ(u32At(28) | u32At(32), 0u);
    EXPECT_EQ(u32At(36), 0x80000024u);

    // Every 4-byte value and the 8-byte path ids reversed; the bytes stay as they are.
    dynamic_array<uint8_t> swapped(data);
    // Offset and size pairs counted from the start of the data, so the projector's fields stand 16
    // further on than above: its size at 20 is {36, 4}. Bytes 12 to 15 and 32 to 35 are left out
    // because they hold single bytes and padding. An 8-byte id is reversed as a whole; as two
    // fours its halves would end up exchanged.
    const std::pair<size_t, size_t> fields[] = {{0, 4},  {4, 8},  {16, 4}, {20, 4}, {24, 4}, {28, 4},
                                                {36, 4}, {40, 4}, {44, 8}, {52, 4}};
    for (const auto& [at, size] : fields)
        std::reverse(swapped.data() + at, swapped.data() + at + size);
    MemoryCacheReader reader(swapped);
    StreamedBinaryRead<true> read(kNoTransferOptions, kMemDefault);
    read.Init(reader, 0, swapped.size());
    Projector& target = Produce();
    static_cast<Object&>(target).TransferReadSwapped(read);
    EXPECT_FALSE(read.IsCorrupted());
    // The read must end exactly at the last byte, which catches a field or padding skipped or read
    // twice.
    EXPECT_EQ(read.GetCachedReader().End(), swapped.size());
    EXPECT_EQ(target.GetNearClipPlane(), 0.5f);
    EXPECT_EQ(target.GetFarClipPlane(), 80.0f);
    EXPECT_EQ(target.GetFieldOfView(), 45.0f);
    EXPECT_EQ(target.GetAspectRatio(), 1.5f);
    EXPECT_TRUE(target.GetOrthographic());
    EXPECT_EQ(target.GetOrthographicSize(), 3.0f);
    EXPECT_EQ(target.GetMaterialInstanceID(), 0x01020304);
    EXPECT_EQ(target.GetIgnoreLayers(), 0x80000024u);
    // And written again, the native bytes.
    const dynamic_array<uint8_t> rewritten = ObjectTransferTesting::Write(target);
    // Guards the comparison below, which would otherwise run past a shorter buffer. That
    // comparison also covers the behaviour's first 16 bytes, which no getter checks.
    ASSERT_EQ(rewritten.size(), data.size());
    EXPECT_EQ(std::memcmp(rewritten.data(), data.data(), data.size()), 0);
}
