#pragma once

// Clips made in memory for the value-set and binding tests: transform bindings by path and kind,
// and a clip whose first curves are sampled and whose remaining ones are constants.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/MuscleClip.h"

#include <cstdint>
#include <utility>
#include <vector>

inline GenericBinding TransformBinding(uint32_t path, uint32_t kind, uint8_t customType = 0)
{
    GenericBinding binding;
    binding.path = path;
    binding.attribute = kind;
    binding.classID = 4;
    binding.customType = customType;
    return binding;
}

// A clip whose first `varying` curves are sampled and whose remaining ones are the constants.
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
