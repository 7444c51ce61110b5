#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorObjectBindings.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Veltrin/AvatarConstant.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/MuscleClip.h"
#include "Runtime/Veltrin/Skeleton.h"
#include "Tests/Runtime/BaseClasses/GameObjectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
class ClassesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        RegisterAllClasses();
        InitializeClassRegistry();
    }
};
const auto* const s_Environment = testing::AddGlobalTestEnvironment(new ClassesEnvironment);

GenericBinding TransformBinding(uint32_t path, uint32_t kind)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = kind;
    binding.classID = 4;
    return binding;
}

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
    Hierarchy MakeHierarchy()
    {
        Hierarchy h;
        h.root = &MakeNode("Root", nullptr);
        h.a = &MakeNode("A", h.root);
        h.b = &MakeNode("B", h.a);
        return h;
    }
};

// A clip of one sampled curve set and trailing constants.
struct TestClip
{
    AnimationClip* clip = nullptr;
    veltrin::animation::Clip runtime;
    veltrin::animation::ClipMuscleConstant muscle;
    std::vector<float> constants;

    TestClip(const std::vector<GenericBinding>& bindings, uint32_t varying, std::vector<float> constantValues)
        : constants(std::move(constantValues))
    {
        clip = static_cast<AnimationClip*>(ProduceObject(AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        for (const GenericBinding& binding : bindings)
            clip->GetGenericBindings().push_back(binding);
        runtime.m_DenseClip.m_CurveCount = varying;
        runtime.m_ConstantClip.m_Count = uint32_t(constants.size());
        runtime.m_ConstantClip.data = constants.empty() ? nullptr : constants.data();
        muscle.m_Clip = &runtime;
        for (size_t i = 0; i < muscle.m_IndexArray.size(); ++i)
            muscle.m_IndexArray[i] = -1;
        clip->SetMuscleClip(&muscle);
        clip->SetMuscleClipSize(sizeof(muscle));
    }
    ~TestClip()
    {
        clip->SetMuscleClip(nullptr);
        clip->SetMuscleClipSize(0);
        DestroyObjectHighLevel(clip);
    }
    TestClip(const TestClip&) = delete;
};

template <class T, void (*Destroy)(T*)>
struct Deleter
{
    void operator()(T* p) const { Destroy(p); }
};
using SetPtr = std::unique_ptr<ClipSetBindings, Deleter<ClipSetBindings, &DestroyClipSetBindings>>;
using PropertiesPtr =
    std::unique_ptr<AnimatorPropertyBindings, Deleter<AnimatorPropertyBindings, &DestroyAnimatorPropertyBindings>>;
} // namespace

TEST_F(AnimatorObjectBindings, PathsAreTheCrcOfNamesJoinedBySlashes)
{
    Hierarchy h = MakeHierarchy();
    std::vector<TransformPathEntry> entries;
    CollectTransformPaths(h.root->GetTransform(), entries, nullptr, true);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].path, 0u);
    EXPECT_EQ(entries[1].path, Crc32("A"));
    EXPECT_EQ(entries[2].path, Crc32("A/B"));
    EXPECT_EQ(entries[2].transform, &h.b->GetTransform());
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
    TestClip second({TransformBinding(0, kClipSetRotation), TransformBinding(Crc32("A/B"), kClipSetScale)}, 4,
                    {2.0f, 2.0f, 2.0f});
    SetPtr set(BuildClipListBindings({first.clip, second.clip}));
    // Varying first (A's position, the root's rotation), then the constants (the missing path's
    // position, B's scale).
    ASSERT_EQ(set->transformBindings.size(), 4u);
    ASSERT_EQ(set->animatedTransformCount, 2u);

    struct Case
    {
        bool optimise;
        size_t bound;
        bool skipped;
    };
    for (const Case c : {Case{false, 4, false}, Case{true, 2, true}})
    {
        PropertiesPtr bindings(CreateAnimatorPropertyBindings(*set, h.root->GetTransform(), nullptr, c.optimise));
        ASSERT_EQ(bindings->transforms.size(), c.bound) << c.optimise;
        int targets[3] = {0, 0, 0};
        Transform* byNode[3] = {&h.root->GetTransform(), &h.a->GetTransform(), &h.b->GetTransform()};
        for (const BoundTransform& bound : bindings->transforms)
            for (int n = 0; n < 3; ++n)
                targets[n] += bound.target == byNode[n] ? 1 : 0;
        EXPECT_EQ(targets[0], 1);
        EXPECT_EQ(targets[1], 1);
        // B's constant scale equals its transform: cut off with the optimisation.
        EXPECT_EQ(targets[2], c.optimise ? 0 : 1);
        EXPECT_EQ(bindings->constantsSkipped, c.skipped);
        EXPECT_EQ(bindings->rootRotationIndex, 0);
    }

    // With B's scale off by 0.00002 the constant is kept, and every binding before it.
    h.b->GetTransform().SetLocalScale(Vector3f(2.00002f, 2.0f, 2.0f));
    PropertiesPtr kept(CreateAnimatorPropertyBindings(*set, h.root->GetTransform(), nullptr, true));
    EXPECT_EQ(kept->transforms.size(), 4u);
}

