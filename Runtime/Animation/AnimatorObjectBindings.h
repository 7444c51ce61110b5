#pragma once

// Binding an animator's value set to the objects below its game object, and writing evaluated
// values back. Transforms are found by the CRC-32 of their paths and matched against the avatar's
// skeleton and the set's transform bindings; float and object-reference bindings are bound
// through the generic binding registry; trailing constant transform bindings that already equal
// the objects are cut off. Two hierarchy forms exist: the full one (every transform exists) and
// the optimized one (only the exposed transforms directly below the root; the skeleton pose
// drives them). Every bound target is watched: when it is destroyed, its entries become unbound,
// so writers never reach a dead object. Main thread.

#include "Runtime/Animation/ClipSetBindings.h"

#include <cstdint>
#include <vector>

class Object;
class Transform;

namespace veltrin
{
struct ValueArray;
struct ValueArrayConstant;
namespace memory
{
class Allocator;
}
namespace skeleton
{
struct SkeletonPose;
}
namespace animation
{
struct AvatarConstant;
struct ControllerConstant;
} // namespace animation
} // namespace veltrin

struct TransformPathEntry
{
    // CRC-32 of the path below the root, names joined by "/"; 0 for the root.
    uint32_t path;
    Transform* transform;
    // The matching avatar skeleton node (skeleton form) or skeleton name id (name form); −1 none.
    int32_t skeletonIndex;
};

// Depth first, children in order; the root first.
void CollectTransformPaths(Transform& root, std::vector<TransformPathEntry>& out,
                           const veltrin::animation::AvatarConstant* avatar, bool skeletonForm);

// An exposed transform of the optimized form: its skeleton name index and the skeleton node that
// feeds it (the skinned mesh's root bone for a skinned renderer).
struct ExposedTransform
{
    Transform* transform;
    int32_t nameIndex;
    int32_t skinIndex;
};

struct AvatarTransformBindings
{
    // Full form: per avatar skeleton node, the bound transform or null.
    std::vector<Transform*> skeletonTransforms;
    int32_t changeMask = 0;
    // Instance id of the root's game object; 0 when it has none.
    int32_t rootId = 0;
    // Optimized form only.
    std::vector<ExposedTransform> exposed;
    // Full form: the skeleton's pose, filled from the bound transforms.
    veltrin::skeleton::SkeletonPose* skeletonPose = nullptr;
    // Objects this record listens to for destruction; a destroyed one is unbound everywhere here.
    std::vector<Object*> watched;
};

// Full form: binds the transforms the human rig needs (the first human bone and its ancestors,
// then every human bone). Indices in the avatar's data that name no skeleton node bind nothing.
AvatarTransformBindings* CreateAvatarTransformBindings(Transform& root, const veltrin::animation::AvatarConstant* avatar,
                                                       veltrin::memory::Allocator& allocator);
// Optimized form: the root's children with a skeleton name or a skinned mesh root bone.
AvatarTransformBindings* CreateExposedTransformBindings(Transform& root, const veltrin::animation::AvatarConstant* avatar,
                                                        veltrin::memory::Allocator& allocator);
void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, veltrin::memory::Allocator& allocator);

struct BoundTransform
{
    uint32_t kind;
    Transform* target;
};

// The value layout an animator evaluates into, the defaults read from the objects, and which values
// drive which skeleton node.
struct BindingEvaluationMemory
{
    veltrin::ValueArrayConstant* values = nullptr;
    veltrin::ValueArray* defaults = nullptr;
    // Three entries per avatar skeleton node (position, rotation and scale index, −1 each); empty
    // without an avatar skeleton.
    std::vector<int32_t> skeletonMap;
    // Per controller layer: whether it affects the avatar's root-motion bone.
    std::vector<uint8_t> layerRootFlags;
    const veltrin::animation::AvatarConstant* avatar = nullptr;
    const veltrin::animation::ControllerConstant* controller = nullptr;
    // The animation set the values were bound from; its clip set bindings own it.
    const AnimationSet* animationSet = nullptr;
};

