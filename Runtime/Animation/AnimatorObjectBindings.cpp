#include "Runtime/Animation/AnimatorObjectBindings.h"

#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/EventManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Veltrin/AvatarConstant.h"
#include "Runtime/Veltrin/Skeleton.h"

#include <cmath>
#include <string>

namespace
{
using veltrin::animation::AvatarConstant;

const veltrin::skeleton::Skeleton* SkeletonOf(const AvatarConstant* avatar)
{
    return avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
}

uint32_t NodeCount(const AvatarConstant* avatar)
{
    const veltrin::skeleton::Skeleton* skeleton = SkeletonOf(avatar);
    return skeleton != nullptr ? skeleton->m_Count : 0;
}

int32_t SkeletonIndexOf(uint32_t path, const AvatarConstant* avatar, bool skeletonForm)
{
    if (avatar == nullptr)
        return -1;
    if (skeletonForm)
    {
        const veltrin::skeleton::Skeleton* skeleton = SkeletonOf(avatar);
        if (skeleton == nullptr || skeleton->m_ID.IsNull())
            return -1;
        for (uint32_t i = 0; i < skeleton->m_Count; ++i)
            if (skeleton->m_ID[i] == path)
                return int32_t(i);
        return -1;
    }
    for (uint32_t i = 0; i < avatar->m_SkeletonNameIDCount; ++i)
        if (avatar->m_SkeletonNameIDArray[i] == path)
            return int32_t(i);
    return -1;
}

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

// Whether the node is a bone the human rig drives (bounded by the reverse index list).
bool IsHumanBone(const AvatarConstant* avatar, int32_t node)
{
    if (avatar == nullptr || avatar->m_Human.IsNull() || avatar->m_Human->m_Skeleton.IsNull() ||
        avatar->m_Human->m_Skeleton->m_Count == 0 || node < 0 ||
        uint32_t(node) >= avatar->m_HumanSkeletonReverseIndexCount)
        return false;
    return avatar->m_HumanSkeletonReverseIndexArray[size_t(node)] != -1;
}

void OnPropertyTargetEvent(void* userData, Object* object, uint32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    auto& bindings = *static_cast<AnimatorPropertyBindings*>(userData);
    for (BoundTransform& bound : bindings.transforms)
        if (bound.target == object)
            bound.target = nullptr;
    for (std::vector<BoundProperty>* list : {&bindings.floats, &bindings.references})
        for (BoundProperty& bound : *list)
            if (bound.targetObject == object)
                bound = BoundProperty();
    std::erase(bindings.watched, object);
}

void OnAvatarTargetEvent(void* userData, Object* object, uint32_t eventKind)
{
    if (eventKind != kObjectEventWillDestroy)
        return;
    auto& bindings = *static_cast<AvatarTransformBindings*>(userData);
    for (Transform*& transform : bindings.skeletonTransforms)
        if (transform == object)
            transform = nullptr;
    std::erase(bindings.watched, object);
}

// One listener per object and record.
void Watch(Object* object, ObjectEventCallback callback, void* userData, std::vector<Object*>& watched)
{
    if (object == nullptr || HasEvent(*object, callback, userData))
        return;
    AddEvent(*object, callback, userData);
    watched.push_back(object);
}

void Unwatch(ObjectEventCallback callback, void* userData, std::vector<Object*>& watched)
{
    for (Object* object : watched)
        RemoveEvent(*object, callback, userData);
    watched.clear();
}

bool Differs(const float* a, const float* b, int count)
{
    for (int i = 0; i < count; ++i)
        if (std::fabs(a[i] - b[i]) > 0.00001f)
            return true;
    return false;
}
} // namespace

void CollectTransformPaths(Transform& root, std::vector<TransformPathEntry>& out, const AvatarConstant* avatar,
                           bool skeletonForm)
{
    Collect(root, std::string(), out, avatar, skeletonForm);
}

