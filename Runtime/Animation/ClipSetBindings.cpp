/*
 * Merges the curves of several clips into one layout of animated values and records, per clip,
 * which curve feeds which value. BuildClipSetBindings gathers the distinct bindings in a map,
 * marks them constant or varying, sorts and numbers them, then builds the animation set and the
 * clips' index arrays from that numbering. BuildControllerClipSetBindings afterwards narrows the
 * layer masks by the controller's skeleton masks. The set lives in the result's own allocator, and
 * the caller releases both through DestroyClipSetBindings.
 */
#include "Runtime/Animation/ClipSetBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Playables/AnimationClipPlayable.h"
#include "Runtime/Veltrin/Clip.h"
#include "Runtime/Veltrin/ClipMotion.h"
#include "Runtime/Veltrin/ControllerConstant.h"
#include "Runtime/Veltrin/ValueNames.h"
#include "Runtime/Veltrin/MuscleClip.h"

#include <sparsehash/dense_hash_map>

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint16_t kTransformClassID = 4;
constexpr uint16_t kAnimatorClassID = 95;
constexpr uint8_t kMuscleCustomType = 8;

// A state only moves up, from unseen to constant to varying. The numeric order matters, since
// SortsBefore puts higher states first.
enum EntryState : int32_t
{
    kUnseen = 0,
    kConstant = 2,
    kVarying = 3,
};

// One merged value. The kind is 1 for a float, 3 for an object reference, 6 for a position, 7 for
// a rotation, 8 for a scale, and 10 for a binding that gets no value and keeps index -1. The
// constant has room for a quaternion.
struct Entry
{
    int32_t valueKind = 10;
    int32_t valueIndex = -1;
    int32_t state = kUnseen;
    float constant[4] = {};
};

bool IsRotationAttribute(uint32_t attribute) { return attribute == kClipSetRotation || attribute == kClipSetEuler; }

struct BindingHash
{
    size_t operator()(const GenericBinding& b) const
    {
        // Both rotation attributes must give one hash because BindingEqual treats them as the same
        // key. Class, script and the other fields are left out; keys differing only there collide
        // and are told apart by the comparison.
        const uint32_t attribute = IsRotationAttribute(b.attribute) ? 2u * 65537u : b.attribute * 65537u;
        return size_t(uint32_t(b.path ^ attribute));
    }
};

struct BindingEqual
{
    bool operator()(const GenericBinding& a, const GenericBinding& b) const
    {
        if (a.path != b.path || a.script != b.script || a.classID != b.classID || a.isPPtrCurve != b.isPPtrCurve)
            return false;
        const bool rotations = IsRotationAttribute(a.attribute) && IsRotationAttribute(b.attribute);
        if (a.attribute != b.attribute && !rotations)
            return false;
        // A rotation and an Euler curve of one transform merge.
        return a.customType == b.customType || rotations;
    }
};

using EntryMap = google::dense_hash_map<GenericBinding, Entry, BindingHash, BindingEqual>;

bool IsTransform(const GenericBinding& b) { return b.classID == kTransformClassID; }

// How many consecutive curves a binding takes in its clip. The running curve indices advance by
// it, so a wrong width would shift each binding after it: a position, a rotation and a float start
// at 0, 3 and 7.
int32_t FloatCount(const GenericBinding& b)
{
    if (IsTransform(b))
    {
        if (b.attribute == kClipSetPosition || b.attribute == kClipSetScale || b.attribute == kClipSetEuler)
            return 3;
        if (b.attribute == kClipSetRotation)
            return 4;
    }
    return 1;
}

int32_t TransformOrder(uint32_t attribute) { return IsRotationAttribute(attribute) ? 2 : int32_t(attribute); }

// Varying bindings come before constant ones, and transforms before other classes within each
// state. BuildClipSetBindings relies on the first rule to describe the animated transforms by a
// mere count.
bool SortsBefore(const std::pair<GenericBinding, Entry>& x, const std::pair<GenericBinding, Entry>& y)
{
    const GenericBinding& a = x.first;
    const GenericBinding& b = y.first;
    if (x.second.state != y.second.state)
        return x.second.state > y.second.state;
    // Transforms are grouped by kind, then by path. Two that agree in both fall through to the
    // comparisons below.
    if (IsTransform(a) && IsTransform(b))
    {
        if (TransformOrder(a.attribute) != TransformOrder(b.attribute))
            return TransformOrder(a.attribute) < TransformOrder(b.attribute);
        if (a.path != b.path)
            return a.path < b.path;
    }
    // The -1 places transforms ahead of the other classes, whose ids are not negative.
    const int32_t classA = IsTransform(a) ? -1 : a.classID;
    const int32_t classB = IsTransform(b) ? -1 : b.classID;
    if (classA != classB)
        return classA < classB;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    const uint32_t attributeA = a.attribute == kClipSetEuler ? 2u : a.attribute;
    const uint32_t attributeB = b.attribute == kClipSetEuler ? 2u : b.attribute;
    return attributeA < attributeB;
}

