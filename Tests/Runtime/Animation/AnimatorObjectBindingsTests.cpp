/*
 * Checks how animation curves are tied to a game object hierarchy and how sampled values are
 * written back to it. A typical test builds clips, merges them into a clip set, binds the set to a
 * root by path hash, fills a value array laid out like the bindings, and writes it to the
 * transforms. Entries that found no target keep their place, so value indices stay in step with
 * the set. Other tests cover the avatar side: the map from skeleton nodes to values, default
 * values, and the form in which only children of the root have transforms. Bindings, sets and
 * value arrays are held by owning wrappers, while avatars and skeletons borrow locals of the test.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimatorObjectBindings.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/MuscleClip.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/Memory.h"
#include "Runtime/Veltrin/Skeleton.h"
#include "Runtime/Veltrin/ValueArray.h"
#include "Tests/Runtime/Animation/ClipSetTestSupport.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

// "Root" with "A" below it and "B" below "A".
struct Hierarchy
{
    GameObject* root;
    GameObject* a;
    GameObject* b;
};

class AnimatorObjectBindings : public GameObjectTest
{
protected:
    // The names matter, because curves find their targets by hashed path: A is reached as "A" and
    // B as "A/B", while the root's own name is in neither.
    Hierarchy MakeHierarchy()
    {
        Hierarchy h;
        h.root = &MakeNode("Root", nullptr);
        h.a = &MakeNode("A", h.root);
        h.b = &MakeNode("B", h.a);
        return h;
    }
};

// One allocator for the whole file, reached through a function so that the deleters below can give
// memory back to where it came from without storing a reference.
veltrin::memory::VeltrinAllocator& Allocator()
{
    static veltrin::memory::VeltrinAllocator allocator(kMemAnimation);
    return allocator;
}

// The destroy function is a template argument, so the pointer types built on this carry no deleter
// state and need no argument when constructed.
template <class T, void (*Destroy)(T*)>
struct Deleter
{
    void operator()(T* p) const { Destroy(p); }
};
template <class T, void (*Destroy)(T*, veltrin::memory::Allocator&)>
struct AllocatorDeleter
{
    void operator()(T* p) const { Destroy(p, Allocator()); }
};
using SetPtr = std::unique_ptr<ClipSetBindings, Deleter<ClipSetBindings, &DestroyClipSetBindings>>;
using PropertiesPtr =
    std::unique_ptr<AnimatorPropertyBindings, AllocatorDeleter<AnimatorPropertyBindings, &DestroyAnimatorPropertyBindings>>;
using AvatarBindingsPtr =
    std::unique_ptr<AvatarTransformBindings, AllocatorDeleter<AvatarTransformBindings, &DestroyAvatarTransformBindings>>;

// A value array of the bindings' own layout.
struct Values
{
    // Has one slot for each value of the set, including those whose path found no transform.
    veltrin::ValueArray* array;
    explicit Values(const AnimatorPropertyBindings& bindings)
        : array(veltrin::CreateValueArray(bindings.memory->values, Allocator()))
    {
    }
    ~Values() { veltrin::DestroyValueArray(array, Allocator()); }
    // A copy would share the array and its destructor would free it a second time.
    Values(const Values&) = delete;
};

// Puts optimise ahead of the avatar and controller, unlike the function it wraps, so that most
// tests can leave those two out.
PropertiesPtr Bind(const ClipSetBindings& set, Transform& root, bool optimise,
                   const veltrin::animation::AvatarConstant* avatar = nullptr,
                   const veltrin::animation::ControllerConstant* controller = nullptr)
{
    return PropertiesPtr(CreateAnimatorPropertyBindings(set, root, avatar, controller, optimise, Allocator()));
}

// A skeleton of the root and "A" below it, with "A/B" below "A" as a third node.
struct TestSkeleton
{
    // The skeleton points into the arrays beside it, so an instance has to stay where it was
    // built. Tests may overwrite an id to rename a node.
    veltrin::skeleton::Node nodes[3];
    uint32_t ids[3] = {0, Crc32("A"), Crc32("A/B")};
    veltrin::skeleton::Skeleton skeleton;
    explicit TestSkeleton(uint32_t count)
    {
        // Each parent comes before its children, and -1 marks the root.
        nodes[0].m_ParentId = -1;
        nodes[1].m_ParentId = 0;
        nodes[2].m_ParentId = 1;
        // At most 3, the size of the arrays; a smaller count hides the nodes at the end.
        skeleton.m_Count = count;
        skeleton.m_Node = nodes;
        skeleton.m_ID = ids;
    }
};
} // namespace

TEST_F(AnimatorObjectBindings, PathsAreTheCrcOfNamesJoinedBySlashes)
{
    Hierarchy h = MakeHierarchy();
    std::vector<TransformPathEntry> entries;
    CollectTransformPaths(h.root->GetTransform(), entries, nullptr, true);
    ASSERT_EQ(entries.size(), 3u);
    // The root is path 0, and paths are relative to it: B hashes "A/B", not "Root/A/B". Entries
    // are listed with parents ahead of children.
    EXPECT_EQ(entries[0].path, 0u);
    EXPECT_EQ(entries[1].path, Crc32("A"));
    EXPECT_EQ(entries[2].path, Crc32("A/B"));
    EXPECT_EQ(entries[2].transform, &h.b->GetTransform());
    // No avatar was passed, so there is no skeleton to find an index in.
    EXPECT_EQ(entries[2].skeletonIndex, -1);
}

TEST_F(AnimatorObjectBindings, ClipsOfAThreeNodeHierarchyBindEachCurveOnceAndSkipConstants)
{
    Hierarchy h = MakeHierarchy();
    h.b->GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    // Clip 1 animates A's position and holds B's scale constant at its current value; clip 2 animates
    // the root's rotation and holds B's scale at the same constant; a path naming no transform
    // stays unbound.
    TestClip first({TransformBinding(Crc32("A"), kClipSetPosition), TransformBinding(Crc32("A/B"), kClipSetScale),
                    TransformBinding(Crc32("Missing"), kClipSetPosition)},
                   3, {2.0f, 2.0f, 2.0f, 0.0f, 0.0f, 0.0f});
    // A rotation takes four curves, so the constants begin after 4 and the three values that
    // follow belong to B's scale. In the first clip the constants are B's scale followed by the
    // missing path's position, in the order of the bindings.
    TestClip second({TransformBinding(0, kClipSetRotation), TransformBinding(Crc32("A/B"), kClipSetScale)}, 4,
                    {2.0f, 2.0f, 2.0f});
    SetPtr set(BuildClipListBindings({first.clip, second.clip}));
    // Varying first (A's position, the root's rotation), then the constants (the missing path's
    // position, B's scale).
    ASSERT_EQ(set->transformBindings.size(), 4u);
    // B's scale appears in both clips but is listed once, which makes four bindings out of five.
    ASSERT_EQ(set->animatedTransformCount, 2u);

    struct Case
    {
        bool optimise;
        size_t bound;
        bool skipped;
    };
    // Without the optimisation all four entries stay, the one without a target included. With it
    // the two constants at the end are dropped and the two varying entries remain.
    for (const Case c : {Case{false, 4, false}, Case{true, 2, true}})
    {
        PropertiesPtr bindings = Bind(*set, h.root->GetTransform(), c.optimise);
        ASSERT_EQ(bindings->transforms.size(), c.bound) << c.optimise;
        int targets[3] = {0, 0, 0};
        Transform* byNode[3] = {&h.root->GetTransform(), &h.a->GetTransform(), &h.b->GetTransform()};
        // Counts how often each node is a target. The entry for the missing path matches no node,
        // so it shows only in the size checked above.
        for (const BoundTransform& bound : bindings->transforms)
            for (int n = 0; n < 3; ++n)
                targets[n] += bound.target == byNode[n] ? 1 : 0;
        EXPECT_EQ(targets[0], 1);
        EXPECT_EQ(targets[1], 1);
        // B's constant scale equals its transform: cut off with the optimisation.
        EXPECT_EQ(targets[2], c.optimise ? 0 : 1);
        EXPECT_EQ(bindings->constantsSkipped, c.skipped);
        // Indices count within one kind of value, so the root's rotation is rotation 0 although it
        // is the second entry of the list.
        EXPECT_EQ(bindings->rootRotationIndex, 0);
    }

    // With B's scale off by 0.00002 the constant is kept, and every binding before it.
    h.b->GetTransform().SetLocalScale(Vector3f(2.00002f, 2.0f, 2.0f));
    PropertiesPtr kept = Bind(*set, h.root->GetTransform(), true);
    // Constants are cut from the end of the list. B's scale is last, so once it differs nothing is
    // cut, and the missing path's entry before it stays too.
    EXPECT_EQ(kept->transforms.size(), 4u);
}

TEST_F(AnimatorObjectBindings, WritingSkipsUnboundEntriesWhileIndicesAdvance)
{
    Hierarchy h = MakeHierarchy();
    TestClip clip({TransformBinding(Crc32("Missing"), kClipSetPosition), TransformBinding(Crc32("A/B"), kClipSetPosition),
                   TransformBinding(Crc32("A"), kClipSetPosition)},
                  9, {});
    SetPtr set(BuildClipListBindings({clip.clip}));
    PropertiesPtr bindings = Bind(*set, h.root->GetTransform(), false);
    Values values(*bindings);
    // The unbound path takes a slot as well; three positions make up the clip's nine curves.
    ASSERT_EQ(values.array->m_PositionCount, 3u);
    // Each slot is marked according to its path, because the set need not keep the clip's order.
    // If writing moved on only past bound entries, a marker would land on the wrong node.
    for (size_t i = 0; i < set->transformBindings.size(); ++i)
    {
        const uint32_t path = set->transformBindings[i].path;
        const float marker = path == Crc32("A") ? 1.0f : (path == Crc32("A/B") ? 2.0f : 3.0f);
        values.array->m_PositionValues[i] = veltrin::float4(marker, 0.0f, 0.0f, 0.0f);
    }
    WriteBoundTransforms(*bindings, *values.array, nullptr);
    EXPECT_EQ(h.a->GetTransform().GetLocalPosition().x, 1.0f);
    EXPECT_EQ(h.b->GetTransform().GetLocalPosition().x, 2.0f);
    // The skipped transform is left alone.
    for (uint32_t i = 0; i < values.array->m_PositionCount; ++i)
        values.array->m_PositionValues[i] = veltrin::float4(9.0f, 0.0f, 0.0f, 0.0f);
    // Skipping a transform works like an unbound entry: its slot is passed over, so B still gets
    // its own value while A keeps the 1 from the first write.
    WriteBoundTransforms(*bindings, *values.array, &h.a->GetTransform());
    EXPECT_EQ(h.a->GetTransform().GetLocalPosition().x, 1.0f);
    EXPECT_EQ(h.b->GetTransform().GetLocalPosition().x, 9.0f);
}

TEST_F(AnimatorObjectBindings, DestroyedTargetsBecomeUnboundAndWritesSkipThem)
{
    Hierarchy h = MakeHierarchy();
    TestClip clip({TransformBinding(Crc32("A"), kClipSetPosition), TransformBinding(Crc32("A/B"), kClipSetPosition)}, 6,
                  {});
    SetPtr set(BuildClipListBindings({clip.clip}));
    PropertiesPtr bindings = Bind(*set, h.root->GetTransform(), false);
    ASSERT_EQ(bindings->watched.size(), 2u);
    // Taken before B is destroyed and afterwards only compared as an address, never followed.
    Transform* bTransform = &h.b->GetTransform();
    DestroyObjectHighLevel(h.b);
    size_t bound = 0;
    // The entry stays in the list with a null target. Removing it would shift the entries behind
    // it away from their values.
    for (const BoundTransform& entry : bindings->transforms)
    {
        EXPECT_NE(entry.target, bTransform);
        bound += entry.target != nullptr ? 1 : 0;
    }
    EXPECT_EQ(bound, 1u);
    Values values(*bindings);
    for (uint32_t i = 0; i < values.array->m_PositionCount; ++i)
        values.array->m_PositionValues[i] = veltrin::float4(4.0f, 0.0f, 0.0f, 0.0f);
    WriteBoundTransforms(*bindings, *values.array, nullptr);
    EXPECT_EQ(h.a->GetTransform().GetLocalPosition().x, 4.0f);
    // Destroying the record removes its listeners from the live targets.
    bindings.reset();
    // With the record already gone, A's destruction must not call back into it; a listener left on
    // A would refer to freed memory.
    DestroyObjectHighLevel(h.a);
}

TEST_F(AnimatorObjectBindings, SkeletonIndicesBeyondTheNodeCountBindNothing)
{
    Hierarchy h = MakeHierarchy();
    // Two skeleton nodes: the root and "A".
    veltrin::skeleton::Node nodes[2];
    nodes[0].m_ParentId = -1;
    nodes[1].m_ParentId = 0;
    uint32_t ids[2] = {0, Crc32("A")};
    veltrin::skeleton::Skeleton skeleton;
    skeleton.m_Count = 2;
    skeleton.m_Node = nodes;
    skeleton.m_ID = ids;
    auto avatar = std::make_unique<veltrin::animation::AvatarConstant>();
    avatar->m_AvatarSkeleton = &skeleton;

    struct Case
    {
        std::vector<int32_t> humanIndices;
        bool aBound;
    };
    // Valid nodes are 0 and 1, so 2 is the first index past the end. A bad index is passed over
    // and does not stop the ones after it, as {7, 1} shows.
    const Case cases[] = {
        {{1}, true},
        // Out of range first and later: nothing bound for them, no read past the nodes.
        {{7, 1}, true},
        {{2}, false},
        {{-5, 99}, false},
    };
    for (const Case& c : cases)
    {
        // A copy, because the avatar wants a pointer to data that is not const and the cases are
        // const.
        std::vector<int32_t> indices = c.humanIndices;
        avatar->m_HumanSkeletonIndexCount = uint32_t(indices.size());
        avatar->m_HumanSkeletonIndexArray = indices.data();
        AvatarBindingsPtr bindings(CreateAvatarTransformBindings(h.root->GetTransform(), avatar.get(), Allocator()));
        // One slot per skeleton node whatever the human indices say; nodes without a transform
        // hold null.
        ASSERT_EQ(bindings->skeletonTransforms.size(), 2u);
        EXPECT_EQ(bindings->skeletonTransforms[1], c.aBound ? &h.a->GetTransform() : nullptr);
        // With nothing bound the mask is 0, so there is nothing to follow changes of.
        EXPECT_EQ(bindings->changeMask, c.aBound ? 3 : 0);
    }
    // The avatar only borrowed these locals, so the pointers are taken back before it is
    // destroyed.
    avatar->m_HumanSkeletonIndexArray = nullptr;
    avatar->m_AvatarSkeleton = nullptr;
}

namespace
{
// Binds a game object's active state, which is handled as a float: the defaults further down read
// 0 for an inactive object and 1 for an active one.
GenericBinding ActiveBinding(uint32_t path)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = Crc32("m_IsActive");
    binding.classID = 1;
    return binding;
}

veltrin::float4 Float4(const Vector3f& v) { return veltrin::float4(v.x, v.y, v.z, 0.0f); }

// Compares each component within a few units in the last place, as EXPECT_FLOAT_EQ does, so
// results of normalising are accepted.
void ExpectFloat4(const veltrin::float4& actual, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(actual.x, x);
    EXPECT_FLOAT_EQ(actual.y, y);
    EXPECT_FLOAT_EQ(actual.z, z);
    EXPECT_FLOAT_EQ(actual.w, w);
}
} // namespace

TEST_F(AnimatorObjectBindings, RootTransformIsWrittenUnlessRootMotionSkipsIt)
{
    struct NeedsCase
    {
        int32_t position, rotation, scale;
        bool skip, needs;
    };
    // An index of -1 means the root has no such curve. Skipping covers position and rotation but
    // not scale: {0, 0, -1} with skip needs no write, while {0, 0, 0} with skip still does.
    const NeedsCase needsCases[] = {
        {-1, -1, -1, false, false}, {0, -1, -1, false, true}, {-1, 0, -1, false, true},
        {0, 0, -1, true, false},    {0, 0, 0, true, true},    {-1, -1, 0, false, true},
    };
    for (const NeedsCase& c : needsCases)
    {
        AnimatorPropertyBindings bindings;
        bindings.rootPositionIndex = c.position;
        bindings.rootRotationIndex = c.rotation;
        bindings.rootScaleIndex = c.scale;
        EXPECT_EQ(RootTransformNeedsWrite(bindings, c.skip), c.needs) << c.position << c.rotation << c.scale << c.skip;
    }

    Hierarchy h = MakeHierarchy();
    TestClip clip({TransformBinding(0, kClipSetPosition), TransformBinding(0, kClipSetRotation),
                   TransformBinding(0, kClipSetScale)},
                  10, {});
    SetPtr set(BuildClipListBindings({clip.clip}));
    PropertiesPtr bindings = Bind(*set, h.root->GetTransform(), false);
    // All three are 0 because each kind of value is counted on its own.
    ASSERT_EQ(bindings->rootPositionIndex, 0);
    ASSERT_EQ(bindings->rootRotationIndex, 0);
    ASSERT_EQ(bindings->rootScaleIndex, 0);
    Values values(*bindings);
    values.array->m_PositionValues[0] = veltrin::float4(1.0f, 2.0f, 3.0f, 0.0f);
    // Length 2 on purpose: the writer has to normalise it to (0, 0, 1, 0) before it reaches the
    // transform.
    values.array->m_QuaternionValues[0] = veltrin::float4(0.0f, 0.0f, 2.0f, 0.0f);
    values.array->m_ScaleValues[0] = veltrin::float4(2.0f, 2.0f, 2.0f, 0.0f);
    Transform& root = h.root->GetTransform();

    // Under root motion only the scale is written; then everything, the rotation normalised.
    WriteRootTransform(*bindings, *values.array, root, true);
    // The array already holds (1, 2, 3), so a position still at zero shows that it was held back
    // and not just missing.
    EXPECT_EQ(root.GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(root.GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f));
    WriteRootTransform(*bindings, *values.array, root, false);
    EXPECT_EQ(root.GetLocalPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(root.GetLocalRotation().z, 1.0f);
    EXPECT_EQ(root.GetPendingChangeMask(), 0) << "changes are dispatched below the root";
}

TEST_F(AnimatorObjectBindings, UnchangedWritesMarkChangesOnlyOutsideRectHierarchies)
{
    Hierarchy h = MakeHierarchy();
    Transform& a = h.a->GetTransform();
    a.SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    TestClip clip({TransformBinding(Crc32("A"), kClipSetPosition)}, 3, {});
    SetPtr set(BuildClipListBindings({clip.clip}));
    PropertiesPtr bindings = Bind(*set, h.root->GetTransform(), false);
    // The hierarchy has no rect transform, so the loop below can set the flag by hand and test
    // both sides on the same objects.
    ASSERT_FALSE(bindings->hasRectTransform);
    Values values(*bindings);
    // The very value the transform already holds, so any change bit seen later comes from the act
    // of writing.
    values.array->m_PositionValues[0] = Float4(a.GetLocalPosition());
    for (const bool rect : {false, true})
    {
        bindings->hasRectTransform = rect;
        // Clears what SetLocalPosition and the previous round left pending; otherwise old bits
        // could pass for new ones.
        h.root->GetTransform().FlushPendingChanges();
        ASSERT_EQ(a.GetPendingChangeMask(), 0);
        WriteBoundTransforms(*bindings, *values.array, nullptr);
        // Outside a rect hierarchy the write marks the position without comparing. Inside one an
        // equal value leaves no trace.
        EXPECT_EQ(a.GetPendingChangeMask(), rect ? 0 : int(kPositionChanged)) << rect;
    }
}

TEST_F(AnimatorObjectBindings, EulerConstantsAreComparedInDegrees)
{
    Hierarchy h = MakeHierarchy();
    // The angle here is in radians, 1.5707964 being 90 degrees, while the clip's constants are in
    // degrees.
    h.a->GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 1.5707964f, 0.0f)));
    struct Case
    {
        float degrees;
        size_t bound;
    };
    // At 90 the constant equals A's rotation and is cut, leaving only the root's position. A
    // difference of 0.01 degrees is enough to keep it, so two entries remain.
    for (const Case c : {Case{90.0f, 1}, Case{90.01f, 2}})
    {
        TestClip clip({TransformBinding(0, kClipSetPosition), TransformBinding(Crc32("A"), kClipSetEuler)}, 3,
                      {0.0f, c.degrees, 0.0f});
        SetPtr set(BuildClipListBindings({clip.clip}));
        ASSERT_EQ(set->animatedTransformCount, 1u);
        PropertiesPtr bindings = Bind(*set, h.root->GetTransform(), true);
        EXPECT_EQ(bindings->transforms.size(), c.bound) << c.degrees;
    }
}

TEST_F(AnimatorObjectBindings, DefaultsComeFromTheObjectsAndTheControllerAndDriveTheSkeletonMap)
{
    Hierarchy h = MakeHierarchy();
    // Already of unit length, since 0.36 + 0.64 = 1, so normalising leaves it practically
    // unchanged and the default can be compared with it directly.
    const Quaternionf turn = NormalizeSafe(Quaternionf(0.0f, 0.6f, 0.0f, 0.8f));
    h.a->GetTransform().SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    h.a->GetTransform().SetLocalRotation(turn);
    h.b->GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    // 3 + 4 + 3 + 1 = 11 curves, all varying, so the constants are empty.
    TestClip clip({TransformBinding(Crc32("A"), kClipSetPosition), TransformBinding(Crc32("A"), kClipSetRotation),
                   TransformBinding(Crc32("A/B"), kClipSetScale), ActiveBinding(Crc32("A"))},
                  11, {});
    SetPtr set(BuildClipListBindings({clip.clip}));

    TestSkeleton skeleton(3);
    veltrin::animation::AvatarConstant avatar;
    avatar.m_AvatarSkeleton = &skeleton.skeleton;
    avatar.m_RootMotionBoneIndex = 1;

    // Layer 0 has no mask; layer 1 weighs the root-motion bone ("A") 0, layer 2 weighs it 1, layer 3
    // lists another bone only.
    veltrin::animation::SkeletonMaskElement zero{Crc32("A"), 0.0f}, one{Crc32("A"), 1.0f}, other{Crc32("A/B"), 1.0f};
    veltrin::animation::SkeletonMask masks[3];
    masks[0].m_Count = 1, masks[0].m_Data = &zero;
    masks[1].m_Count = 1, masks[1].m_Data = &one;
    masks[2].m_Count = 1, masks[2].m_Data = &other;
    veltrin::animation::LayerConstant layers[4];
    // Starts at 1, which leaves layer 0 without a mask; layer i takes mask i - 1.
    for (int i = 1; i < 4; ++i)
        layers[i].m_SkeletonMask = &masks[i - 1];
    veltrin::OffsetPtr<veltrin::animation::LayerConstant> layerArray[4];
    for (int i = 0; i < 4; ++i)
        layerArray[i] = &layers[i];
    // One float parameter, default 0.75, driving the active float.
    veltrin::ValueConstant parameter{Crc32("Speed"), 0, veltrin::kFloatType, 0};
    veltrin::ValueArrayConstant parameters;
    parameters.m_Count = 1, parameters.m_ValueArray = &parameter;
    float parameterDefault = 0.75f;
    veltrin::ValueArray parameterDefaults;
    parameterDefaults.m_FloatCount = 1, parameterDefaults.m_FloatValues = &parameterDefault;
    veltrin::animation::ControllerConstant controller;
    controller.m_LayerCount = 4;
    controller.m_LayerArray = layerArray;
    controller.m_Values = &parameters;
    controller.m_DefaultValues = &parameterDefaults;

    {
        PropertiesPtr bindings = Bind(*set, h.root->GetTransform(), false, &avatar, nullptr);
        const BindingEvaluationMemory& memory = *bindings->memory;
        // Three entries per skeleton node: the indices of its position, rotation and scale values,
        // or -1. A is node 1 with position 0 and rotation 0, and B is node 2 with scale 0 only.
        const std::vector<int32_t> map = {-1, -1, -1, 0, 0, -1, -1, -1, 0};
        EXPECT_EQ(memory.skeletonMap, map);
        // The flags describe the controller's layers, so without a controller there are none.
        EXPECT_TRUE(memory.layerRootFlags.empty());
        const veltrin::ValueArray& defaults = *memory.defaults;
        ExpectFloat4(defaults.m_PositionValues[0], 1.0f, 2.0f, 3.0f, 0.0f);
        ExpectFloat4(defaults.m_QuaternionValues[0], turn.x, turn.y, turn.z, turn.w);
        ExpectFloat4(defaults.m_ScaleValues[0], 2.0f, 2.0f, 2.0f, 0.0f);
        ASSERT_EQ(defaults.m_FloatCount, 1u);
        EXPECT_EQ(defaults.m_FloatValues[0], 0.0f) << "the game object is inactive";
    }
    h.a->SetActive(true);
    {
        PropertiesPtr active = Bind(*set, h.root->GetTransform(), false, &avatar, nullptr);
        EXPECT_EQ(active->memory->defaults->m_FloatValues[0], 1.0f) << "the game object is active";
    }
    // A controller parameter's default overrides the value it drives.
    SetPtr driven(BuildClipSetBindings({clip.clip}, 1, &parameters));
    // Connects float value 0 to entry 0 by hand, so that the controller's parameter drives the
    // active state.
    driven->animationSet->curveOfValue[0] = 0;
    PropertiesPtr bindings = Bind(*driven, h.root->GetTransform(), false, &avatar, &controller);
    // A layer without a mask moves the root. With a mask, the root motion bone has to be listed
    // with a weight above 0: weight 0 and a mask that leaves it out both give 0.
    EXPECT_EQ(bindings->memory->layerRootFlags, (std::vector<uint8_t>{1, 0, 1, 0}));
    // A is active by now and would give 1, so 0.75 can only come from the parameter's default.
    EXPECT_EQ(bindings->memory->defaults->m_FloatValues[0], 0.75f);
    avatar.m_AvatarSkeleton = nullptr;
}

TEST_F(AnimatorObjectBindings, TheSkeletonPoseFollowsTheBoundTransformsAndWritesBackFromAFirstNode)
{
    Hierarchy h = MakeHierarchy();
    h.a->GetTransform().SetLocalPosition(Vector3f(1.0f, 0.0f, 0.0f));
    h.b->GetTransform().SetLocalPosition(Vector3f(2.0f, 0.0f, 0.0f));
    TestSkeleton skeleton(3);
    veltrin::animation::AvatarConstant avatar;
    avatar.m_AvatarSkeleton = &skeleton.skeleton;
    // Only B is named as a human bone, yet the pose below also takes up A's position, since A lies
    // between B and the root.
    int32_t humanBones[1] = {2};
    avatar.m_HumanSkeletonIndexCount = 1;
    avatar.m_HumanSkeletonIndexArray = humanBones;
    AvatarBindingsPtr bindings(CreateAvatarTransformBindings(h.root->GetTransform(), &avatar, Allocator()));
    EXPECT_EQ(bindings->rootId, h.root->GetInstanceID());
    ASSERT_NE(bindings->skeletonPose, nullptr);
    ExpectFloat4(bindings->skeletonPose->m_X[1].t, 1.0f, 0.0f, 0.0f, 0.0f);
    ExpectFloat4(bindings->skeletonPose->m_X[2].t, 2.0f, 0.0f, 0.0f, 0.0f);

    // Every node gets the same foreign value, so a write that started too early would show up on
    // A.
    for (int node = 0; node < 3; ++node)
        bindings->skeletonPose->m_X[node].t = veltrin::float4(9.0f, 9.0f, 9.0f, 0.0f);
    // Writing starts at node 2, so the root and A keep their own positions although the pose says
    // otherwise.
    WriteSkeletonPoseToTransforms(*bindings, *bindings->skeletonPose, 2);
    EXPECT_EQ(h.a->GetTransform().GetLocalPosition(), Vector3f(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(h.b->GetTransform().GetLocalPosition(), Vector3f(9.0f, 9.0f, 9.0f));
    avatar.m_HumanSkeletonIndexArray = nullptr;
    avatar.m_AvatarSkeleton = nullptr;
}

// In this form the bones are not bound as transforms. Curves reach the skeleton through the map,
// and only children of the root whose name the avatar knows are exposed and fed from it.
TEST_F(AnimatorObjectBindings, TheOptimizedFormExposesTheRootsChildrenAndFeedsThemFromTheSkeleton)
{
    // Root with "A" (and "B" below it), "C" and "D"; the skeleton names the root, "A" and "C",
    // with "C" a child node of "A".
    Hierarchy h = MakeHierarchy();
    GameObject& c = MakeNode("C", h.root);
    MakeNode("D", h.root);
    TestSkeleton skeleton(3);
    // Hashed as "C" because C hangs directly below the root in the scene, although in the skeleton
    // it is a child of A. The two trees are meant to differ here.
    skeleton.ids[2] = Crc32("C");
    veltrin::xform poseNodes[3];
    poseNodes[1].t = veltrin::float4(5.0f, 6.0f, 7.0f, 0.0f);
    veltrin::skeleton::SkeletonPose pose;
    pose.m_Count = 3, pose.m_X = poseNodes;
    veltrin::animation::AvatarConstant avatar;
    avatar.m_AvatarSkeleton = &skeleton.skeleton;
    avatar.m_AvatarSkeletonPose = &pose;
    avatar.m_DefaultPose = &pose;
    avatar.m_SkeletonNameIDCount = 3;
    avatar.m_SkeletonNameIDArray = skeleton.ids;

    AvatarBindingsPtr exposed(CreateExposedTransformBindings(h.root->GetTransform(), &avatar, Allocator()));
    ASSERT_EQ(exposed->exposed.size(), 2u) << "B is not a child of the root and D has no name";
    EXPECT_EQ(exposed->exposed[0].transform, &h.a->GetTransform());
    // The position in the avatar's list of names, which is the skeleton's id array in this test: 0
    // is the root, 1 is A and 2 is C.
    EXPECT_EQ(exposed->exposed[0].nameIndex, 1);
    EXPECT_EQ(exposed->exposed[1].transform, &c.GetTransform());
    EXPECT_EQ(exposed->exposed[1].skinIndex, 2);

    TestClip clip({TransformBinding(Crc32("A"), kClipSetPosition), TransformBinding(Crc32("A"), kClipSetScale),
                   ActiveBinding(Crc32("C"))},
                  7, {});
    SetPtr set(BuildClipListBindings({clip.clip}));

    // A's scale marks A and runs down to C, unless C is a bone of the human rig.
    veltrin::human::Human human;
    // For each skeleton node its index in the human rig, or -1. Only node 2, which is C, belongs
    // to the rig.
    int32_t reverse[3] = {-1, -1, 0};
    struct Case
    {
        bool humanRig;
        std::vector<uint8_t> flags;
    };
    // One flag per exposed transform, A then C. C has no scale curve of its own and gets its flag
    // through A, its parent in the skeleton; as a human bone it is left out.
    for (const Case& k : {Case{false, {1, 1}}, Case{true, {1, 0}}})
    {
        avatar.m_Human = k.humanRig ? &human : nullptr;
        human.m_Skeleton = &skeleton.skeleton;
        avatar.m_HumanSkeletonReverseIndexCount = k.humanRig ? 3 : 0;
        avatar.m_HumanSkeletonReverseIndexArray = k.humanRig ? reverse : nullptr;
        PropertiesPtr bindings(CreateOptimizedPropertyBindings(*set, h.root->GetTransform(), &avatar, nullptr, *exposed,
                                                               false, Allocator()));
        // Even A, which has a transform and animated curves, is not bound here: its values reach
        // it through the skeleton.
        EXPECT_TRUE(bindings->transforms.empty());
        EXPECT_EQ(bindings->exposedScaleFlags, k.flags) << k.humanRig;
        ASSERT_EQ(bindings->floats.size(), 1u);
        EXPECT_EQ(bindings->floats[0].targetObject, &c) << "bound through the node of its path";
        // Node 1 has position 0 and scale 0 but no rotation. C's row is all -1, since its active
        // state is a float and not part of the pose.
        const std::vector<int32_t> map = {-1, -1, -1, 0, -1, 0, -1, -1, -1};
        EXPECT_EQ(bindings->memory->skeletonMap, map);
        // Comes from the avatar's pose. A's own transform was never moved, so reading the scene
        // would have given zero.
        ExpectFloat4(bindings->memory->defaults->m_PositionValues[0], 5.0f, 6.0f, 7.0f, 0.0f);
    }
    // Everything the avatar and the rig point at belongs to this test, so the links are cut before
    // any of it is destroyed.
    human.m_Skeleton = nullptr;
    avatar.m_Human = nullptr;
    avatar.m_HumanSkeletonReverseIndexArray = nullptr;
    avatar.m_SkeletonNameIDArray = nullptr;
    avatar.m_AvatarSkeletonPose = nullptr;
    avatar.m_DefaultPose = nullptr;
    avatar.m_AvatarSkeleton = nullptr;
}
