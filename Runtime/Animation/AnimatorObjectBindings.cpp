/*
 * Ties an animation set's bindings to the objects below an animator's root, and writes evaluated
 * values and poses into them. Both kinds of record start from a walk of the hierarchy that gives
 * each transform a path hash; the hash selects the target of a binding or the skeleton node.
 * Values are found by position: building, default reading and writing count the bindings of each
 * kind in the same order, so an entry without a target still uses up its index. Destroy listeners
 * clear dead targets from the records, and destroying a record removes its listeners first.
 */
#include "Runtime/Animation/AnimatorObjectBindings.h"

#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/EventManager.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Veltrin/Avatar/AvatarConstant.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/Skeleton.h"
#include "Runtime/Veltrin/ValueArray.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
using veltrin::ValueArray;
using veltrin::animation::AvatarConstant;
using veltrin::animation::ControllerConstant;
using veltrin::skeleton::Skeleton;
using veltrin::skeleton::SkeletonPose;

constexpr ClassID kRectTransformClassID = 224;
// 180 divided by pi: an angle of 1.5708 radians becomes 90 degrees.
constexpr float kRadiansToDegrees = 57.295779513f;

// Null for a null avatar as well as for an avatar without a skeleton, so callers test one pointer
// only.
const Skeleton* SkeletonOf(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

// A skeleton without a node array counts as empty. Callers rely on this: a result above 0 means
// that both the skeleton and its m_Node can be read up to that count.
uint32_t NodeCount(const AvatarConstant* avatar)
{
    const Skeleton* skeleton = SkeletonOf(avatar);
    return skeleton != nullptr && !skeleton->m_Node.IsNull() ? skeleton->m_Count : 0;
}

// Linear search by path hash that returns the first match, or -1 without a skeleton, without ids
// or without a match. It reads m_ID only, so it does not depend on the node array that NodeCount
// asks for.
int32_t FindNode(const AvatarConstant* avatar, uint32_t path)
{
    const Skeleton* skeleton = SkeletonOf(avatar);
    if (skeleton == nullptr || skeleton->m_ID.IsNull())
        return -1;
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
        if (skeleton->m_ID[i] == path)
            return int32_t(i);
    return -1;
}

// The flag picks the list the index refers to: the skeleton's nodes when it is true, the avatar's
// skeleton name ids when it is false. A caller must read the index by the form it asked for; -1
// means not found in either.
int32_t SkeletonIndexOf(uint32_t path, const AvatarConstant* avatar, bool skeletonForm)
{
    if (avatar == nullptr)
        return -1;
    if (skeletonForm)
        return FindNode(avatar, path);
    if (avatar->m_SkeletonNameIDArray.IsNull())
        return -1;
    for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray[i] == path)
            return int32_t(i);
    return -1;
}

// Depth-first, parent before children and siblings in child order. The root's own name is not part
// of any path: a child Arm of the root gets "Arm" and its child Hand gets "Arm/Hand". These
// strings are hashed, so renaming or reparenting an object changes which bindings reach it after
// the next collection.
void Collect(Transform& transform, const std::string& path, std::vector<TransformPathEntry>& out,
             const AvatarConstant* avatar, bool skeletonForm)
{
    const uint32_t hash = Crc32(path.c_str());
    out.push_back({hash, &transform, SkeletonIndexOf(hash, avatar, skeletonForm)});
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform& child = transform.GetChild(i);
        const std::string name = child.GetGameObject().GetName();
        Collect(child, path.empty() ? name : path + "/" + name, out, avatar, skeletonForm);
    }
}

// Siblings of the same name share a path and therefore a hash; the first one in hierarchy order
// wins. The result points into the list, so it holds only while the list is not changed.
const TransformPathEntry* FirstWithPath(const std::vector<TransformPathEntry>& entries, uint32_t path)
{
    for (const TransformPathEntry& entry : entries)
        if (entry.path == path)
            return &entry;
    return nullptr;
}

bool HasHumanSkeleton(const AvatarConstant* avatar)
{
    return avatar != nullptr && !avatar->m_Human.IsNull() && !avatar->m_Human->m_Skeleton.IsNull() &&
           avatar->m_Human->m_Skeleton->m_Count > 0;
}

// Whether the node is a bone the human rig drives (bounded by the reverse index list).
bool IsHumanBone(const AvatarConstant* avatar, int32_t node)
{
    // An index outside the reverse list counts as no human bone, so a binding on such a node stays
    // with its transform.
    if (!HasHumanSkeleton(avatar) || node < 0 || uint32_t(node) >= avatar->m_HumanSkeletonReverseIndexCount ||
        avatar->m_HumanSkeletonReverseIndexArray.IsNull())
        return false;
    return avatar->m_HumanSkeletonReverseIndexArray[size_t(node)] != -1;
}

// The slot of a transform kind among the position, rotation (rotations and Euler angles) and
// scale values; −1 for another kind.
int KindSlot(uint32_t kind)
{
    switch (kind)
    {
    case kClipSetPosition:
        return 0;
    case kClipSetRotation:
    case kClipSetEuler:
        return 1;
    case kClipSetScale:
        return 2;
    default:
        return -1;
    }
}

bool IsRectTransform(const Transform& transform) { return IsDerivedFrom(transform, kRectTransformClassID); }

