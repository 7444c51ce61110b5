/*
 * Builds small clips, merges their bindings into one set and checks where each clip's curves end
 * up in the shared layout. A clip record holds, for each binding of the set, the index of that
 * clip's own first curve, or -1 where the clip lacks it. Bindings that hold equal constants in the
 * clips become default values, while the others count as animated. Further tests cover the masks a
 * controller's layers put on the layout, the root motion flag and the lookup of referenced
 * objects. Sets are held in a smart pointer that releases them through their own destroy function.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/ClipValues.h"
#include "Runtime/Veltrin/Memory.h"
#include "Runtime/Veltrin/MuscleClipTransforms.h"
#include "Runtime/Veltrin/ValueArray.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/MuscleClip.h"
#include "Tests/Runtime/Animation/ClipSetTestSupport.h"
#include "Tests/TestSupport/ClassRegistryEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// Registered during static initialisation, before the tests run. googletest takes ownership, so
// nothing here deletes it.
[[maybe_unused]] testing::Environment* const s_Environment =
    testing::AddGlobalTestEnvironment(new ClassRegistryEnvironment);

// The class is not a transform, so such a binding lands in the set's float list and uses up one
// curve, against three for a position or scale and four for a rotation.
GenericBinding FloatBinding(uint32_t path, uint32_t attribute)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = 114;
    return binding;
}

// Sets have to be released by their matching function and not by plain delete. unique_ptr skips
// the deleter when it holds null.
struct BindingsDeleter
{
    void operator()(ClipSetBindings* bindings) const { DestroyClipSetBindings(bindings); }
};
using BindingsPtr = std::unique_ptr<ClipSetBindings, BindingsDeleter>;

// A layer mask's flag for one value of the set's layout.
uint8_t MaskFlag(const veltrin::ValueArrayMask& mask, const veltrin::ValueConstant& value)
{
    // Every kind of value has its own flag array, and the index counts within that kind, so the
    // type must pick the array before the index means anything.
    switch (value.m_Type)
    {
        case veltrin::kFloatType: return mask.m_FloatValues[value.m_Index];
        case veltrin::kInt32Type: return mask.m_IntValues[value.m_Index];
        case veltrin::kPositionType: return mask.m_PositionValues[value.m_Index];
        case veltrin::kQuaternionType: return mask.m_QuaternionValues[value.m_Index];
        case veltrin::kScaleType: return mask.m_ScaleValues[value.m_Index];
        // Neither 0 nor 1, so a value of an unexpected type fails whichever flag the test asks
        // for.
        default: return 0xFF;
    }
}
} // namespace

TEST(ClipSetBindings, EqualConstantsStayConstantAndDifferentOnesVary)
{
    struct Case
    {
        float secondX;
        uint64_t animated;
        size_t defaults;
    };
    // With x equal to 1 in both clips nothing is animated and three default floats remain. With 5
    // against 1 the whole position varies, so one transform is animated and no defaults are kept.
    const Case cases[] = {{1.0f, 0, 3}, {5.0f, 1, 0}};
    for (const Case& c : cases)
    {
        // The second argument counts the varying curves and the list holds the constants, so this
        // position is entirely constant.
        TestClip first({TransformBinding(7, kClipSetPosition)}, 0, {1.0f, 2.0f, 3.0f});
        TestClip second({TransformBinding(7, kClipSetPosition)}, 0, {c.secondX, 2.0f, 3.0f});
        BindingsPtr set(BuildClipListBindings({first.clip, second.clip}));
        ASSERT_EQ(set->transformBindings.size(), 1u);
        EXPECT_EQ(set->animatedTransformCount, c.animated);
        ASSERT_EQ(set->defaultValues.size(), c.defaults);
        if (c.defaults == 3)
        {
            EXPECT_EQ(set->defaultValues, (std::vector<float>{1.0f, 2.0f, 3.0f}));
        }
        // Holds in both cases: a constant binding still gets a curve index, which is 0 here
        // because the clip has no varying curves before it.
        EXPECT_EQ(set->animationSet->clips[1].binding.positionIndices[0], 0);
    }
}

TEST(ClipSetBindings, RotationAndEulerCurvesOfOnePathMerge)
{
    // Euler curves carry their rotation order + 10 in the custom type.
    TestClip rotation({TransformBinding(9, kClipSetRotation)}, 4, {});
    // The float comes first and takes curve 0, which pushes the Euler curves to start at 1.
    TestClip euler({FloatBinding(3, 11), TransformBinding(9, kClipSetEuler, 14)}, 4, {});
    // The null sits in the middle to show that it keeps its place: the Euler clip's record is
    // number 2, not 1.
    BindingsPtr set(BuildClipListBindings({rotation.clip, nullptr, euler.clip}));
    // Path 9 is stored as a rotation in one clip and as Euler angles in the other, yet both drive
    // a single transform.
    ASSERT_EQ(set->transformBindings.size(), 1u);
    EXPECT_EQ(set->animatedTransformCount, 1u);
    const veltrin::animation::ClipValueIndices& first = set->animationSet->clips[0].binding;
    const veltrin::animation::ClipValueIndices& third = set->animationSet->clips[2].binding;
    // Both clips fill slot 0 of the same binding, each in the index array for its own form and
    // with -1 in the other.
    EXPECT_EQ(first.quaternionIndices[0], 0);
    EXPECT_EQ(first.eulerIndices[0], -1);
    EXPECT_EQ(third.quaternionIndices[0], -1);
    EXPECT_EQ(third.eulerIndices[0], 1);
    // The custom type 14 less the offset of 10 leaves rotation order 4.
    EXPECT_EQ(third.eulerOrders[0], 4);
    ASSERT_EQ(set->floatBindings.size(), 1u);
    EXPECT_EQ(third.floatIndices[0], 0);
    EXPECT_EQ(first.floatIndices[0], -1);
    // The null clip contributes nothing and its record stays empty.
    EXPECT_EQ(set->animationSet->clips[1].binding.positionIndices, nullptr);
    EXPECT_EQ(set->animationSet->clips[1].clip, nullptr);
}

TEST(ClipSetBindings, TransformsComeFirstInKindThenPathOrderAndValuesAreLaidOut)
{
    // The paths are given as 8, 6, 2 to show the sorting. Ten curves are one for the float and
    // three for each of the three transforms.
    TestClip clip({FloatBinding(1, 50), TransformBinding(8, kClipSetScale), TransformBinding(6, kClipSetPosition),
                   TransformBinding(2, kClipSetPosition)},
                  10, {});
    BindingsPtr set(BuildClipListBindings({clip.clip}));
    ASSERT_EQ(set->transformBindings.size(), 3u);
    EXPECT_EQ(set->transformBindings[0].path, 2u);
    EXPECT_EQ(set->transformBindings[1].path, 6u);
    EXPECT_EQ(set->transformBindings[2].kind, uint32_t(kClipSetScale));
    const AnimationSetClip& record = set->animationSet->clips[0];
    // Curve indices: float 0, scale 1..3, position(6) 4..6, position(2) 7..9.
    EXPECT_EQ(record.binding.floatIndices[0], 0);
    EXPECT_EQ(record.binding.scaleIndices[0], 1);
    // The slot follows the set's order but the number follows the clip's: slot 0 is path 2, which
    // the clip lists last, so its curves begin at 7.
    EXPECT_EQ(record.binding.positionIndices[0], 7);
    EXPECT_EQ(record.binding.positionIndices[1], 4);
    EXPECT_EQ(record.totalCurveCount, 10u);
    const veltrin::ValueArrayConstant& values = *set->animationSet->valuesConstant;
    // One entry per binding and not per curve: the ten curves make one float, two positions and
    // one scale.
    ASSERT_EQ(values.m_Count, 4u);
    EXPECT_EQ(values.m_ValueArray[0].m_Type, 1u);
    // For a transform the value's ID is its path, so the position of path 2 comes right after the
    // float.
    EXPECT_EQ(values.m_ValueArray[1].m_ID, 2u);
    EXPECT_EQ(values.m_ValueArray[1].m_Type, 6u);
    EXPECT_EQ(values.m_ValueArray[3].m_Type, 8u);
    EXPECT_EQ(set->animationSet->objectReferenceStride, 4);
}

TEST(ClipSetBindings, ConstantCurvesBeyondTheStoredConstantsAreNotTrusted)
{
    // Only two constants stored for a three-float position: the binding is treated as varying
    // rather than read past the block.
    TestClip clip({TransformBinding(5, kClipSetPosition)}, 0, {1.0f, 2.0f});
    BindingsPtr set(BuildClipListBindings({clip.clip}));
    // The clip has no varying curves at all, yet the transform counts as animated because its
    // third constant is absent.
    EXPECT_EQ(set->animatedTransformCount, 1u);
    EXPECT_TRUE(set->defaultValues.empty());
}

TEST(ClipSetBindings, ControllerLayersMaskTransformsButNeverFloats)
{
    // This binding matches the controller's value through the number 1234, which appears as its
    // attribute here and as the value's ID below.
    GenericBinding parameter;
    parameter.classID = 95;
    parameter.attribute = 1234;
    // Five curves: three for the position, one for the plain float and one for the parameter.
    TestClip clip({TransformBinding(77, kClipSetPosition), FloatBinding(1, 50), parameter}, 5, {});

    veltrin::animation::SkeletonMaskElement element;
    element.m_PathHash = 77;
    // A weight of zero switches path 77 off in the layer that uses this mask.
    element.m_Weight = 0.0f;
    veltrin::animation::SkeletonMask mask;
    mask.m_Count = 1;
    mask.m_Data = &element;
    veltrin::animation::LayerConstant unmasked, masked;
    masked.m_SkeletonMask = &mask;
    veltrin::OffsetPtr<veltrin::animation::LayerConstant> layers[2];
    layers[0] = &unmasked;
    layers[1] = &masked;
    veltrin::ValueConstant parameterValue;
    parameterValue.m_ID = 1234;
    veltrin::ValueArrayConstant values;
    values.m_Count = 1;
    values.m_ValueArray = &parameterValue;
    veltrin::animation::ControllerConstant controller;
    controller.m_LayerCount = 2;
    controller.m_LayerArray = layers;
    controller.m_Values = &values;

    // Without a controller there is no set, even though a clip is given.
    EXPECT_EQ(BuildControllerClipSetBindings(nullptr, {clip.clip}), nullptr);
    BindingsPtr set(BuildControllerClipSetBindings(&controller, {clip.clip}));
    const AnimationSet& constant = *set->animationSet;
    const veltrin::ValueArrayConstant& layout = *constant.valuesConstant;
    ASSERT_EQ(constant.layerCount, 2u);
    for (uint32_t v = 0; v < layout.m_Count; ++v)
    {
        const veltrin::ValueConstant& value = layout.m_ValueArray[v];
        // A layer without a skeleton mask lets every value through.
        EXPECT_EQ(MaskFlag(*constant.layerValueMasks[0], value), 1) << v;
        // Under the mask the position of path 77 gets 0, while both floats keep 1 because the mask
        // has no say over them.
        EXPECT_EQ(MaskFlag(*constant.layerValueMasks[1], value), value.m_Type == 1 ? 1 : 0) << v;
    }
    // The animator float the parameter drives.
    ASSERT_EQ(constant.valueCount, 1u);
    // Checked before the cast below, where a negative index would turn into a huge unsigned one.
    ASSERT_GE(constant.curveOfValue[0], 0);
    EXPECT_EQ(set->floatBindings[size_t(constant.curveOfValue[0])].attribute, 1234u);

    // A weight above 0 enables the path.
    element.m_Weight = 0.5f;
    // The flags are worked out when a set is built, so the new weight needs a second set.
    BindingsPtr weighted(BuildControllerClipSetBindings(&controller, {clip.clip}));
    const veltrin::ValueArrayConstant& weightedLayout = *weighted->animationSet->valuesConstant;
    for (uint32_t v = 0; v < weightedLayout.m_Count; ++v)
        EXPECT_EQ(MaskFlag(*weighted->animationSet->layerValueMasks[1], weightedLayout.m_ValueArray[v]), 1) << v;
    // Cuts the links between these locals by hand. Both sets are still alive here and are
    // destroyed afterwards, so releasing a set must not rely on the controller's pointers.
    masked.m_SkeletonMask = nullptr;
    layers[0] = nullptr;
    layers[1] = nullptr;
    controller.m_LayerArray = nullptr;
    controller.m_Values = nullptr;
    values.m_ValueArray = nullptr;
    mask.m_Data = nullptr;
}

// Root or motion curves in any clip make root motion possible for the whole set.
TEST(ClipSetBindings, AClipsRootOrMotionCurvesFlagTheSet)
{
    struct Case
    {
        // A slot of the muscle clip's index array, or -1 to bind none.
        int32_t boundSlot;
        bool rootMotion;
    };
    // The last case uses a slot past the first of the root's, so testing just the starting slot
    // would not be enough.
    const Case cases[] = {{-1, false}, {veltrin::animation::kMotionTransformSlot, true},
                          {veltrin::animation::kRootTransformSlot + 3, true}};
    for (const Case& c : cases)
    {
        TestClip still({TransformBinding(7, kClipSetPosition)}, 0, {1.0f, 2.0f, 3.0f});
        TestClip moving({TransformBinding(7, kClipSetPosition)}, 0, {1.0f, 2.0f, 3.0f});
        // Points the slot at curve 0, which is enough to mark it bound. The -1 case must skip
        // this, as the cast would make it a huge index.
        if (c.boundSlot != -1)
            moving.muscle.m_IndexArray[size_t(c.boundSlot)] = 0;
        // The still clip comes first, so the flag can be found only by looking beyond it.
        BindingsPtr set(BuildClipListBindings({still.clip, moving.clip}));
        EXPECT_EQ(HasRootMotionCurves(*set->animationSet), c.rootMotion) << c.boundSlot;
    }
}

// An object-reference curve's value picks an object from its own clip's table; values outside the
// table pick none.
TEST(ClipSetBindings, ReferenceCurvesReadTheirOwnClipsObjects)
{
    GenericBinding sprite;
    sprite.path = 3;
    sprite.attribute = 11;
    sprite.classID = 212;
    sprite.isPPtrCurve = 1;
    TestClip first({sprite}, 1, {});
    TestClip second({sprite}, 1, {});
    first.clip->GetPPtrCurveMapping().push_back(PPtr<Object>(InstanceID(41)));
    // The second clip's table has two entries and the first clip's has one, so the value 1 is
    // valid for one clip and out of range for the other.
    second.clip->GetPPtrCurveMapping().push_back(PPtr<Object>(InstanceID(51)));
    second.clip->GetPPtrCurveMapping().push_back(PPtr<Object>(InstanceID(52)));
    BindingsPtr set(BuildClipListBindings({first.clip, second.clip}));
    const AnimationSet& animationSet = *set->animationSet;
    ASSERT_EQ(set->referenceBindings.size(), 1u);

    veltrin::memory::VeltrinAllocator allocator(kMemAnimation);
    // The three arrays share the set's layout, so one index means the same value in each. They are
    // created after the last ASSERT, which would otherwise return early and leak them.
    veltrin::ValueArray* defaults = veltrin::CreateValueArray(animationSet.valuesConstant, allocator);
    veltrin::ValueArray* output = veltrin::CreateValueArray(animationSet.valuesConstant, allocator);
    veltrin::ValueArrayMask* mask = veltrin::CreateValueArrayMask(animationSet.valuesConstant, allocator);
    struct Case
    {
        size_t clip;
        float curveValue;
        int32_t instanceID;
    };
    // Value 1 in the second clip picks entry 1, object 52. The same value in the first clip is
    // past its single entry and gives 0, as does -1.
    const Case cases[] = {{0, 0.0f, 41}, {1, 0.0f, 51}, {1, 1.0f, 52}, {0, 1.0f, 0}, {1, -1.0f, 0}};
    for (const Case& c : cases)
    {
        // One float is enough as output because the clip's single curve has index 0. The output
        // array is reused, so the 0 expected right after 52 also shows that a failed lookup
        // overwrites the old value.
        veltrin::animation::ValuesFromClipOutput(*defaults, &c.curveValue, animationSet.clips[c.clip].binding,
                                                 animationSet.objectReferenceStride, *output, *mask, false);
        EXPECT_EQ(output->m_IntValues[0], c.instanceID) << c.clip << " " << c.curveValue;
    }
    veltrin::DestroyValueArrayMask(mask, allocator);
    veltrin::DestroyValueArray(output, allocator);
    veltrin::DestroyValueArray(defaults, allocator);
}