// Muscle curves of the animator get no value in the layout, though they still take up their place
// in the clip's curve numbering.
bool IsMuscle(const GenericBinding& b) { return b.classID == kAnimatorClassID && b.customType == kMuscleCustomType; }

// A clip numbers its curves streamed first, then dense, then constant. With 30 streamed and 12
// dense curves, the first constant one is 42.
uint32_t ConstantCurveStart(const veltrin::animation::ClipMuscleConstant& muscle)
{
    const veltrin::animation::Clip* clip = muscle.m_Clip.Get();
    return clip != nullptr ? clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount : 0;
}

const float* ConstantCurveValues(const veltrin::animation::ClipMuscleConstant& muscle, uint32_t& count)
{
    const veltrin::animation::Clip* clip = muscle.m_Clip.Get();
    count = clip != nullptr ? clip->m_ConstantClip.m_Count : 0;
    return clip != nullptr ? clip->m_ConstantClip.data.Get() : nullptr;
}
// An index array of count entries, all -1; ok turns false when memory runs out.
int16_t* NewIndexArray(veltrin::memory::Allocator& allocator, size_t count, bool& ok)
{
    bool made = true;
    int16_t* array = veltrin::memory::NewArray<int16_t>(allocator, count, made);
    // The flag is only ever cleared, so a caller can make several arrays in a row and test once.
    ok = ok && made;
    for (size_t i = 0; array != nullptr && i < count; ++i)
        array[i] = -1;
    return array;
}

// The flag of one value of the layout in a mask made for that layout.
uint8_t* MaskFlag(veltrin::ValueArrayMask& mask, const veltrin::ValueConstant& value)
{
    switch (value.m_Type)
    {
        case veltrin::kFloatType: return &mask.m_FloatValues[value.m_Index];
        case veltrin::kInt32Type: return &mask.m_IntValues[value.m_Index];
        case veltrin::kPositionType: return &mask.m_PositionValues[value.m_Index];
        case veltrin::kQuaternionType: return &mask.m_QuaternionValues[value.m_Index];
        case veltrin::kScaleType: return &mask.m_ScaleValues[value.m_Index];
        default: return nullptr;
    }
}
} // namespace

