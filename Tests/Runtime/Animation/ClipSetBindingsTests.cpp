#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/MuscleClip.h"
#include "Tests/Runtime/Animation/ClipSetTestSupport.h"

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

GenericBinding FloatBinding(uint32_t path, uint32_t attribute)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = attribute;
    binding.classID = 114;
    return binding;
}

struct BindingsDeleter
{
    void operator()(ClipSetBindings* bindings) const { DestroyClipSetBindings(bindings); }
};
using BindingsPtr = std::unique_ptr<ClipSetBindings, BindingsDeleter>;
} // namespace

TEST(ClipSetBindings, EqualConstantsStayConstantAndDifferentOnesVary)
{
    struct Case
    {
        float secondX;
        uint64_t animated;
        size_t defaults;
    };
    const Case cases[] = {{1.0f, 0, 3}, {5.0f, 1, 0}};
    for (const Case& c : cases)
    {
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
        EXPECT_EQ(set->constant.clips[1].positions[0], 0);
    }
}

TEST(ClipSetBindings, RotationAndEulerCurvesOfOnePathMerge)
{
    // Euler curves carry their rotation order + 10 in the custom type.
    TestClip rotation({TransformBinding(9, kClipSetRotation)}, 4, {});
    TestClip euler({FloatBinding(3, 11), TransformBinding(9, kClipSetEuler, 14)}, 4, {});
    BindingsPtr set(BuildClipListBindings({rotation.clip, nullptr, euler.clip}));
    ASSERT_EQ(set->transformBindings.size(), 1u);
    EXPECT_EQ(set->animatedTransformCount, 1u);
    const ClipSetClipRecord& first = set->constant.clips[0];
    const ClipSetClipRecord& third = set->constant.clips[2];
    EXPECT_EQ(first.rotations[0], 0);
    EXPECT_EQ(first.eulers[0], -1);
    EXPECT_EQ(third.rotations[0], -1);
    EXPECT_EQ(third.eulers[0], 1);
    EXPECT_EQ(third.rotationOrders[0], 4);
    ASSERT_EQ(set->floatBindings.size(), 1u);
    EXPECT_EQ(third.floats[0], 0);
    EXPECT_EQ(first.floats[0], -1);
    // The null clip contributes nothing and its record stays empty.
    EXPECT_TRUE(set->constant.clips[1].positions.empty());
    EXPECT_EQ(set->constant.clips[1].clip, nullptr);
}

TEST(ClipSetBindings, TransformsComeFirstInKindThenPathOrderAndValuesAreLaidOut)
{
    TestClip clip({FloatBinding(1, 50), TransformBinding(8, kClipSetScale), TransformBinding(6, kClipSetPosition),
                   TransformBinding(2, kClipSetPosition)},
                  10, {});
    BindingsPtr set(BuildClipListBindings({clip.clip}));
    ASSERT_EQ(set->transformBindings.size(), 3u);
    EXPECT_EQ(set->transformBindings[0].path, 2u);
    EXPECT_EQ(set->transformBindings[1].path, 6u);
    EXPECT_EQ(set->transformBindings[2].kind, uint32_t(kClipSetScale));
    const ClipSetClipRecord& record = set->constant.clips[0];
    // Curve indices: float 0, scale 1..3, position(6) 4..6, position(2) 7..9.
    EXPECT_EQ(record.floats[0], 0);
    EXPECT_EQ(record.scales[0], 1);
    EXPECT_EQ(record.positions[0], 7);
    EXPECT_EQ(record.positions[1], 4);
    EXPECT_EQ(record.curveCount, 10);
    ASSERT_EQ(set->constant.values.size(), 4u);
    EXPECT_EQ(set->constant.values[0].kind, 1u);
    EXPECT_EQ(set->constant.values[1].id, 2u);
    EXPECT_EQ(set->constant.values[1].kind, 6u);
    EXPECT_EQ(set->constant.values[3].kind, 8u);
    EXPECT_EQ(set->constant.mode, 4);
}

TEST(ClipSetBindings, ConstantCurvesBeyondTheStoredConstantsAreNotTrusted)
{
    // Only two constants stored for a three-float position: the binding is treated as varying
    // rather than read past the block.
    TestClip clip({TransformBinding(5, kClipSetPosition)}, 0, {1.0f, 2.0f});
    BindingsPtr set(BuildClipListBindings({clip.clip}));
    EXPECT_EQ(set->animatedTransformCount, 1u);
    EXPECT_TRUE(set->defaultValues.empty());
}

TEST(ClipSetBindings, ControllerLayersMaskTransformsButNeverFloats)
{
    GenericBinding parameter;
    parameter.classID = 95;
    parameter.attribute = 1234;
    TestClip clip({TransformBinding(77, kClipSetPosition), FloatBinding(1, 50), parameter}, 5, {});

    veltrin::animation::SkeletonMaskElement element;
    element.m_PathHash = 77;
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

    EXPECT_EQ(BuildControllerClipSetBindings(nullptr, {clip.clip}), nullptr);
    BindingsPtr set(BuildControllerClipSetBindings(&controller, {clip.clip}));
    const ClipSetConstant& constant = set->constant;
    ASSERT_EQ(constant.layerMasks.size(), 2u);
    for (size_t v = 0; v < constant.values.size(); ++v)
    {
        EXPECT_EQ(constant.layerMasks[0][v], 1) << v;
        EXPECT_EQ(constant.layerMasks[1][v], constant.values[v].kind == 1 ? 1 : 0) << v;
    }
    // The animator float the parameter drives.
    ASSERT_EQ(constant.parameterMap.size(), 1u);
    ASSERT_GE(constant.parameterMap[0], 0);
    EXPECT_EQ(set->floatBindings[size_t(constant.parameterMap[0])].attribute, 1234u);

    // A weight above 0 enables the path.
    element.m_Weight = 0.5f;
    BindingsPtr weighted(BuildControllerClipSetBindings(&controller, {clip.clip}));
    for (size_t v = 0; v < weighted->constant.values.size(); ++v)
        EXPECT_EQ(weighted->constant.layerMasks[1][v], 1) << v;
    masked.m_SkeletonMask = nullptr;
    layers[0] = nullptr;
    layers[1] = nullptr;
    controller.m_LayerArray = nullptr;
    controller.m_Values = nullptr;
    values.m_ValueArray = nullptr;
    mask.m_Data = nullptr;
}
