/*
 * Checks how animation bindings are made from names, resolved against a small transform hierarchy,
 * and then read and written. GenerateGenericBinding turns a path and an attribute into ids,
 * FindTransformForPath leads from the path id to a transform, and binding against that transform
 * fills a BoundProperty and returns its value type, or -1 if nothing was bound. The float getters
 * and writers then work on the bound property alone.
 */
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"
#include "Tests/TestSupport/LogCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

namespace
{
// The engine's classes; each test makes its own message handler.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

// An independent reference value, computed by zlib from a start value of 0 over the characters
// without the terminating zero.
uint32_t ZlibCrc(const char* text)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

// Builds a root with the children Body and Wheel, and a second Wheel under Body. The shared name
// makes a lookup by name alone fail where one by full path succeeds.
class BindingTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        GameObjectTest::SetUp();
        m_Root = &MakeNode("Root", nullptr);
        m_Body = &MakeNode("Body", m_Root);
        m_Wheel = &MakeNode("Wheel", m_Body);
        m_Other = &MakeNode("Wheel", m_Root);
        // The flag test expects to read 1 from this object before it writes.
        m_Wheel->SetActive(true);
    }
    GameObject* m_Root = nullptr;
    GameObject* m_Body = nullptr;
    GameObject* m_Wheel = nullptr;
    GameObject* m_Other = nullptr;
};
} // namespace

TEST(GenericAnimationBinding, Crc32IsZlibsValue)
{
    for (const char* text : {"", "m_IsActive", "Body/Wheel", "m_Color.r"})
        EXPECT_EQ(Crc32(text), ZlibCrc(text)) << text;
    EXPECT_EQ(Crc32(""), 0u);
}

TEST_F(BindingTest, PathsFindTheirTransformDepthFirst)
{
    Transform& root = m_Root->GetTransform();
    // Path id 0 stands for the root itself.
    EXPECT_EQ(FindTransformForPath(root, 0), &root);
    EXPECT_EQ(FindTransformForPath(root, Crc32("Body")), &m_Body->GetTransform());
    EXPECT_EQ(FindTransformForPath(root, Crc32("Body/Wheel")), &m_Wheel->GetTransform());
    // Siblings named alike: the path "Wheel" is the root's own child, not the grandchild.
    EXPECT_EQ(FindTransformForPath(root, Crc32("Wheel")), &m_Other->GetTransform());
    // Paths start below the root, so one that begins with the root's own name finds nothing.
    EXPECT_EQ(FindTransformForPath(root, Crc32("Root/Body")), nullptr);
}

TEST_F(BindingTest, TheActiveIdBindsTheGameObjectsFlagBelowTheRootOnly)
{
    GenericBindingRegistry registry;
    GenericBinding binding;
    registry.GenerateGenericBinding("Body/Wheel", 1, 0, "m_IsActive", false, binding);
    EXPECT_EQ(binding.path, Crc32("Body/Wheel"));
    EXPECT_EQ(binding.attribute, registry.GetActiveID());
    EXPECT_EQ(binding.customType, 0);

    Transform* wheel = FindTransformForPath(m_Root->GetTransform(), binding.path);
    ASSERT_NE(wheel, nullptr);
    BoundProperty bound;
    EXPECT_EQ(registry.BindGenericBinding(binding, *wheel, bound), kBindingValueTypeBoolean);
    EXPECT_EQ(bound.bindType, kBindTypeGameObjectActive);
    EXPECT_EQ(bound.targetObject, m_Wheel);
    EXPECT_EQ(GetBoundFloat(bound), 1.0f);
    // 0.0005 is close enough to zero to switch the object off. The call returns false even though
    // the flag changes, whereas a float field returns true when its value changes, so don't read
    // this result as "nothing was written".
    EXPECT_FALSE(SetBoundFloat(bound, 0.0005f));
    EXPECT_FALSE(m_Wheel->IsSelfActive());
    EXPECT_EQ(GetBoundFloat(bound), 0.0f);

    // The animated root's own flag is never bound.
    GenericBinding rootBinding;
    registry.GenerateGenericBinding("", 1, 0, "m_IsActive", false, rootBinding);
    BoundProperty unbound;
    EXPECT_EQ(registry.BindGenericBinding(rootBinding, m_Root->GetTransform(), unbound), -1);
    EXPECT_EQ(unbound.bindType, kBindTypeNone);
}