// Runs while a bound object is being destroyed. userData is the record given to Watch, so the
// record has to stay at its address until Unwatch has removed the listener.
void OnPropertyTargetEvent(void* userData, Object* object, uint32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    auto& bindings = *static_cast<AnimatorPropertyBindings*>(userData);
    // Entries are emptied and not erased: the writers count through this list to find each value,
    // and removing one would shift all later bindings of its kind to the wrong value.
    for (BoundTransform& bound : bindings.transforms)
        if (bound.target == object)
            bound.target = nullptr;
    // An object may carry several bound properties, so both lists are searched to the end.
    // Resetting in place keeps entry i paired with value i.
    for (std::vector<BoundProperty>* list : {&bindings.floats, &bindings.references})
        for (BoundProperty& bound : *list)
            if (bound.targetObject == object)
                bound = BoundProperty();
    // Unwatch calls RemoveEvent on everything in this list, so the dying object must leave it now.
    std::erase(bindings.watched, object);
}

// The counterpart for avatar records. Slots are cleared in place because the position in
// skeletonTransforms is the node number and exposedScaleFlags runs parallel to the exposed list.
void OnAvatarTargetEvent(void* userData, Object* object, uint32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    auto& bindings = *static_cast<AvatarTransformBindings*>(userData);
    for (Transform*& transform : bindings.skeletonTransforms)
        if (transform == object)
            transform = nullptr;
    for (ExposedTransform& exposed : bindings.exposed)
        if (exposed.transform == object)
            exposed.transform = nullptr;
    std::erase(bindings.watched, object);
}

// One listener per object and record.
void Watch(Object* object, ObjectEventCallback callback, void* userData, std::vector<Object*>& watched)
{
    // A transform with a position and a rotation binding comes by twice; the check keeps it to one
    // listener and one entry in watched, so one removal in Unwatch is enough.
    if (object == nullptr || HasEvent(*object, callback, userData))
        return;
    AddEvent(*object, callback, userData);
    watched.push_back(object);
}

void Unwatch(ObjectEventCallback callback, void* userData, std::vector<Object*>& watched)
{
    // Each object here is still alive, as the event callbacks take destroyed ones out of the list.
    for (Object* object : watched)
        RemoveEvent(*object, callback, userData);
    watched.clear();
}

// Current values of a transform binding, as its constant stores them: a position or scale, a
// rotation's four components, or Euler angles in degrees in the default rotation order.
void CurrentValues(uint32_t kind, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale,
                   float out[4])
{
    // Positions, scales and Euler angles fill three components and leave out[3] as it was; an
    // unknown kind writes nothing.
    switch (kind)
    {
    case kClipSetPosition:
        out[0] = position.x, out[1] = position.y, out[2] = position.z;
        break;
    case kClipSetScale:
        out[0] = scale.x, out[1] = scale.y, out[2] = scale.z;
        break;
    case kClipSetRotation:
        out[0] = rotation.x, out[1] = rotation.y, out[2] = rotation.z, out[3] = rotation.w;
        break;
    case kClipSetEuler:
    {
        // The rotation is normalised first because the conversion to angles expects unit length. A
        // rotation of pi/2 about one axis comes out as 90.
        const Vector3f euler = QuaternionToEuler(NormalizeSafe(rotation), kRotationOrderZXY) * kRadiansToDegrees;
        out[0] = euler.x, out[1] = euler.y, out[2] = euler.z;
        break;
    }
    default:
        break;
    }
}

Vector3f ToVector(const veltrin::float4& v) { return Vector3f(v.x, v.y, v.z); }
Quaternionf ToQuaternion(const veltrin::float4& v) { return Quaternionf(v.x, v.y, v.z, v.w); }
// The fourth component is set to 0, so nothing undefined gets into the pose or the value array.
veltrin::float4 FromVector(const Vector3f& v) { return veltrin::float4(v.x, v.y, v.z, 0.0f); }
veltrin::float4 FromQuaternion(const Quaternionf& q) { return veltrin::float4(q.x, q.y, q.z, q.w); }

// A rect transform hierarchy is written on change only; otherwise the value is written and the
// change marked pending either way. Changes go out when the caller dispatches them.
void WritePosition(Transform& target, const Vector3f& value, bool onChangeOnly)
{
    target.SetLocalPositionSilently(value);
    if (!onChangeOnly)
        target.RaisePendingChanges(kPositionChanged);
}

void WriteRotation(Transform& target, const Quaternionf& value, bool onChangeOnly)
{
    // An evaluated rotation need not have unit length, so it is normalised before it reaches the
    // transform. Position and scale are stored as they come.
    target.SetLocalRotationSilently(NormalizeSafe(value));
    if (!onChangeOnly)
        target.RaisePendingChanges(kRotationChanged);
}

void WriteScale(Transform& target, const Vector3f& value, bool onChangeOnly)
{
    target.SetLocalScaleSilently(value);
    if (!onChangeOnly)
        target.RaisePendingChanges(kScaleChanged);
}

// The first N values of the set's layout as a value constant.
veltrin::ValueArrayConstant* CreateLayoutConstant(const AnimationSet& set, size_t count,
                                                  veltrin::memory::Allocator& allocator)
{
    // The count is capped at the layout's own, so a caller may ask for more values than the layout
    // holds and gets all of them.
    const veltrin::ValueArrayConstant& layout = *set.valuesConstant;
    return veltrin::CloneValueArrayConstant(layout, uint32_t(std::min(count, size_t(layout.m_Count))), allocator);
}