ClipSetBindings* BuildClipSetBindings(const std::vector<AnimationClip*>& clips, uint32_t layerCount,
                                      const veltrin::ValueArrayConstant* parameters)
{
    EntryMap entries;
    GenericBinding empty;
    // The dense hash map needs one key set aside to mark empty buckets, set before the first
    // insertion and never inserted itself.
    empty.path = 0xFFFFFFFFu;
    empty.attribute = 0xFFFFFFFFu;
    entries.set_empty_key(empty);

    // Slots follow the clip indices, with null for a clip that has nothing to contribute, so the
    // later loops can use the same i.
    std::vector<const veltrin::animation::ClipMuscleConstant*> muscles(clips.size(), nullptr);
    for (size_t i = 0; i < clips.size(); ++i)
    {
        if (clips[i] == nullptr || clips[i]->GetMuscleClip() == nullptr)
            continue;
        muscles[i] = clips[i]->GetMuscleClip();
    }

    for (size_t i = 0; i < clips.size(); ++i)
    {
        if (muscles[i] == nullptr)
            continue;
        const uint32_t k = ConstantCurveStart(*muscles[i]);
        uint32_t constantCount = 0;
        const float* constantValues = ConstantCurveValues(*muscles[i], constantCount);
        uint32_t c = 0;
        for (const GenericBinding& binding : clips[i]->GetGenericBindings())
        {
            // This finds the merged entry or inserts an unseen one. The map keeps the key of the
            // first clip that brought it, so where rotation and Euler curves merge, that clip's
            // attribute represents the value.
            Entry& entry = entries[binding];
            const int32_t width = FloatCount(binding);
            // Values of a constant curve are trusted only when the constant block holds them all.
            const bool constantCurve = IsTransform(binding) && c >= k && constantValues != nullptr &&
                                       c - k + uint32_t(width) <= constantCount;
            // With the constant curves starting at 42, a position at curve 45 reads values 3 to 5
            // and so needs a block of at least 6. Bindings other than transforms count as varying
            // even when their curve is constant.
            if (constantCurve)
            {
                const float* values = constantValues + (c - k);
                // The first clip stores its values, and a later clip with the same bytes leaves
                // the entry constant, while different bytes make it varying. Clips without the
                // binding do not affect it.
                if (entry.state == kUnseen)
                {
                    entry.state = kConstant;
                    std::memcpy(entry.constant, values, sizeof(float) * size_t(width));
                }
                else if (entry.state == kConstant && std::memcmp(entry.constant, values, sizeof(float) * size_t(width)) != 0)
                    entry.state = kVarying;
            }
            else
                entry.state = kVarying;
            c += uint32_t(width);
        }
    }

    std::vector<std::pair<GenericBinding, Entry>> sorted(entries.begin(), entries.end());
    // The map's own order is arbitrary; sorting makes the numbering depend on the bindings
    // instead.
    std::sort(sorted.begin(), sorted.end(), &SortsBefore);

    // Each kind is numbered separately in sorted order. Varying positions A and B, a varying
    // rotation A and a constant position C get position indices 0, 1 and 2 and rotation index 0.
    uint32_t positions = 0, rotations = 0, scales = 0, floats = 0, references = 0;
    for (auto& [key, entry] : sorted)
    {
        if (IsTransform(key))
        {
            if (key.attribute == kClipSetPosition)
                entry.valueKind = 6, entry.valueIndex = int32_t(positions++);
            else if (key.attribute == kClipSetScale)
                entry.valueKind = 8, entry.valueIndex = int32_t(scales++);
            else if (IsRotationAttribute(key.attribute))
                entry.valueKind = 7, entry.valueIndex = int32_t(rotations++);
            else
                entry.valueKind = 10, entry.valueIndex = -1;
        }
        else if (key.isPPtrCurve != 0)
            entry.valueKind = 3, entry.valueIndex = int32_t(references++);
        else if (IsMuscle(key))
            entry.valueKind = 10, entry.valueIndex = -1;
        else
            entry.valueKind = 1, entry.valueIndex = int32_t(floats++);
        // The sorted list holds copies, and the per-clip loop below looks its indices up in the
        // map.
        entries[key] = entry;
    }

    auto* result = new ClipSetBindings();
    for (const auto& [key, entry] : sorted)
    {
        if (IsTransform(key))
        {
            result->transformBindings.push_back({key.path, key.attribute});
            // Varying transforms come first, so the size at the last of them is the length of the
            // animated prefix. The rest append their constants in the same order, 4 floats for a
            // quaternion and 3 otherwise: a constant position and rotation after 5 varying
            // transforms give a count of 5 and 7 default floats.
            if (entry.state == kVarying)
                result->animatedTransformCount = result->transformBindings.size();
            else
                result->defaultValues.insert(result->defaultValues.end(), entry.constant,
                                             entry.constant + (key.attribute == kClipSetRotation ? 4 : 3));
        }
        else if (entry.valueKind == 3)
            result->referenceBindings.push_back(key);
        else if (entry.valueKind == 1)
            result->floatBindings.push_back(key);
    }

    // Whatever is made from here on comes from the result's allocator, so a failure can be cleaned
    // up through the result alone.
    veltrin::memory::Allocator& allocator = result->allocator;
    const uint32_t parameterCount = parameters != nullptr ? parameters->m_Count : 0;
    AnimationSet* set = CreateAnimationSet(layerCount, uint32_t(clips.size()), parameterCount, allocator);
    result->animationSet = set;
    // The value layout: floats, references, then the transforms with their index within the kind.
    const uint32_t valueCount = floats + references + positions + rotations + scales;
    if (set != nullptr)
        set->valuesConstant = veltrin::CreateValueArrayConstant(veltrin::kFloatType, valueCount, allocator);
    bool ok = set != nullptr && set->valuesConstant != nullptr;
    if (ok)
    {
        // Slots run through all kinds while each value's index restarts per kind. With 2 floats
        // and 1 reference, the first position sits in slot 3 but has index 0.
        veltrin::ValueConstant* value = set->valuesConstant->m_ValueArray.Get();
        for (size_t i = 0; i < result->floatBindings.size(); ++i)
            *value++ = {result->floatBindings[i].attribute, 0, veltrin::kFloatType, uint32_t(i)};
        for (size_t i = 0; i < result->referenceBindings.size(); ++i)
            *value++ = {result->referenceBindings[i].attribute, 0, veltrin::kInt32Type, uint32_t(i)};
        // These counters repeat the numbering given to the entries, because transformBindings
        // keeps the sorted order. Reordering it would make the layout disagree with the clips'
        // index arrays.
        uint32_t kindIndex[3] = {0, 0, 0};
        for (const ClipSetTransformBinding& t : result->transformBindings)
        {
            if (t.kind == kClipSetPosition)
                *value++ = {t.path, 0, veltrin::kPositionType, kindIndex[0]++};
            else if (IsRotationAttribute(t.kind))
                *value++ = {t.path, 0, veltrin::kQuaternionType, kindIndex[1]++};
            else if (t.kind == kClipSetScale)
                *value++ = {t.path, 0, veltrin::kScaleType, kindIndex[2]++};
        }
        static_assert(sizeof(PPtr<Object>) == 4, "a clip's object table is read as instance ids");
        set->objectReferenceStride = int32_t(sizeof(PPtr<Object>));
    }

    for (size_t i = 0; i < clips.size() && ok; ++i)
    {
        AnimationSetClip& record = set->clips[i];
        record.clip = clips[i];
        if (clips[i] == nullptr)
            continue;
        // A clip that contributes nothing keeps -1 everywhere: should it gain its curves later,
        // it plays the defaults.
        veltrin::animation::ClipValueIndices& indices = record.binding;
        // Each array has one element per value of its kind, whether or not this clip animates it.
        // Rotations get three arrays because one clip may drive a value with a quaternion and
        // another with Euler angles.
        int16_t* positionIndices = NewIndexArray(allocator, positions, ok);
        int16_t* quaternionIndices = NewIndexArray(allocator, rotations, ok);
        int16_t* eulerIndices = NewIndexArray(allocator, rotations, ok);
        int16_t* eulerOrders = NewIndexArray(allocator, rotations, ok);
        int16_t* scaleIndices = NewIndexArray(allocator, scales, ok);
        int16_t* floatIndices = NewIndexArray(allocator, floats, ok);
        int16_t* intIndices = NewIndexArray(allocator, references, ok);
        indices.positionIndices = positionIndices;
        indices.quaternionIndices = quaternionIndices;
        indices.eulerIndices = eulerIndices;
        indices.eulerOrders = eulerOrders;
        indices.scaleIndices = scaleIndices;
        indices.floatIndices = floatIndices;
        indices.intIndices = intIndices;
        if (!ok || muscles[i] == nullptr)
            continue;
        // Object-reference curves hold indices into the clip's own table of objects.
        const dynamic_array<PPtr<Object>>& objects = clips[i]->GetPPtrCurveMapping();
        // The table stays the clip's own memory, so the set depends on the clip and on that array
        // staying in place.
        indices.intTable = objects.data();
        indices.intTableCount = uint32_t(objects.size());
        // One clip with motion or root curves is enough to flag the whole set.
        if (veltrin::animation::HasMotionCurves(*muscles[i]) || veltrin::animation::HasRootCurves(*muscles[i]))
            set->flags |= kAnimationSetRootMotionCurves;
        // Here c is again the running curve index, and q ends one past the last curve of a varying
        // value.
        int32_t c = 0, q = 0;
        for (const GenericBinding& binding : clips[i]->GetGenericBindings())
        {
            // The lookup finds an entry, since the first pass inserted the bindings of these same
            // clips.
            const Entry& entry = entries.find(binding)->second;
            // An index of -1 occurs only with kind 10, whose case below does not use it.
            const size_t index = size_t(entry.valueIndex);
            switch (entry.valueKind)
            {
            case 1: floatIndices[index] = int16_t(c); break;
            case 3: intIndices[index] = int16_t(c); break;
            case 6: positionIndices[index] = int16_t(c); break;
            case 8: scaleIndices[index] = int16_t(c); break;
            case 7:
                if (binding.attribute == kClipSetEuler)
                {
                    eulerIndices[index] = int16_t(c);
                    // The custom type is stored less 10, so 10 becomes order 0 and 14 becomes
                    // order 4.
                    eulerOrders[index] = int16_t(int32_t(binding.customType) - 10);
                }
                else
                    quaternionIndices[index] = int16_t(c);
                break;
            default: break;
            }
            c += FloatCount(binding);
            // Constant curves at the end are left out of the total, but those before a varying one
            // are counted. A varying position and a constant rotation give 3; a varying float
            // after them raises it to 8.
            if (entry.state == kVarying)
                q = c;
        }
        int32_t largest = -1;
        // The muscle clip's index array refers to curves too, so the total must reach past its
        // largest index. With q at 8 and a largest index of 20 the total is 21; with no indices q
        // stands.
        for (size_t n = 0; n < muscles[i]->m_IndexArray.size(); ++n)
            largest = std::max(largest, muscles[i]->m_IndexArray[n]);
        record.totalCurveCount = uint32_t(std::max(q, largest + 1));
    }

    if (ok)
    {
        const uint32_t gravityWeightId = veltrin::GetValueNameId(veltrin::kGravityWeightValueName);
        for (uint32_t v = 0; v < valueCount; ++v)
            if (const veltrin::ValueConstant& value = set->valuesConstant->m_ValueArray[v]; value.m_ID == gravityWeightId)
            {
                // The index within the value's kind is stored, not its slot v in the whole layout.
                set->gravityWeightIndex = int32_t(value.m_Index);
                break;
            }
        // Per parameter, the animator float of its id (the last one when several share it).
        for (uint32_t p = 0; p < parameterCount; ++p)
            for (size_t f = 0; f < result->floatBindings.size(); ++f)
                if (result->floatBindings[f].classID == kAnimatorClassID &&
                    result->floatBindings[f].attribute == parameters->m_ValueArray[p].m_ID)
                    set->curveOfValue[p] = int32_t(f);
        // Every layer writes every value until a controller's skeleton masks say otherwise.
        for (uint32_t layer = 0; layer < layerCount && ok; ++layer)
        {
            set->layerValueMasks[layer] = veltrin::CreateValueArrayMask(set->valuesConstant, allocator);
            ok = set->layerValueMasks[layer] != nullptr;
            if (ok)
                veltrin::SetValueArrayMask(*set->layerValueMasks[layer], true);
        }
    }
    // All allocation failures meet here: the loops above stop once ok is false, and the partly
    // built result is released as a whole.
    if (!ok)
    {
        DestroyClipSetBindings(result);
        return nullptr;
    }
    return result;
}

