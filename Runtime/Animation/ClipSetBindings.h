#pragma once

// The shared value set of the clips one animator plays: equal bindings merged across clips,
// classified (position, rotation, scale, float, object reference), put in a fixed order, with for
// every clip where each of its curves lands, and the transform curves that are constant and equal
// in every clip noticed so that they need not be written per frame. Built once per controller
// load or clip-list change, immutable afterwards. Main thread.

#include "Runtime/Modules/IAnimation.h"
#include "Runtime/Veltrin/Memory.h"

#include <cstdint>
#include <vector>

class AnimationClip;
struct AnimationSet;

namespace veltrin
{
struct ValueArrayConstant;
namespace animation
{
struct ControllerConstant;
}
} // namespace veltrin

enum ClipSetTransformKind : uint32_t
{
    kClipSetPosition = 1,
    kClipSetRotation = 2,
    kClipSetScale = 3,
    kClipSetEuler = 4,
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
    // What the evaluation reads: per clip where its curves land (an entry of a clip that
    // contributes nothing keeps -1 everywhere, a null clip's stays empty), the value layout, per
    // parameter the float that drives it, per layer the values it may write, and the gravity weight.
    // Owned; made from the allocator below.
    AnimationSet* animationSet = nullptr;
    veltrin::memory::VeltrinAllocator allocator{kMemAnimation};
};

// clips may hold null entries; clips without a muscle clip contribute nothing. With parameters,
// each parameter is driven by the animator float of its id. Null when memory runs out.
ClipSetBindings* BuildClipSetBindings(const std::vector<AnimationClip*>& clips, uint32_t layerCount,
                                      const veltrin::ValueArrayConstant* parameters = nullptr);
ClipSetBindings* BuildClipListBindings(const std::vector<AnimationClip*>& clips);
// The controller's layers and parameters, then one value mask per layer from its skeleton mask:
// floats always on; other values on when the mask is empty or lists their id (0: any element)
// with a weight above 0. Null for a null controller.
ClipSetBindings* BuildControllerClipSetBindings(const veltrin::animation::ControllerConstant* controller,
                                                const std::vector<AnimationClip*>& clips);
void DestroyClipSetBindings(ClipSetBindings* bindings);