// Whether a layer affects the avatar's root-motion bone: an empty mask does; otherwise the weight
// of the mask element naming that bone (id 0 without one) must be above 0.
bool LayerAffectsRoot(const veltrin::animation::LayerConstant* layer, uint32_t rootBoneId)
{
    // A missing layer is treated like a missing mask: nothing restricts it, so it affects the
    // root.
    const veltrin::animation::SkeletonMask* mask = layer != nullptr ? layer->m_SkeletonMask.Get() : nullptr;
    if (mask == nullptr || mask->m_Count == 0 || mask->m_Data.IsNull())
        return true;
    // The first element naming the bone decides. A weight of 0.5 gives true and a weight of 0
    // gives false, whatever later elements say.
    for (uint32_t i = 0; i < mask->m_Count; ++i)
        if (mask->m_Data[i].m_PathHash == rootBoneId)
            return mask->m_Data[i].m_Weight > 0.0f;
    // A mask with elements that leaves the bone out excludes it.
    return false;
}

// Builds what the evaluation reads besides the targets. The avatar, controller and animation set
// are only pointed to and must outlive the result; the value constant and the default values are
// created here and belong to it. The layout comes first because the default array is built from
// it.
BindingEvaluationMemory* CreateBindingEvaluationMemory(const ControllerConstant* controller, const AnimationSet& set,
                                                       size_t valueCount, const AvatarConstant* avatar,
                                                       veltrin::memory::Allocator& allocator)
{
    auto* memory = new BindingEvaluationMemory();
    memory->avatar = avatar;
    memory->controller = controller;
    memory->animationSet = &set;
    memory->values = CreateLayoutConstant(set, valueCount, allocator);
    // Positions start at zero, rotations as the identity and scales as one until they are read.
    if (memory->values != nullptr)
        memory->defaults = veltrin::CreateValueArray(memory->values, allocator);
    // Three entries for each node, in the order position, rotation, scale, so node 4 owns entries
    // 12 to 14. -1 means that no value drives that part of the node. Without skeleton nodes the
    // map stays empty, which MapSkeletonNodesToValues takes as nothing to do.
    if (const uint32_t nodes = NodeCount(avatar); nodes > 0)
        memory->skeletonMap.assign(size_t(nodes) * 3, -1);
    if (controller != nullptr)
    {
        const Skeleton* skeleton = SkeletonOf(avatar);
        const int32_t rootBone = avatar != nullptr ? avatar->m_RootMotionBoneIndex : -1;
        // The index is checked against the skeleton before it is used; without a usable
        // root-motion bone the id is 0, and LayerAffectsRoot then looks for that id in the masks.
        const uint32_t rootBoneId = skeleton != nullptr && !skeleton->m_ID.IsNull() && rootBone >= 0 &&
                                            uint32_t(rootBone) < skeleton->m_Count
                                        ? skeleton->m_ID[size_t(rootBone)]
                                        : 0;
        // One flag for each layer, in layer order, so the layer number is the index. Without a
        // controller the list stays empty.
        for (uint32_t layer = 0; layer < controller->m_LayerCount; ++layer)
            memory->layerRootFlags.push_back(
                LayerAffectsRoot(controller->m_LayerArray[layer].Get(), rootBoneId) ? 1 : 0);
    }
    return memory;
}

// Needs the allocator the memory was created with. Either array may be null when its creation gave
// nothing; the avatar, controller and set are left alone because they are not owned.
void DestroyBindingEvaluationMemory(BindingEvaluationMemory* memory, veltrin::memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    if (memory->defaults != nullptr)
        veltrin::DestroyValueArray(memory->defaults, allocator);
    if (memory->values != nullptr)
        veltrin::DestroyValueArrayConstant(memory->values, allocator);
    delete memory;
}

// For each of the first n transform bindings with a skeleton node, the node's slot of its kind
// takes the binding's running index within the kind.
template <class NodeOf>
void MapSkeletonNodesToValues(const ClipSetBindings& set, uint64_t n, BindingEvaluationMemory& memory, NodeOf nodeOf)
{
    if (memory.skeletonMap.empty())
        return;
    int32_t running[3] = {0, 0, 0};
    for (size_t i = 0; i < size_t(n) && i < set.transformBindings.size(); ++i)
    {
        // Euler and quaternion rotations share slot 1, so they also share one running index.
        const int slot = KindSlot(set.transformBindings[i].kind);
        if (slot < 0)
            continue;
        const int32_t node = nodeOf(i);
        // If two bindings name the same node and kind, the later one replaces the earlier in the
        // map.
        if (node >= 0 && size_t(node) * 3 + 2 < memory.skeletonMap.size())
            memory.skeletonMap[size_t(node) * 3 + size_t(slot)] = running[slot];
        // Counted even when the binding has no node, because its value still takes a place in the
        // array. With positions on node 2, on no node and on node 5, entry 6 gets 0 and entry 15
        // gets 2.
        ++running[slot];
    }
}