AvatarTransformBindings* CreateAvatarTransformBindings(Transform& root, const AvatarConstant* avatar)
{
    auto* bindings = new AvatarTransformBindings();
    std::vector<TransformPathEntry> entries;
    CollectTransformPaths(root, entries, avatar, true);
    const uint32_t nodeCount = NodeCount(avatar);
    bindings->skeletonTransforms.assign(nodeCount, nullptr);
    if (nodeCount == 0)
        return bindings;
    const veltrin::skeleton::Skeleton* skeleton = SkeletonOf(avatar);
    std::vector<uint8_t> needed(nodeCount, 0);
    auto inRange = [nodeCount](int32_t index) { return index >= 0 && uint32_t(index) < nodeCount; };
    if (avatar->m_HumanSkeletonIndexCount > 0)
    {
        // The first human bone and its ancestors; a parent index out of range ends the climb, and
        // the step count is bounded so that a parent loop in the data cannot hold it.
        int32_t node = avatar->m_HumanSkeletonIndexArray[0];
        for (uint32_t steps = 0; inRange(node) && steps < nodeCount; ++steps)
        {
            needed[size_t(node)] = 1;
            node = skeleton->m_Node[size_t(node)].m_ParentId;
        }
    }
    for (uint32_t i = 0; i < avatar->m_HumanSkeletonIndexCount; ++i)
        if (const int32_t bone = avatar->m_HumanSkeletonIndexArray[i]; inRange(bone))
            needed[size_t(bone)] = 1;
    for (const TransformPathEntry& entry : entries)
    {
        if (!inRange(entry.skeletonIndex) || needed[size_t(entry.skeletonIndex)] == 0 ||
            bindings->skeletonTransforms[size_t(entry.skeletonIndex)] != nullptr)
            continue;
        bindings->skeletonTransforms[size_t(entry.skeletonIndex)] = entry.transform;
        bindings->changeMask = 3;
    }
    for (Transform* transform : bindings->skeletonTransforms)
        Watch(transform, &OnAvatarTargetEvent, bindings, bindings->watched);
    return bindings;
}

void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings)
{
    if (bindings == nullptr)
        return;
    Unwatch(&OnAvatarTargetEvent, bindings, bindings->watched);
    delete bindings;
}

uint64_t CountTransformBindingsToWrite(const ClipSetBindings& set, const std::vector<Transform*>& mapped)
{
    uint64_t r = set.animatedTransformCount;
    size_t position = 0;
    for (size_t i = size_t(set.animatedTransformCount); i < set.transformBindings.size(); ++i)
    {
        const uint32_t kind = set.transformBindings[i].kind;
        const int width = kind == kClipSetRotation ? 4 : 3;
        const float* constant = set.defaultValues.data() + position;
        position += size_t(width);
        Transform* target = i < mapped.size() ? mapped[i] : nullptr;
        if (target == nullptr)
            continue;
        bool differs = true;
        if (kind == kClipSetPosition)
            differs = Differs(&target->GetLocalPosition().x, constant, 3);
        else if (kind == kClipSetScale)
            differs = Differs(&target->GetLocalScale().x, constant, 3);
        else if (kind == kClipSetRotation)
        {
            const Quaternionf& q = target->GetLocalRotation();
            const float values[4] = {q.x, q.y, q.z, q.w};
            differs = Differs(values, constant, 4);
        }
        // Euler constants are always kept: comparing them needs the degrees of the live rotation
        // in the clip's rotation order, which this form does not convert.
        if (differs)
            r = i + 1;
    }
    return r;
}

