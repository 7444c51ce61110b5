#pragma once

// Binding an animator's value set to the objects below its game object, in the full-hierarchy
// form: transforms found by the CRC-32 of their paths, matched against the avatar's skeleton and
// the set's transform bindings, float and object-reference bindings bound through the generic
// binding registry, and trailing constant transform bindings that already equal the objects cut
// off. Every bound target is watched: when it is destroyed, its entries become unbound, so writers
// never reach a dead object. Writing copies evaluated values into the bound targets. Main thread.

#include "Runtime/Animation/ClipSetBindings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

class Transform;

namespace veltrin::animation
{
struct AvatarConstant;
}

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

class Object;

struct AvatarTransformBindings
{
    // Per avatar skeleton node, the bound transform or null.
    std::vector<Transform*> skeletonTransforms;
    int32_t changeMask = 0;
    // Objects this record listens to for destruction; a destroyed one is unbound everywhere here.
    std::vector<Object*> watched;
};

// Binds the transforms the human rig needs: the first human bone and its ancestors, then every
// human bone. Indices in the avatar's data that name no skeleton node bind nothing.
AvatarTransformBindings* CreateAvatarTransformBindings(Transform& root, const veltrin::animation::AvatarConstant* avatar);
void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings);

struct BoundTransform
{
    uint32_t kind;
    Transform* target;
};

struct AnimatorPropertyBindings
{
    std::vector<BoundTransform> transforms;
    std::vector<BoundProperty> floats;
    std::vector<BoundProperty> references;
    int32_t changeMask = 0;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
    // The constant optimisation left every constant transform binding out.
    bool constantsSkipped = false;
    // Objects this record listens to for destruction; a destroyed one is unbound everywhere here.
    std::vector<Object*> watched;
};

// The values an evaluation produced, by kind, in the set's order.
struct AnimatorValues
{
    std::vector<Vector3f> positions;
    std::vector<Quaternionf> rotations;
    std::vector<Vector3f> scales;
    std::vector<float> floats;
    std::vector<int32_t> references;
};

AnimatorPropertyBindings* CreateAnimatorPropertyBindings(const ClipSetBindings& set, Transform& root,
                                                         const veltrin::animation::AvatarConstant* avatar,
                                                         bool constantOptimization);
void DestroyAnimatorPropertyBindings(AnimatorPropertyBindings* bindings);

// The number of leading transform bindings that must be bound: bindings after it are constant and
// already equal (within 0.00001) to the mapped transforms.
uint64_t CountTransformBindingsToWrite(const ClipSetBindings& set, const std::vector<Transform*>& mapped);

// Running indices advance for every binding of their kind, written or not; the skipped transform
// (the root under root motion) is left alone.
void WriteBoundTransforms(AnimatorPropertyBindings& bindings, const AnimatorValues& values, const Transform* skipped);
void WriteBoundFloats(AnimatorPropertyBindings& bindings, const AnimatorValues& values);
void WriteBoundReferences(AnimatorPropertyBindings& bindings, const AnimatorValues& values);