// Floats and references from their live targets, then the controller's parameter defaults into
// the values they drive.
void ReadPropertyDefaults(const AnimatorPropertyBindings& bindings, const AnimationSet& set,
                          const ControllerConstant* controller, ValueArray& defaults)
{
    // Binding i owns value i. An unbound entry is skipped and keeps the value the array was
    // created with.
    for (size_t i = 0; i < bindings.floats.size() && i < defaults.m_FloatCount; ++i)
        if (bindings.floats[i].bindType != kBindTypeNone)
            defaults.m_FloatValues[i] = GetBoundFloat(bindings.floats[i]);
    for (size_t i = 0; i < bindings.references.size() && i < defaults.m_IntCount; ++i)
        if (bindings.references[i].bindType != kBindTypeNone)
            defaults.m_IntValues[i] = GetBoundObjectReference(bindings.references[i]);
    // This comes after the live values on purpose: where a parameter drives a curve, its default
    // replaces what was read from the object.
    const veltrin::ValueArrayConstant* parameters = controller != nullptr ? controller->m_Values.Get() : nullptr;
    const ValueArray* parameterDefaults = controller != nullptr ? controller->m_DefaultValues.Get() : nullptr;
    if (parameters == nullptr || parameterDefaults == nullptr)
        return;
    for (uint32_t p = 0; p < parameters->m_Count && p < set.valueCount; ++p)
    {
        // Maps the parameter to the float value it drives; a negative entry drives none. If
        // curveOfValue[2] is 5 and parameter 2 has m_Index 1, float 1 of the parameter defaults
        // goes to float value 5. Parameters of other types are passed over.
        const int32_t target = set.curveOfValue[p];
        const veltrin::ValueConstant& parameter = parameters->m_ValueArray[p];
        if (target < 0 || uint32_t(target) >= defaults.m_FloatCount || parameter.m_Type != veltrin::kFloatType ||
            parameter.m_Index >= parameterDefaults->m_FloatCount)
            continue;
        defaults.m_FloatValues[size_t(target)] = parameterDefaults->m_FloatValues[parameter.m_Index];
    }
}

// Floats and references bound to the transform each one's path selects.
template <class TransformFor>
void BindProperties(const ClipSetBindings& set, AnimatorPropertyBindings& bindings, TransformFor transformFor)
{
    // One entry is added for each binding, also when its path selects no transform. Leaving those
    // out would pair every later property with the wrong value.
    GenericBindingRegistry& registry = GetGenericBindingRegistry();
    for (const GenericBinding& binding : set.floatBindings)
    {
        BoundProperty bound;
        if (Transform* transform = transformFor(binding.path))
            registry.BindGenericBinding(binding, *transform, bound);
        bindings.floats.push_back(bound);
    }
    for (const GenericBinding& binding : set.referenceBindings)
    {
        BoundProperty bound;
        if (Transform* transform = transformFor(binding.path))
            registry.BindObjectReferenceBinding(binding, *transform, bound);
        bindings.references.push_back(bound);
    }
}

// Call this once the target lists are filled, since it watches only what they hold at that moment.
// Empty targets are ignored by Watch.
void WatchTargets(AnimatorPropertyBindings& bindings)
{
    for (const BoundTransform& bound : bindings.transforms)
        Watch(bound.target, &OnPropertyTargetEvent, &bindings, bindings.watched);
    for (std::vector<BoundProperty>* list : {&bindings.floats, &bindings.references})
        for (const BoundProperty& bound : *list)
            Watch(bound.targetObject, &OnPropertyTargetEvent, &bindings, bindings.watched);
}

// How many values remain when only the first n transform bindings are kept: each dropped binding
// takes one off the layout's count. With 10 bindings, n = 7 and 24 values, the result is 21. n
// must not exceed the number of bindings, or the subtraction wraps; a cut larger than the layout
// gives 0.
size_t LayoutCount(const ClipSetBindings& set, uint64_t n)
{
    const size_t cut = set.transformBindings.size() - size_t(n);
    const size_t count = set.animationSet->valuesConstant->m_Count;
    return count >= cut ? count - cut : 0;
}
} // namespace

// Appends without clearing the list. The root comes first, with the empty path, so a binding with
// that path selects the root itself.
void CollectTransformPaths(Transform& root, std::vector<TransformPathEntry>& out, const AvatarConstant* avatar,
                           bool skeletonForm)
{
    Collect(root, std::string(), out, avatar, skeletonForm);
}