AnimatorPropertyBindings* CreateAnimatorPropertyBindings(const ClipSetBindings& set, Transform& root,
                                                         const AvatarConstant* avatar, bool constantOptimization)
{
    std::vector<TransformPathEntry> entries;
    CollectTransformPaths(root, entries, avatar, true);
    auto firstWithPath = [&entries](uint32_t path) -> const TransformPathEntry* {
        for (const TransformPathEntry& entry : entries)
            if (entry.path == path)
                return &entry;
        return nullptr;
    };

    std::vector<Transform*> mapped(set.transformBindings.size(), nullptr);
    for (size_t i = 0; i < set.transformBindings.size(); ++i)
    {
        const TransformPathEntry* entry = firstWithPath(set.transformBindings[i].path);
        if (entry != nullptr && !IsHumanBone(avatar, entry->skeletonIndex))
            mapped[i] = entry->transform;
    }
    const uint64_t n = constantOptimization ? CountTransformBindingsToWrite(set, mapped) : set.transformBindings.size();

    auto* bindings = new AnimatorPropertyBindings();
    int32_t running[3] = {0, 0, 0};
    for (size_t i = 0; i < size_t(n); ++i)
    {
        const uint32_t kind = set.transformBindings[i].kind;
        bindings->transforms.push_back({kind, mapped[i]});
        const int slot = kind == kClipSetPosition ? 0 : (kind == kClipSetScale ? 2 : 1);
        if (mapped[i] != nullptr)
        {
            bindings->changeMask |= kind == kClipSetScale ? 11 : 3;
            if (mapped[i] == &root)
            {
                if (slot == 0)
                    bindings->rootPositionIndex = running[0];
                else if (slot == 1)
                    bindings->rootRotationIndex = running[1];
                else
                    bindings->rootScaleIndex = running[2];
            }
        }
        ++running[slot];
    }

    GenericBindingRegistry& registry = GetGenericBindingRegistry();
    for (const GenericBinding& binding : set.floatBindings)
    {
        BoundProperty bound;
        if (const TransformPathEntry* entry = firstWithPath(binding.path))
            registry.BindGenericBinding(binding, *entry->transform, bound);
        bindings->floats.push_back(bound);
    }
    for (const GenericBinding& binding : set.referenceBindings)
    {
        BoundProperty bound;
        if (const TransformPathEntry* entry = firstWithPath(binding.path))
            registry.BindObjectReferenceBinding(binding, *entry->transform, bound);
        bindings->references.push_back(bound);
    }
    bindings->constantsSkipped = constantOptimization && n == set.animatedTransformCount;
    for (const BoundTransform& bound : bindings->transforms)
        Watch(bound.target, &OnPropertyTargetEvent, bindings, bindings->watched);
    for (std::vector<BoundProperty>* list : {&bindings->floats, &bindings->references})
        for (const BoundProperty& bound : *list)
            Watch(bound.targetObject, &OnPropertyTargetEvent, bindings, bindings->watched);
    return bindings;
}

void DestroyAnimatorPropertyBindings(AnimatorPropertyBindings* bindings)
{
    if (bindings == nullptr)
        return;
    Unwatch(&OnPropertyTargetEvent, bindings, bindings->watched);
    delete bindings;
}

void WriteBoundTransforms(AnimatorPropertyBindings& bindings, const AnimatorValues& values, const Transform* skipped)
{
    size_t position = 0, rotation = 0, scale = 0;
    for (const BoundTransform& bound : bindings.transforms)
    {
        const bool write = bound.target != nullptr && bound.target != skipped;
        switch (bound.kind)
        {
        case kClipSetPosition:
            if (write && position < values.positions.size())
                bound.target->SetLocalPosition(values.positions[position]);
            ++position;
            break;
        case kClipSetRotation:
        case kClipSetEuler:
            if (write && rotation < values.rotations.size())
                bound.target->SetLocalRotation(NormalizeSafe(values.rotations[rotation]));
            ++rotation;
            break;
        case kClipSetScale:
            if (write && scale < values.scales.size())
                bound.target->SetLocalScale(values.scales[scale]);
            ++scale;
            break;
        default:
            break;
        }
    }
}

void WriteBoundFloats(AnimatorPropertyBindings& bindings, const AnimatorValues& values)
{
    const size_t count = std::min(bindings.floats.size(), values.floats.size());
    ::WriteBoundFloats(bindings.floats.data(), values.floats.data(), count);
}

void WriteBoundReferences(AnimatorPropertyBindings& bindings, const AnimatorValues& values)
{
    const size_t count = std::min(bindings.references.size(), values.references.size());
    ::WriteBoundReferences(bindings.references.data(), values.references.data(), count);
}