struct AnimatorPropertyBindings
{
    std::vector<BoundTransform> transforms;
    std::vector<BoundProperty> floats;
    std::vector<BoundProperty> references;
    // Optimized form: per exposed transform, whether its node or an ancestor has a scale binding.
    std::vector<uint8_t> exposedScaleFlags;
    int32_t changeMask = 0;
    // The root or some bound transform is a rect transform: transforms are written on change only.
    bool hasRectTransform = false;
    BindingEvaluationMemory* memory = nullptr;
    // The constant optimisation left every constant transform binding out.
    bool constantsSkipped = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
    // Objects this record listens to for destruction; a destroyed one is unbound everywhere here.
    std::vector<Object*> watched;
};

AnimatorPropertyBindings* CreateAnimatorPropertyBindings(const ClipSetBindings& set, Transform& root,
                                                         const veltrin::animation::AvatarConstant* avatar,
                                                         const veltrin::animation::ControllerConstant* controller,
                                                         bool constantOptimization, veltrin::memory::Allocator& allocator);
AnimatorPropertyBindings* CreateOptimizedPropertyBindings(const ClipSetBindings& set, Transform& root,
                                                          const veltrin::animation::AvatarConstant* avatar,
                                                          const veltrin::animation::ControllerConstant* controller,
                                                          const AvatarTransformBindings& exposed,
                                                          bool constantOptimization, veltrin::memory::Allocator& allocator);
void DestroyAnimatorPropertyBindings(AnimatorPropertyBindings* bindings, veltrin::memory::Allocator& allocator);

// The number of leading transform bindings that must be bound: bindings after it are constant and
// already equal (within 0.00001) to the current values. current(i, out) fills binding i's current
// values (3, or 4 for a rotation) and answers false for a binding without a target.
template <class Current>
uint64_t CountTransformBindingsToWrite(const ClipSetBindings& set, Current current);

// Writing, from the evaluated values V (the memory's layout). Running indices advance for every
// binding of their kind, written or not; the skipped transform (the root under root motion) is
// left alone.
void WriteBoundTransforms(AnimatorPropertyBindings& bindings, const veltrin::ValueArray& values, const Transform* skipped);
void WriteBoundFloats(AnimatorPropertyBindings& bindings, const veltrin::ValueArray& values);
void WriteBoundReferences(AnimatorPropertyBindings& bindings, const veltrin::ValueArray& values);
bool RootTransformNeedsWrite(const AnimatorPropertyBindings& bindings, bool skipRootMotion);
void WriteRootTransform(AnimatorPropertyBindings& bindings, const veltrin::ValueArray& values, Transform& root,
                        bool skipRootMotion);
// Nodes from first on with a bound transform take the pose's translation and normalised rotation.
void WriteSkeletonPoseToTransforms(const AvatarTransformBindings& bindings, const veltrin::skeleton::SkeletonPose& pose,
                                   uint32_t first);

template <class Current>
uint64_t CountTransformBindingsToWrite(const ClipSetBindings& set, Current current)
{
    uint64_t r = set.animatedTransformCount;
    size_t position = 0;
    for (size_t i = size_t(set.animatedTransformCount); i < set.transformBindings.size(); ++i)
    {
        const int width = set.transformBindings[i].kind == kClipSetRotation ? 4 : 3;
        if (position + size_t(width) > set.defaultValues.size())
            break;
        const float* constant = set.defaultValues.data() + position;
        position += size_t(width);
        float values[4];
        if (!current(i, values))
            continue;
        for (int c = 0; c < width; ++c)
            if (values[c] - constant[c] > 0.00001f || constant[c] - values[c] > 0.00001f)
            {
                r = i + 1;
                break;
            }
    }
    return r;
}