// Pairs the nodes the human rig needs with transforms and takes their current local pose as the
// starting pose. Transforms on other nodes are not recorded, so a null slot means either not
// needed or not found in the hierarchy.
AvatarTransformBindings* CreateAvatarTransformBindings(Transform& root, const AvatarConstant* avatar,
                                                       veltrin::memory::Allocator& allocator)
{
    auto* bindings = new AvatarTransformBindings();
    bindings->rootId = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    std::vector<TransformPathEntry> entries;
    CollectTransformPaths(root, entries, avatar, true);
    const uint32_t nodeCount = NodeCount(avatar);
    bindings->skeletonTransforms.assign(nodeCount, nullptr);
    // An avatar without nodes gets a record without a pose, which is why the destroy function
    // tests the pointer.
    if (nodeCount == 0)
        return bindings;
    bindings->skeletonPose = veltrin::skeleton::CreateSkeletonPose(nodeCount, allocator);
    const Skeleton* skeleton = SkeletonOf(avatar);
    std::vector<uint8_t> needed(nodeCount, 0);
    auto inRange = [nodeCount](int32_t index) { return index >= 0 && uint32_t(index) < nodeCount; };
    // Without human bone indices no node is marked, and all transform slots stay null.
    if (avatar->m_HumanSkeletonIndexCount > 0 && !avatar->m_HumanSkeletonIndexArray.IsNull())
    {
        // The first human bone and its ancestors; a parent index out of range ends the climb, and
        // the step count is bounded so that a parent loop in the data cannot hold it.
        int32_t node = avatar->m_HumanSkeletonIndexArray[0];
        // If the first human bone is node 3 with parent 1, whose parent is 0, nodes 3, 1 and 0 are
        // marked, and the parent index -1 of node 0 ends the loop.
        for (uint32_t steps = 0; inRange(node) && steps < nodeCount; ++steps)
        {
            needed[size_t(node)] = 1;
            node = skeleton->m_Node[size_t(node)].m_ParentId;
        }
        // The other bones are marked without a climb: an ancestor of theirs counts only if it is
        // in the list too or lies above the first bone.
        for (uint32_t i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
            if (const int32_t bone = avatar->m_HumanSkeletonIndexArray[i]; inRange(bone))
                needed[size_t(bone)] = 1;
    }
    // The first transform found for a node keeps it, so a later duplicate path does not replace
    // it.
    for (const TransformPathEntry& entry : entries)
    {
        if (!inRange(entry.skeletonIndex) || needed[size_t(entry.skeletonIndex)] == 0 ||
            bindings->skeletonTransforms[size_t(entry.skeletonIndex)] != nullptr)
            continue;
        bindings->skeletonTransforms[size_t(entry.skeletonIndex)] = entry.transform;
        bindings->changeMask = 3;
    }
    for (uint32_t node = 0; node < nodeCount; ++node)
        if (const Transform* transform = bindings->skeletonTransforms[node])
        {
            // Only position and rotation are read; the scale, and the nodes without a transform,
            // keep what CreateSkeletonPose gave them.
            bindings->skeletonPose->m_X[node].t = FromVector(transform->GetLocalPosition());
            bindings->skeletonPose->m_X[node].q = FromQuaternion(transform->GetLocalRotation());
        }
    for (Transform* transform : bindings->skeletonTransforms)
        Watch(transform, &OnAvatarTargetEvent, bindings, bindings->watched);
    return bindings;
}

// For a hierarchy in which only the root's direct children stand for skeleton nodes. Indices come
// from the avatar's name ids here, and the record gets neither node transforms nor a pose.
AvatarTransformBindings* CreateExposedTransformBindings(Transform& root, const AvatarConstant* avatar,
                                                        veltrin::memory::Allocator&)
{
    auto* bindings = new AvatarTransformBindings();
    bindings->rootId = root.GetGameObjectPtr() != nullptr ? root.GetGameObjectPtr()->GetInstanceID() : 0;
    std::vector<TransformPathEntry> entries;
    CollectTransformPaths(root, entries, avatar, false);
    for (const TransformPathEntry& entry : entries)
    {
        // Deeper descendants are passed over, and so is the root, which is not its own parent.
        if (entry.transform->GetParent() != &root)
            continue;
        // The index starts as the child's own. If the child has a skinned mesh whose root bone
        // hash is found in the skeleton, that node takes its place; a hash of 0 or a failed lookup
        // keeps the child's own.
        int32_t skin = entry.skeletonIndex;
        const GameObject* object = entry.transform->GetGameObjectPtr();
        const SkinnedMeshRenderer* renderer = object != nullptr ? object->QueryComponent<SkinnedMeshRenderer>() : nullptr;
        if (const Mesh* mesh = renderer != nullptr ? renderer->GetMesh() : nullptr; mesh != nullptr)
            if (const uint32_t hash = mesh->GetRootBoneNameHash(); hash != 0)
                if (const int32_t node = FindNode(avatar, hash); node != -1)
                    skin = node;
        // A child with no name index of its own but a mesh root bone at node 7 is kept, as name
        // index -1 and skin index 7. One with neither is dropped.
        if (skin != -1)
            bindings->exposed.push_back({entry.transform, entry.skeletonIndex, skin});
    }
    for (const ExposedTransform& exposed : bindings->exposed)
        Watch(exposed.transform, &OnAvatarTargetEvent, bindings, bindings->watched);
    return bindings;
}

// The listeners go first because they hold the record's address; a target destroyed later would
// otherwise call into freed memory. The pose must go back to the allocator that made it.
void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, veltrin::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    Unwatch(&OnAvatarTargetEvent, bindings, bindings->watched);
    if (bindings->skeletonPose != nullptr)
        veltrin::skeleton::DestroySkeletonPose(bindings->skeletonPose, allocator);
    delete bindings;
}