TEST_F(BindingTest, AnAttributeNamingNoFieldBindsNothingAndWritesSilently)
{
    // The component is there, so the failed binding below can be put down to the attribute name.
    RecordingComponent& component = AddRecording(*m_Wheel, kMeshFilterId);
    GenericBindingRegistry registry;
    GenericBinding binding;
    registry.GenerateGenericBinding("Body/Wheel", kMeshFilterId, 0, "m_NoSuchField", false, binding);
    BoundProperty bound;
    EXPECT_EQ(registry.BindGenericBinding(binding, m_Wheel->GetTransform(), bound), -1);
    EXPECT_EQ(bound.bindType, kBindTypeNone);
    EXPECT_EQ(bound.targetObject, nullptr);
    // Drops the calls recorded during set-up and binding, leaving just what the writes cause.
    ComponentCalls().clear();
    LogCapture log;
    const float values[] = {3.0f};
    for (int frame = 0; frame < 3; ++frame)
        WriteBoundFloats(&bound, values, 1);
    EXPECT_TRUE(log.Prints().empty());
    EXPECT_TRUE(ComponentCalls().empty());
    (void)component;
}

// Each run of consecutive changed values sharing one target calls its after-load hook once.
TEST_F(BindingTest, WritersCallTheHookOncePerRunOfChangedValues)
{
    RecordingComponent& a = AddRecording(*m_Wheel, kMeshFilterId);
    RecordingComponent& b = AddRecording(*m_Body, kMeshFilterId);
    float fields[3] = {0.0f, 0.0f, 0.0f};
    uint8_t flag = 0;
    BoundProperty bound[4];
    // The targets run a, a, b, a. The flag belongs to a as well, but b stands between it and the
    // floats, so it forms a run of its own.
    bound[0] = {&fields[0], kBindTypeFloat, nullptr, &a, 0};
    bound[1] = {&fields[1], kBindTypeFloat, nullptr, &a, 0};
    bound[2] = {&fields[2], kBindTypeFloat, nullptr, &b, 0};
    bound[3] = {&flag, kBindTypeBool, nullptr, &a, 0};
    struct Case
    {
        const char* what;
        float values[4];
        std::vector<InstanceID> awakened;
    };
    // The cases build on each other's values, so their order matters. The first changes all four
    // and wakes a, b, a. In the second 0.5 still means true, so nothing changes. The third changes
    // two neighbouring floats of a for one call, and in the fourth 0.0009 counts as false and
    // flips the flag.
    const Case cases[] = {
        {"every value new", {1.0f, 2.0f, 3.0f, 1.0f}, {a.GetInstanceID(), b.GetInstanceID(), a.GetInstanceID()}},
        {"the same values again", {1.0f, 2.0f, 3.0f, 0.5f}, {}},
        {"two curves of one target", {4.0f, 5.0f, 3.0f, 1.0f}, {a.GetInstanceID()}},
        {"a bool within the dead band", {4.0f, 5.0f, 3.0f, 0.0009f}, {a.GetInstanceID()}},
    };
    for (const Case& c : cases)
    {
        ComponentCalls().clear();
        WriteBoundFloats(bound, c.values, 4);
        std::vector<InstanceID> awakened;
        for (const ComponentCall& call : ComponentCalls())
        {
            EXPECT_EQ(call.what, "Awake");
            EXPECT_EQ(call.value, 16);
            awakened.push_back(call.component);
        }
        EXPECT_EQ(awakened, c.awakened) << c.what;
    }
    EXPECT_EQ(fields[0], 4.0f);
    EXPECT_EQ(flag, 0);
}