ClipSetBindings* BuildControllerClipSetBindings(const veltrin::animation::ControllerConstant* controller,
                                                const std::vector<AnimationClip*>& clips)
{
    if (controller == nullptr)
        return nullptr;
    // The controller's own values serve as the parameters that BuildClipSetBindings matches with
    // animator floats.
    ClipSetBindings* result = BuildClipSetBindings(clips, controller->m_LayerCount, controller->m_Values.Get());
    if (result == nullptr)
        return nullptr;
    const AnimationSet& set = *result->animationSet;
    const veltrin::ValueArrayConstant& values = *set.valuesConstant;
    for (uint32_t layer = 0; layer < controller->m_LayerCount; ++layer)
    {
        const veltrin::animation::LayerConstant* layerConstant = controller->m_LayerArray[layer].Get();
        const veltrin::animation::SkeletonMask* mask =
            layerConstant != nullptr ? layerConstant->m_SkeletonMask.Get() : nullptr;
        // A layer without mask elements keeps the fully set mask it was built with.
        if (mask == nullptr || mask->m_Count == 0)
            continue;
        veltrin::ValueArrayMask& flags = *set.layerValueMasks[layer];
        for (uint32_t v = 0; v < values.m_Count; ++v)
        {
            const veltrin::ValueConstant& value = values.m_ValueArray[v];
            // A float's id is its attribute and not a path, so a skeleton mask cannot select it
            // and its flag stays set.
            if (value.m_Type == veltrin::kFloatType)
                continue;
            bool enabled = false;
            for (uint32_t e = 0; e < mask->m_Count && !enabled; ++e)
            {
                const veltrin::animation::SkeletonMaskElement& element = mask->m_Data[e];
                // A value is on when an element of its path has a weight above 0, and off when the
                // mask lacks the path. Id 0 is the hash of the empty path, and any element with a
                // positive weight turns it on.
                enabled = element.m_Weight > 0.0f && (element.m_PathHash == value.m_ID || value.m_ID == 0);
            }
            if (uint8_t* flag = MaskFlag(flags, value))
                *flag = enabled ? 1 : 0;
        }
    }
    return result;
}

ClipSetBindings* BuildClipListBindings(const std::vector<AnimationClip*>& clips)
{
    // A plain list is a single layer, whose mask stays fully set as no controller narrows it.
    return BuildClipSetBindings(clips, 1);
}

void DestroyClipSetBindings(ClipSetBindings* bindings)
{
    if (bindings == nullptr)
        return;
    // The set was made in the allocator that the bindings hold, so it must go before they do.
    DestroyAnimationSet(bindings->animationSet, bindings->allocator);
    delete bindings;
}