// Binds a hierarchy whose transforms are all present. The order matters: targets are resolved
// first, the kept count n follows from their current values, and the target list, the value layout
// and the skeleton map are all cut to the same n. Defaults come last, as they need both the
// targets and the value array.
AnimatorPropertyBindings* CreateAnimatorPropertyBindings(const ClipSetBindings& set, Transform& root,
                                                         const AvatarConstant* avatar,
                                                         const ControllerConstant* controller, bool constantOptimization,
                                                         veltrin::memory::Allocator& allocator)
{
    std::vector<TransformPathEntry> entries;
    CollectTransformPaths(root, entries, avatar, true);

    // Transform bindings on bones of the human rig are left to the rig.
    const size_t count = set.transformBindings.size();
    // Runs parallel to the set's transform bindings. Null means that the path was not found or
    // that the node belongs to the human rig; both are treated as having no target.
    std::vector<const TransformPathEntry*> mapped(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        const TransformPathEntry* entry = FirstWithPath(entries, set.transformBindings[i].path);
        if (entry != nullptr && !IsHumanBone(avatar, entry->skeletonIndex))
            mapped[i] = entry;
    }
    // The callback hands out the current value of binding i, or false when it has no target.
    // Bindings from n on get no target, no map entry and no default; without the optimisation all
    // are kept.
    const uint64_t n = constantOptimization ? CountTransformBindingsToWrite(set,
                                                                           [&](size_t i, float out[4]) {
                                                                               if (mapped[i] == nullptr)
                                                                                   return false;
                                                                               const Transform& t = *mapped[i]->transform;
                                                                               CurrentValues(set.transformBindings[i].kind,
                                                                                             t.GetLocalPosition(),
                                                                                             t.GetLocalRotation(),
                                                                                             t.GetLocalScale(), out);
                                                                               return true;
                                                                           })
                                            : count;

    auto* bindings = new AnimatorPropertyBindings();
    // One rect transform, be it the root or any kept target, switches every write of this record
    // to the on-change form.
    bindings->hasRectTransform = IsRectTransform(root);
    int32_t running[3] = {0, 0, 0};
    for (size_t i = 0; i < size_t(n); ++i)
    {
        const uint32_t kind = set.transformBindings[i].kind;
        Transform* target = mapped[i] != nullptr ? mapped[i]->transform : nullptr;
        // Pushed even with a null target, so that the list keeps one entry for each kept binding.
        bindings->transforms.push_back({kind, target});
        const int slot = KindSlot(kind);
        if (target != nullptr)
        {
            bindings->hasRectTransform = bindings->hasRectTransform || IsRectTransform(*target);
            bindings->changeMask |= kind == kClipSetScale ? 11 : 3;
            // Remembers which value of each kind belongs to the root, for WriteRootTransform. If
            // the first position binding is on a child and the second on the root,
            // rootPositionIndex becomes 1.
            if (target == &root && slot >= 0)
                (slot == 0 ? bindings->rootPositionIndex
                           : (slot == 1 ? bindings->rootRotationIndex : bindings->rootScaleIndex)) = running[slot];
        }
        if (slot >= 0)
            ++running[slot];
    }
    // Uses the unfiltered path lookup: a property on an object that is also a human bone is still
    // bound, as only its transform is left to the rig.
    BindProperties(set, *bindings, [&](uint32_t path) {
        const TransformPathEntry* entry = FirstWithPath(entries, path);
        return entry != nullptr ? entry->transform : nullptr;
    });
    // True only if the kept count is exactly the number of animated transforms, that is, no
    // constant binding had to stay.
    bindings->constantsSkipped = constantOptimization && n == set.animatedTransformCount;

    // The layout is shortened to match n, so it must be built after the count. The memory keeps a
    // pointer to the set's animation set, which has to stay alive as long as these bindings.
    bindings->memory = CreateBindingEvaluationMemory(controller, *set.animationSet, LayoutCount(set, n), avatar, allocator);
    MapSkeletonNodesToValues(set, n, *bindings->memory,
                             [&](size_t i) { return mapped[i] != nullptr ? mapped[i]->skeletonIndex : -1; });
    // Done before the early return below, so that targets are also cleared on destruction when
    // there are no default values.
    WatchTargets(*bindings);

    if (bindings->memory->defaults == nullptr)
        return bindings;
    // Defaults: the transforms' current values at each kind's running index, then the properties.
    ValueArray& defaults = *bindings->memory->defaults;
    // A fresh count in list order, the same one MapSkeletonNodesToValues and WriteBoundTransforms
    // make; all three have to agree on which value belongs to which binding.
    int32_t index[3] = {0, 0, 0};
    for (const BoundTransform& bound : bindings->transforms)
    {
        const int slot = KindSlot(bound.kind);
        if (slot < 0)
            continue;
        // The index is taken before the target is tested, so a missing target leaves a gap that
        // keeps its initial default.
        const uint32_t at = uint32_t(index[slot]++);
        if (bound.target == nullptr)
            continue;
        // The shortened layout may hold fewer values of a kind than there are bindings, hence the
        // range tests. Euler bindings take the quaternion too, since they share the rotation
        // values.
        if (slot == 0 && at < defaults.m_PositionCount)
            defaults.m_PositionValues[at] = FromVector(bound.target->GetLocalPosition());
        else if (slot == 1 && at < defaults.m_QuaternionCount)
            defaults.m_QuaternionValues[at] = FromQuaternion(bound.target->GetLocalRotation());
        else if (slot == 2 && at < defaults.m_ScaleCount)
            defaults.m_ScaleValues[at] = FromVector(bound.target->GetLocalScale());
    }
    ReadPropertyDefaults(*bindings, *set.animationSet, controller, defaults);
    return bindings;
}

