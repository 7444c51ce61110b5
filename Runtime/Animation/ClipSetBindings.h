#pragma once

// The shared value set of the clips one animator plays: equal bindings merged across clips,
// classified (position, rotation, scale, float, object reference), put in a fixed order, with for
// every clip where each of its curves lands, and the transform curves that are constant and equal
// in every clip noticed so that they need not be written per frame. Built once per controller
// load or clip-list change, immutable afterwards. Main thread.

#include "Runtime/Modules/IAnimation.h"

#include <cstdint>
#include <vector>

class AnimationClip;

namespace veltrin::animation
{
struct ControllerConstant;
}

enum ClipSetTransformKind : uint32_t
{
    kClipSetPosition = 1,
    kClipSetRotation = 2,
    kClipSetScale = 3,
    kClipSetEuler = 4,
};

// Per clip: where each set value's curve is in the clip (−1: the clip has none).
struct ClipSetClipRecord
{
    AnimationClip* clip = nullptr;
    int32_t curveCount = 0;
    std::vector<int16_t> positions, rotations, eulers, scales, floats, references;
    std::vector<int16_t> rotationOrders;
};

// One value of the set's layout: id (attribute, or path for transforms), value kind (1 float,
// 3 reference, 6 position, 7 rotation, 8 scale) and index within its kind.
struct ClipSetValue
{
    uint32_t id;
    uint32_t kind;
    uint32_t index;
};

// The runtime constant the evaluation reads (its least form here).
struct ClipSetConstant
{
    int32_t mode = -1;
    uint32_t layerCount = 0;
    bool hasRootMotion = false;
    std::vector<ClipSetClipRecord> clips;
    std::vector<ClipSetValue> values;
    int32_t gravityWeightIndex = -1;
    // Per controller parameter, the float value it drives (−1 none).
    std::vector<int32_t> parameterMap;
    // Per layer, one flag per value.
    std::vector<std::vector<uint8_t>> layerMasks;
};

struct ClipSetTransformBinding
{
    uint32_t path;
    uint32_t kind;
};

struct ClipSetBindings
{
    std::vector<GenericBinding> floatBindings;
    std::vector<GenericBinding> referenceBindings;
    // Leading transform bindings driven by a varying curve in some clip.
    uint64_t animatedTransformCount = 0;
    std::vector<ClipSetTransformBinding> transformBindings;
    // For every constant transform binding, in transform order, its 3 (4 for rotations) values.
    std::vector<float> defaultValues;
    ClipSetConstant constant;
};

// clips may hold null entries; clips without a muscle clip contribute nothing.
ClipSetBindings* BuildClipSetBindings(const std::vector<AnimationClip*>& clips, uint32_t layerCount);
ClipSetBindings* BuildClipListBindings(const std::vector<AnimationClip*>& clips);
// The controller's layers and parameters, then one value mask per layer from its skeleton mask:
// floats always on; other values on when the mask is empty or lists their id (0: any element)
// with a weight above 0. Null for a null controller.
ClipSetBindings* BuildControllerClipSetBindings(const veltrin::animation::ControllerConstant* controller,
                                                const std::vector<AnimationClip*>& clips);
void DestroyClipSetBindings(ClipSetBindings* bindings);