TEST_F(AnimatorObjectBindings, WritingSkipsUnboundEntriesWhileIndicesAdvance)
{
    Hierarchy h = MakeHierarchy();
    TestClip clip({TransformBinding(Crc32("Missing"), kClipSetPosition), TransformBinding(Crc32("A/B"), kClipSetPosition),
                   TransformBinding(Crc32("A"), kClipSetPosition)},
                  9, {});
    SetPtr set(BuildClipListBindings({clip.clip}));
    PropertiesPtr bindings(CreateAnimatorPropertyBindings(*set, h.root->GetTransform(), nullptr, false));
    AnimatorValues values;
    for (const ClipSetTransformBinding& t : set->transformBindings)
    {
        const float marker = t.path == Crc32("A") ? 1.0f : (t.path == Crc32("A/B") ? 2.0f : 3.0f);
        values.positions.push_back(Vector3f(marker, 0.0f, 0.0f));
    }
    WriteBoundTransforms(*bindings, values, nullptr);
    EXPECT_EQ(h.a->GetTransform().GetLocalPosition().x, 1.0f);
    EXPECT_EQ(h.b->GetTransform().GetLocalPosition().x, 2.0f);
    // The skipped transform is left alone.
    values.positions.assign(values.positions.size(), Vector3f(9.0f, 0.0f, 0.0f));
    WriteBoundTransforms(*bindings, values, &h.a->GetTransform());
    EXPECT_EQ(h.a->GetTransform().GetLocalPosition().x, 1.0f);
    EXPECT_EQ(h.b->GetTransform().GetLocalPosition().x, 9.0f);
}

TEST_F(AnimatorObjectBindings, DestroyedTargetsBecomeUnboundAndWritesSkipThem)
{
    Hierarchy h = MakeHierarchy();
    TestClip clip({TransformBinding(Crc32("A"), kClipSetPosition), TransformBinding(Crc32("A/B"), kClipSetPosition)}, 6,
                  {});
    SetPtr set(BuildClipListBindings({clip.clip}));
    PropertiesPtr bindings(CreateAnimatorPropertyBindings(*set, h.root->GetTransform(), nullptr, false));
    ASSERT_EQ(bindings->watched.size(), 2u);
    Transform* bTransform = &h.b->GetTransform();
    DestroyObjectHighLevel(h.b);
    size_t bound = 0;
    for (const BoundTransform& entry : bindings->transforms)
    {
        EXPECT_NE(entry.target, bTransform);
        bound += entry.target != nullptr ? 1 : 0;
    }
    EXPECT_EQ(bound, 1u);
    AnimatorValues values;
    values.positions.assign(2, Vector3f(4.0f, 0.0f, 0.0f));
    WriteBoundTransforms(*bindings, values, nullptr);
    EXPECT_EQ(h.a->GetTransform().GetLocalPosition().x, 4.0f);
    // Destroying the record removes its listeners from the live targets.
    bindings.reset();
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
    const Case cases[] = {
        {{1}, true},
        // Out of range first and later: nothing bound for them, no read past the nodes.
        {{7, 1}, true},
        {{2}, false},
        {{-5, 99}, false},
    };
    for (const Case& c : cases)
    {
        std::vector<int32_t> indices = c.humanIndices;
        avatar->m_HumanSkeletonIndexCount = uint32_t(indices.size());
        avatar->m_HumanSkeletonIndexArray = indices.data();
        std::unique_ptr<AvatarTransformBindings, Deleter<AvatarTransformBindings, &DestroyAvatarTransformBindings>>
            bindings(CreateAvatarTransformBindings(h.root->GetTransform(), avatar.get()));
        ASSERT_EQ(bindings->skeletonTransforms.size(), 2u);
        EXPECT_EQ(bindings->skeletonTransforms[1], c.aBound ? &h.a->GetTransform() : nullptr);
        EXPECT_EQ(bindings->changeMask, c.aBound ? 3 : 0);
    }
    avatar->m_HumanSkeletonIndexArray = nullptr;
    avatar->m_AvatarSkeleton = nullptr;
}