// Binds a hierarchy whose skeleton nodes mostly exist as pose data only. No transform target is
// recorded, so WriteBoundTransforms has nothing to write for this record; transform values reach
// the skeleton through the map instead. Properties bind to the transforms that do exist.
AnimatorPropertyBindings* CreateOptimizedPropertyBindings(const ClipSetBindings& set, Transform& root,
                                                          const AvatarConstant* avatar,
                                                          const ControllerConstant* controller,
                                                          const AvatarTransformBindings& exposed,
                                                          bool constantOptimization, veltrin::memory::Allocator& allocator)
{
    std::vector<TransformPathEntry> entries;
    CollectTransformPaths(root, entries, avatar, false);
    const Skeleton* skeleton = SkeletonOf(avatar);
    const SkeletonPose* avatarPose = avatar != nullptr ? avatar->m_AvatarSkeletonPose.Get() : nullptr;
    const SkeletonPose* defaultPose = avatar != nullptr ? avatar->m_DefaultPose.Get() : nullptr;
    const uint32_t nodeCount = NodeCount(avatar);
    // Gives null for a missing pose, a negative node or one past the pose's end, so the callers
    // need only one test.
    auto poseNode = [](const SkeletonPose* pose, int32_t node) -> const veltrin::xform* {
        return pose != nullptr && node >= 0 && uint32_t(node) < pose->m_Count && !pose->m_X.IsNull()
                   ? &pose->m_X[size_t(node)]
                   : nullptr;
    };

    const size_t count = set.transformBindings.size();
    std::vector<int32_t> nodes(count, -1);
    // Paths are looked up in the skeleton and not among the collected transforms, as a node can be
    // animated without an object of its own.
    for (size_t i = 0; i < count; ++i)
        nodes[i] = FindNode(avatar, set.transformBindings[i].path);
    // With no transforms to read, the values to compare come from the avatar's default pose. The
    // starting values further down come from its skeleton pose, which is a separate record.
    const uint64_t n = constantOptimization ? CountTransformBindingsToWrite(set,
                                                                           [&](size_t i, float out[4]) {
                                                                               const veltrin::xform* x =
                                                                                   poseNode(defaultPose, nodes[i]);
                                                                               if (x == nullptr)
                                                                                   return false;
                                                                               CurrentValues(set.transformBindings[i].kind,
                                                                                             ToVector(x->t),
                                                                                             ToQuaternion(x->q),
                                                                                             ToVector(x->s), out);
                                                                               return true;
                                                                           })
                                            : count;

    auto* bindings = new AnimatorPropertyBindings();
    bindings->hasRectTransform = IsRectTransform(root);
    // Floats and references bind to the collected transform whose name index is the node of the
    // binding's path.
    BindProperties(set, *bindings, [&](uint32_t path) -> Transform* {
        const int32_t node = FindNode(avatar, path);
        if (node < 0)
            return nullptr;
        // A node without a collected transform yields null, and the property then stays in the
        // list unbound.
        for (const TransformPathEntry& entry : entries)
            if (entry.skeletonIndex == node)
                return entry.transform;
        return nullptr;
    });
    bindings->constantsSkipped = constantOptimization && n == set.animatedTransformCount;

    // A scale binding marks its node; the mark runs from parent to child in node order (never into
    // a human bone of a human avatar), and each exposed transform takes its name index's mark.
    std::vector<uint8_t> scaled(nodeCount, 0);
    for (size_t i = 0; i < size_t(n); ++i)
        if (set.transformBindings[i].kind == kClipSetScale && nodes[i] >= 0 && uint32_t(nodes[i]) < nodeCount)
            scaled[size_t(nodes[i])] = 1;
    const bool human = HasHumanSkeleton(avatar);
    // One pass is enough when parents have lower numbers than their children: a scale on node 2
    // reaches its child 4 and then 4's child 6. A human bone stops the mark, and nodes below it
    // stay unmarked unless they have a scale binding of their own. Node 0 starts the order and
    // inherits nothing.
    for (uint32_t node = 1; node < nodeCount; ++node)
    {
        const int32_t parent = skeleton->m_Node[node].m_ParentId;
        if (parent >= 0 && uint32_t(parent) < nodeCount && scaled[size_t(parent)] != 0 &&
            !(human && IsHumanBone(avatar, int32_t(node))))
            scaled[node] = 1;
    }
    // Runs parallel to the exposed list, so that list must not be reordered afterwards. An entry
    // kept only for its mesh's root bone has name index -1 and gets 0.
    for (const ExposedTransform& entry : exposed.exposed)
        bindings->exposedScaleFlags.push_back(
            entry.nameIndex >= 0 && uint32_t(entry.nameIndex) < nodeCount ? scaled[size_t(entry.nameIndex)] : 0);

    bindings->memory = CreateBindingEvaluationMemory(controller, *set.animationSet, LayoutCount(set, n), avatar, allocator);
    // Human bones are mapped here as well, unlike in CreateAnimatorPropertyBindings, where they
    // are filtered out first.
    MapSkeletonNodesToValues(set, n, *bindings->memory, [&](size_t i) { return nodes[i]; });
    WatchTargets(*bindings);

    if (bindings->memory->defaults == nullptr)
        return bindings;
    // Transform defaults from the avatar's skeleton pose through the skeleton map.
    ValueArray& defaults = *bindings->memory->defaults;
    const std::vector<int32_t>& map = bindings->memory->skeletonMap;
    // Goes by node and not by binding. If node 2 has 4 in map entry 6, position value 4 takes that
    // node's position; -1 entries leave the array as it was.
    for (uint32_t node = 0; node < nodeCount && size_t(node) * 3 + 2 < map.size(); ++node)
    {
        const veltrin::xform* x = poseNode(avatarPose, int32_t(node));
        if (x == nullptr)
            continue;
        if (const int32_t at = map[node * 3]; at >= 0 && uint32_t(at) < defaults.m_PositionCount)
            defaults.m_PositionValues[size_t(at)] = x->t;
        if (const int32_t at = map[node * 3 + 1]; at >= 0 && uint32_t(at) < defaults.m_QuaternionCount)
            defaults.m_QuaternionValues[size_t(at)] = x->q;
        if (const int32_t at = map[node * 3 + 2]; at >= 0 && uint32_t(at) < defaults.m_ScaleCount)
            defaults.m_ScaleValues[size_t(at)] = x->s;
    }
    ReadPropertyDefaults(*bindings, *set.animationSet, controller, defaults);
    return bindings;
}