// A component's float fields bind by the dotted path of their stored names, at the place the
// component's own layout gives; a path that names a structure, not a float, binds nothing.
TEST_F(BindingTest, ComponentFloatFieldsBindThroughTheirStoredLayout)
{
    GenericBindingRegistry registry;
    Transform& wheel = m_Wheel->GetTransform();
    struct Case
    {
        const char* attribute;
        int32_t valueType;
    };
    // Field names must match exactly: a lower-case "l" or an unknown last part binds nothing, just
    // like the name of the whole vector.
    const Case cases[] = {
        {"m_LocalPosition.y", kBindingValueTypeFloat},
        {"m_LocalScale.z", kBindingValueTypeFloat},
        {"m_LocalPosition", -1},
        {"m_LocalPosition.q", -1},
        {"m_localPosition.y", -1},
    };
    for (const Case& c : cases)
    {
        GenericBinding binding;
        registry.GenerateGenericBinding("Body/Wheel", Transform::kClassID, 0, c.attribute, false, binding);
        BoundProperty bound;
        EXPECT_EQ(registry.BindGenericBinding(binding, wheel, bound), c.valueType) << c.attribute;
        EXPECT_EQ(bound.targetObject, c.valueType == -1 ? nullptr : &wheel) << c.attribute;
    }
    GenericBinding binding;
    registry.GenerateGenericBinding("Body/Wheel", Transform::kClassID, 0, "m_LocalPosition.y", false, binding);
    BoundProperty bound;
    ASSERT_EQ(registry.BindGenericBinding(binding, wheel, bound), kBindingValueTypeFloat);
    EXPECT_TRUE(SetBoundFloat(bound, 2.5f));
    EXPECT_EQ(wheel.GetLocalPosition().y, 2.5f);
    EXPECT_EQ(GetBoundFloat(bound), 2.5f);
    // Writing the value already held reports no change.
    EXPECT_FALSE(SetBoundFloat(bound, 2.5f));
    // An object-reference binding of a plain field serves nothing.
    GenericBinding reference = binding;
    // Everything else is copied from the binding that has just worked, so the refusal is due to
    // this flag.
    reference.isPPtrCurve = 1;
    BoundProperty unbound;
    EXPECT_EQ(registry.BindObjectReferenceBinding(reference, wheel, unbound), -1);
}

// The animator's own curves name humanoid channels: the channel's slot becomes the attribute, and
// binding leaves the bound property to the animator.
TEST_F(BindingTest, AnimatorCurvesNamingAHumanChannelBecomeMuscleCurves)
{
    constexpr int32_t kAnimatorId = 95;
    GenericBindingRegistry registry;
    GenericBinding binding;
    registry.GenerateGenericBinding("", kAnimatorId, 0, "Left Eye In-Out", false, binding);
    EXPECT_EQ(binding.customType, kCustomTypeAnimatorMuscle);
    // The attribute holds the channel's slot number here instead of a hash of its name.
    EXPECT_EQ(binding.attribute, 55u);
    BoundProperty bound;
    // An arbitrary marker: binding must report a float and still leave this value untouched.
    bound.bindType = 77;
    EXPECT_EQ(registry.BindGenericBinding(binding, m_Root->GetTransform(), bound), kBindingValueTypeFloat);
    EXPECT_EQ(bound.bindType, 77);

    // Not a channel, or a reference curve: an ordinary binding of the attribute's CRC-32.
    registry.GenerateGenericBinding("", kAnimatorId, 0, "MotionT.X", false, binding);
    // The upper-case "X" is enough to miss the channel name, so the attribute falls back to the
    // hash.
    EXPECT_EQ(binding.customType, 0);
    EXPECT_EQ(binding.attribute, Crc32("MotionT.X"));
    // Here the reference flag is what keeps the binding an ordinary one.
    registry.GenerateGenericBinding("", kAnimatorId, 0, "MotionT.x", true, binding);
    EXPECT_EQ(binding.customType, 0);
    EXPECT_EQ(binding.attribute, Crc32("MotionT.x"));
}