// Accepts null. The listeners are removed before anything is freed because they point at this
// record.
void DestroyAnimatorPropertyBindings(AnimatorPropertyBindings* bindings, veltrin::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    Unwatch(&OnPropertyTargetEvent, bindings, bindings->watched);
    DestroyBindingEvaluationMemory(bindings->memory, allocator);
    delete bindings;
}

// Copies the values to their targets in binding order. It sends no change messages itself, so the
// caller has to dispatch them afterwards.
void WriteBoundTransforms(AnimatorPropertyBindings& bindings, const ValueArray& values, const Transform* skipped)
{
    uint32_t index[3] = {0, 0, 0};
    const uint32_t limit[3] = {values.m_PositionCount, values.m_QuaternionCount, values.m_ScaleCount};
    for (const BoundTransform& bound : bindings.transforms)
    {
        const int slot = KindSlot(bound.kind);
        if (slot < 0)
            continue;
        // Taken before any test, so that a destroyed, skipped or missing target still uses up its
        // value and the next binding of the kind gets its own.
        const uint32_t at = index[slot]++;
        // The skipped transform is compared by address; a caller that leaves the root out here can
        // write it with WriteRootTransform. Values past the end of a shortened array are not read.
        if (bound.target == nullptr || bound.target == skipped || at >= limit[slot])
            continue;
        if (slot == 0)
            WritePosition(*bound.target, ToVector(values.m_PositionValues[at]), bindings.hasRectTransform);
        else if (slot == 1)
            WriteRotation(*bound.target, ToQuaternion(values.m_QuaternionValues[at]), bindings.hasRectTransform);
        else
            WriteScale(*bound.target, ToVector(values.m_ScaleValues[at]), bindings.hasRectTransform);
    }
}

void WriteBoundFloats(AnimatorPropertyBindings& bindings, const ValueArray& values)
{
    // The shorter of the two lengths bounds the write, and with nothing to write the value pointer
    // is not fetched at all.
    const size_t count = std::min(bindings.floats.size(), size_t(values.m_FloatCount));
    ::WriteBoundFloats(bindings.floats.data(), count > 0 ? values.m_FloatValues.Get() : nullptr, count);
}

void WriteBoundReferences(AnimatorPropertyBindings& bindings, const ValueArray& values)
{
    // Object references travel in the integer values, so the integer count is the bound here.
    const size_t count = std::min(bindings.references.size(), size_t(values.m_IntCount));
    ::WriteBoundReferences(bindings.references.data(), count > 0 ? values.m_IntValues.Get() : nullptr, count);
}

// Tells whether WriteRootTransform would have something to do. When root motion is skipped, only a
// scale binding counts; otherwise one of position, rotation or scale is enough. A root with only a
// position binding gives true normally and false when root motion is skipped.
bool RootTransformNeedsWrite(const AnimatorPropertyBindings& bindings, bool skipRootMotion)
{
    if (skipRootMotion || (bindings.rootPositionIndex == -1 && bindings.rootRotationIndex == -1))
        return bindings.rootScaleIndex != -1;
    return true;
}

// Writes the root from the indices remembered at binding time. The flag holds back position and
// rotation only, so an animated root scale is written in either case.
void WriteRootTransform(AnimatorPropertyBindings& bindings, const ValueArray& values, Transform& root,
                        bool skipRootMotion)
{
    const bool onChangeOnly = bindings.hasRectTransform;
    if (!skipRootMotion)
    {
        // -1 means the root has no such binding. The upper test guards against a value array
        // shorter than the binding list.
        if (const int32_t at = bindings.rootPositionIndex; at >= 0 && uint32_t(at) < values.m_PositionCount)
            WritePosition(root, ToVector(values.m_PositionValues[size_t(at)]), onChangeOnly);
        if (const int32_t at = bindings.rootRotationIndex; at >= 0 && uint32_t(at) < values.m_QuaternionCount)
            WriteRotation(root, ToQuaternion(values.m_QuaternionValues[size_t(at)]), onChangeOnly);
    }
    if (const int32_t at = bindings.rootScaleIndex; at >= 0 && uint32_t(at) < values.m_ScaleCount)
        WriteScale(root, ToVector(values.m_ScaleValues[size_t(at)]), onChangeOnly);
    // The root's changes are sent out here at once, after all its parts are written, so that
    // listeners see one complete update.
    root.FlushPendingChanges();
}

// Nodes below first are left untouched: with first = 1 node 0 keeps its transform. Slots without a
// transform are passed over, and scale is not written.
void WriteSkeletonPoseToTransforms(const AvatarTransformBindings& bindings, const SkeletonPose& pose, uint32_t first)
{
    const size_t count = std::min(bindings.skeletonTransforms.size(), size_t(pose.m_Count));
    for (size_t node = first; node < count; ++node)
        if (Transform* transform = bindings.skeletonTransforms[node])
        {
            // Passing false marks the change as pending on every call, also when the value is the
            // same as before.
            WritePosition(*transform, ToVector(pose.m_X[node].t), false);
            WriteRotation(*transform, ToQuaternion(pose.m_X[node].q), false);
        }
}
