// Sampling and blending of a legacy Animation component's states onto its bound curves.

#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Serves as the cut-off for a state's own weight, for the total that may be divided by, and for
// normalised weights in BlendAllStates.
constexpr float kActiveWeight = 0.0001f;
constexpr float kDegreesToRadians = 0.017453292f;

bool Contributes(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kActiveWeight;
}

// Higher layers first; within a layer names in descending byte order.
bool SortsBefore(const AnimationState* a, const AnimationState* b)
{
    if (a->GetLayer() != b->GetLayer())
        return a->GetLayer() > b->GetLayer();
    const core::string& x = a->GetName();
    const core::string& y = b->GetName();
    // Only the common length is compared, so a longer name that starts with the shorter one ties
    // here and is decided by size: "walk2" sorts before "walk", and "walk" before "run".
    const size_t common = std::min(x.size(), y.size());
    const int order = std::memcmp(x.data(), y.data(), common);
    if (order != 0)
        return order > 0;
    return x.size() > y.size();
}

// Layered weights of n states: bit k of the mask marks state k as contributing. Layers are served
// from the highest down, each taking its share of what the layers above left, and the weights
// are normalised to sum to 1 when anything contributes. The layer that starts a group is the
// previous contributing state's: a state without the curve between two states of one layer
// does not split (or join) their group.
template <class Weight, class Layer, class Contributing>
void CalculateLayerWeights(size_t n, Weight weightOf, Layer layerOf, Contributing contributes, float* weights,
                           int32_t* groups, float* sums)
{
    // The code below reads layerOf(0) and writes sums[0], which need at least one state.
    if (n == 0)
        return;
    int32_t group = 0;
    int32_t previousLayer = layerOf(0);
    sums[0] = 0.0f;
    for (size_t k = 0; k < n; ++k)
    {
        if (contributes(k))
        {
            // Groups are found by comparing neighbours, so the states must already be sorted by
            // layer. The first state can't open a new group, which keeps the group count within n.
            // If it doesn't contribute, group 0 may stay empty with sum 0 and takes no share.
            if (layerOf(k) != previousLayer)
            {
                ++group;
                sums[group] = 0.0f;
            }
            sums[group] += weightOf(k);
            weights[k] = weightOf(k);
            previousLayer = layerOf(k);
        }
        else
            weights[k] = 0.0f;
        groups[k] = group;
    }
    float remaining = 1.0f;
    for (int32_t g = 0; g <= group; ++g)
    {
        // Example: layer 1 holds one state of weight 0.3, layer 0 two of 0.5. Group 0 gets scale 1
        // / max(0.3, 1) = 1 and leaves 0.7; group 1 gets 0.7 / 1 = 0.7 and leaves 0. The final
        // weights are 0.3, 0.35 and 0.35. The max only scales down sums above 1, so a weak layer
        // lets lower ones through.
        const float scale = remaining / std::max(sums[g], 1.0f);
        remaining = remaining - sums[g] * remaining;
        // A layer whose sum exceeds 1 would make the rest negative, as 1 - 2 * 1 = -1; clamping
        // gives the layers below nothing instead.
        if (!(remaining > 0.0f))
            remaining = 0.0f;
        // From here on the slot holds the group's scale, no longer its sum.
        sums[g] = scale;
    }
    float total = 0.0f;
    for (size_t k = 0; k < n; ++k)
    {
        weights[k] *= sums[groups[k]];
        total += weights[k];
    }
    // A lone state of weight 0.3 ends up at 1, so a partial weight fades only against other
    // states, not against the target's current value. The threshold also keeps an all-zero set
    // from being divided by zero.
    for (size_t k = 0; k < n; ++k)
        weights[k] = total > kActiveWeight ? weights[k] / total : 0.0f;
}

Vector3f EvaluateVector(const AnimationStateCurve& curve, float time)
{
    // The cast relies on RebuildBoundCurves having stored a vector curve in the slots of position,
    // scale and Euler keys.
    return static_cast<AnimationCurveVec3*>(curve.curve)->EvaluateClamp(time);
}

Quaternionf EvaluateRotation(const AnimationStateCurve& curve, float time, bool euler)
{
    if (euler)
    {
        const Vector3f degrees = EvaluateVector(curve, time);
        return EulerToQuaternion(degrees * kDegreesToRadians, kRotationOrderZXY);
    }
    return static_cast<AnimationCurveQuat*>(curve.curve)->EvaluateClamp(time);
}

float EvaluateFloat(const AnimationStateCurve& curve, float time)
{
    return static_cast<AnimationCurve*>(curve.curve)->Evaluate(time);
}

Quaternionf NormalizedOrIdentity(const Quaternionf& q)
{
    const float length = std::sqrt(Dot(q, q));
    // Opposing rotations can cancel to nearly nothing; dividing by that length would give huge or
    // invalid components, so identity is used.
    if (length < 0.00001f)
        return Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    return q * (1.0f / length);
}

// One bound curve's blend: the states given by index with their normalised weights.
struct Contribution
{
    const AnimationState* state;
    const AnimationStateCurve* curve;
    float weight;
};

// Writes one bound curve from its contributions; the pending object collects the field writes of
// one target, which is told once when the next target comes (or at the end).
void WriteBlend(LegacyCurveTarget& target, const Contribution* contributions, size_t count, Object*& pending)
{
    const uint32_t type = target.typeWord;
    // Without a contribution the target keeps its value instead of being set to zero.
    if (type == kLegacyCurveUnbound || count == 0)
        return;
    switch (LegacyCurveTypeCode(type))
    {
    case kLegacyCurvePosition:
    case kLegacyCurveScale:
    {
        // The weights sum to 1, so this is a weighted average: 2 and 4 at weights 0.25 and 0.75
        // give 3.5. The setters are the silent ones because SampleStates notifies the affected
        // transforms once, after all curves are written.
        Vector3f value(0.0f, 0.0f, 0.0f);
        for (size_t i = 0; i < count; ++i)
            value += EvaluateVector(*contributions[i].curve, contributions[i].state->GetWrappedTime()) *
                     contributions[i].weight;
        Transform& transform = *static_cast<Transform*>(target.targetObject);
        if (type == kLegacyCurvePosition)
            transform.SetLocalPositionSilently(value);
        else
        {
            transform.SetLocalScaleSilently(value);
            transform.UpdateTransformType();
        }
        return;
    }
    case kLegacyCurveRotation:
    case kLegacyCurveEuler:
        if (type == kLegacyCurveRotation || type == kLegacyCurveEuler)
        {
            Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (size_t i = 0; i < count; ++i)
            {
                const Quaternionf q = EvaluateRotation(*contributions[i].curve, contributions[i].state->GetWrappedTime(),
                                                       type == kLegacyCurveEuler);
                // q and -q are the same rotation, but adding them cancels. Flipping q into the
                // half-space of the running sum keeps the blend on the shorter way. The first q
                // meets a zero sum, so its dot product is 0 and it keeps its sign.
                const float sign = Dot(q, sum) < 0.0f ? -1.0f : 1.0f;
                sum = sum + q * (sign * contributions[i].weight);
            }
            static_cast<Transform*>(target.targetObject)->SetLocalRotationSilently(NormalizedOrIdentity(sum));
            return;
        }
        break;
    default:
        break;
    }
    // Scalar targets arrive here, including bools, active flags and material components; they are
    // blended as floats and SetLegacyCurveValue does the writing. Its result is ignored, so a
    // target it can't write is passed over.
    float value = 0.0f;
    for (size_t i = 0; i < count; ++i)
        value += EvaluateFloat(*contributions[i].curve, contributions[i].state->GetWrappedTime()) * contributions[i].weight;
    SetLegacyCurveValue(target, value);
    if (type == kLegacyCurveFloat || type == kLegacyCurveBool || type == kLegacyCurveGeneric)
    {
        // Consecutive targets on one object share a single notification, sent when another object
        // follows. The last object is still pending after the loop, so both callers must notify it
        // themselves.
        if (target.targetObject != pending)
        {
            if (pending != nullptr)
                pending->InitializeAfterLoad(0);
            pending = target.targetObject;
        }
    }
}
} // namespace

void Animation::ClearBoundCurves()
{
    if (m_BoundCurves.empty())
        return;
    m_BoundCurves.clear();
    // The rebind bit makes the next SampleStates resolve the curves again.
    m_DirtyMask |= kRebindCurves;
}

void Animation::ValidateBoundCurves()
{
    for (const LegacyCurveTarget& target : m_BoundCurves)
    {
        // Looks each target up by id rather than touching the stored pointer, which may belong to
        // a destroyed object. An unbound target with id 0 and a null object matches itself. One
        // mismatch drops all bindings, since indices are shared with the states' slots.
        Object* found = target.targetID != 0 ? FindObjectInInstanceIDMap(target.targetID) : nullptr;
        if (found != target.targetObject)
        {
            ClearBoundCurves();
            return;
        }
    }
}

// Works in two passes over the same curves: the first collects distinct keys from all states, the
// second stores each state's curves under the key's index. Index j therefore means the same
// property in m_BoundCurves and in every state's slots.
void Animation::RebuildBoundCurves()
{
    LegacyCurveBinder binder;
    GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (root != nullptr)
    {
        auto keyOf = [](const char* path, int32_t classID, const char* attribute, const Object* script, uint32_t& hash) {
            LegacyCurveKey key;
            key.path = path;
            key.classID = classID;
            key.attribute = attribute;
            key.script = script;
            // hash refers to the field in the clip's curve record, so the value is computed once
            // and reused by later rebuilds. 0 can mark "not computed" because the hash function
            // never returns it.
            if (hash == 0)
                hash = ComputeLegacyCurveKeyHash(key);
            key.hash = hash;
            return key;
        };
        // Visits the curves of a clip, with keyedOnly leaving out those without keys. The key
        // holds pointers into the clip's strings, so it is valid only while the clip's curves stay
        // unchanged.
        auto forEachCurve = [&](AnimationClip& clip, bool keyedOnly, auto&& visit) {
            for (QuaternionCurve& c : clip.GetRotationCurves())
            {
                if (!keyedOnly || c.curve.GetKeyCount() > 0)
                    visit(keyOf(c.path.c_str(), 4, "m_LocalRotation", nullptr, c.hash),
                          AnimationStateCurve{AnimationStateCurve::kQuaternion, &c.curve});
            }
            for (Vector3Curve& c : clip.GetEulerCurves())
            {
                if (!keyedOnly || c.curve.GetKeyCount() > 0)
                    visit(keyOf(c.path.c_str(), 4, "m_LocalEuler", nullptr, c.hash),
                          AnimationStateCurve{AnimationStateCurve::kVector3, &c.curve});
            }
            for (Vector3Curve& c : clip.GetPositionCurves())
            {
                if (!keyedOnly || c.curve.GetKeyCount() > 0)
                    visit(keyOf(c.path.c_str(), 4, "m_LocalPosition", nullptr, c.hash),
                          AnimationStateCurve{AnimationStateCurve::kVector3, &c.curve});
            }
            for (Vector3Curve& c : clip.GetScaleCurves())
            {
                if (!keyedOnly || c.curve.GetKeyCount() > 0)
                    visit(keyOf(c.path.c_str(), 4, "m_LocalScale", nullptr, c.hash),
                          AnimationStateCurve{AnimationStateCurve::kVector3, &c.curve});
            }
            for (FloatCurve& c : clip.GetFloatCurves())
            {
                if (!keyedOnly || c.curve.GetKeyCount() > 0)
                {
                    const Object* script = c.script.IsNull() ? nullptr : DereferenceInstanceID(c.script.GetInstanceID());
                    visit(keyOf(c.path.c_str(), c.classID, c.attribute.c_str(), script, c.hash),
                          AnimationStateCurve{AnimationStateCurve::kFloat, &c.curve});
                }
            }
        };
        for (AnimationState* state : m_States)
        {
            // Curves without keys are added too, so they get a target, but the second pass gives
            // them no slot; if no other state animates the property, nothing is written to it.
            if (AnimationClip* clip = state->GetClip())
                forEachCurve(*clip, false, [&](const LegacyCurveKey& key, const AnimationStateCurve&) {
                    AddLegacyCurveKey(binder, key);
                });
        }
        BindLegacyCurves(binder, *root, m_BoundCurves, m_AffectedRootTransforms, m_TransformChangedMask);
        for (AnimationState* state : m_States)
        {
            // The slots can be sized only now that all keys are in. A state without a clip gets
            // slots as well, all left without a curve, so that GetCurve works for any index.
            state->AllocateCurves(binder.size());
            AnimationClip* clip = state->GetClip();
            if (clip == nullptr)
                continue;
            AnimationStateCurves& slots = *state->GetCurves();
            forEachCurve(*clip, true, [&](const LegacyCurveKey& key, const AnimationStateCurve& curve) {
                const int32_t index = FindLegacyCurveIndex(binder, key);
                if (index >= 0)
                    slots[size_t(index)] = curve;
            });
        }
    }
    // Fresh targets have an empty stateMask. A count of 0 differs from that of any contributing
    // set, so UpdateActiveStates can't take its shortcut and fills the masks.
    m_ActiveStateCount = 0;
    m_DirtyMask &= ~uint32_t(kRebindCurves);
}

// Collects the contributing states in list order and notes for each bound curve which of them
// animate it. Returns false when the fixed array may not hold them all, which sends the caller to
// BlendAllStates.
bool Animation::UpdateActiveStates()
{
    int32_t count = 0;
    bool changed = false;
    for (size_t i = 0; i < m_States.size(); ++i)
    {
        AnimationState* state = m_States[i];
        if (!Contributes(*state))
            continue;
        // Compares with the entry of the previous sample while overwriting it, which shows a
        // changed set or order without a second array.
        if (m_ActiveStates[count] != state)
            changed = true;
        m_ActiveStates[count++] = state;
        // The array is full with states still to look at, so the fast path is given up even if
        // none of those would contribute. Clearing the count forces new masks once the fast path
        // is used again, as the array is already overwritten.
        if (count == kMaxActiveStates && i + 1 < m_States.size())
        {
            m_ActiveStateCount = 0;
            return false;
        }
    }
    // The masks depend on which states are active and in what order, not on their weights or
    // times, so an unchanged set keeps them.
    if (!changed && count == m_ActiveStateCount)
        return true;
    m_ActiveStateCount = count;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        uint32_t mask = 0;
        for (int32_t k = 0; k < count; ++k)
        {
            // If the first and third active states have curve j, its mask is 1 | 4 = 5. One bit
            // per state limits the active states to the 32 bits of the mask.
            if (m_ActiveStates[k]->GetCurve(j) != nullptr)
                mask |= 1u << k;
        }
        m_BoundCurves[j].stateMask = mask;
    }
    return true;
}

void Animation::BlendActiveStates()
{
    const size_t n = size_t(m_ActiveStateCount);
    float weights[kMaxActiveStates];
    int32_t groups[kMaxActiveStates];
    float sums[kMaxActiveStates];
    uint32_t weightsMask = 0;
    bool haveWeights = false;
    auto compute = [&](uint32_t mask) {
        CalculateLayerWeights(
            n, [&](size_t k) { return m_ActiveStates[k]->GetWeight(); }, [&](size_t k) { return m_ActiveStates[k]->GetLayer(); },
            [&](size_t k) { return (mask & (1u << k)) != 0; }, weights, groups, sums);
        weightsMask = mask;
        haveWeights = true;
    };
    Object* pending = nullptr;
    Contribution contributions[kMaxActiveStates];
    for (LegacyCurveTarget& target : m_BoundCurves)
    {
        const uint32_t mask = target.stateMask;
        if (mask == 0)
            continue;
        // The weights depend only on the mask within one sample, so a run of curves animated by
        // the same states reuses them.
        if (!haveWeights || mask != weightsMask)
            compute(mask);
        size_t count = 0;
        for (size_t k = 0; k < n; ++k)
        {
            if ((mask & (1u << k)) == 0)
                continue;
            // The target's offset in the array is its curve index; target must stay a reference,
            // as a copy's address would give nonsense.
            const AnimationStateCurve* curve = m_ActiveStates[k]->GetCurve(size_t(&target - m_BoundCurves.begin()));
            if (curve == nullptr)
                continue;
            contributions[count++] = Contribution{m_ActiveStates[k], curve, weights[k]};
        }
        WriteBlend(target, contributions, count, pending);
    }
    if (pending != nullptr)
        pending->InitializeAfterLoad(0);
}

// Does the same blend without the state limit or the masks, testing every state for every curve
// and keeping its buffers on the heap.
void Animation::BlendAllStates()
{
    const size_t n = m_States.size();
    std::vector<float> weights(n);
    std::vector<int32_t> groups(n);
    std::vector<float> sums(n + 1);
    std::vector<Contribution> contributions;
    contributions.reserve(n);
    Object* pending = nullptr;
    for (size_t j = 0; j < m_BoundCurves.size(); ++j)
    {
        // A state without curve j must not use up weight for it: with a full-weight state in layer
        // 1 lacking the curve, a state in layer 0 still gets all of it.
        auto has = [&](size_t k) { return Contributes(*m_States[k]) && m_States[k]->GetCurve(j) != nullptr; };
        CalculateLayerWeights(
            n, [&](size_t k) { return m_States[k]->GetWeight(); }, [&](size_t k) { return m_States[k]->GetLayer(); }, has,
            weights.data(), groups.data(), sums.data());
        contributions.clear();
        for (size_t k = 0; k < n; ++k)
        {
            // States that higher layers leave next to nothing are not evaluated.
            if (has(k) && weights[k] > kActiveWeight)
                contributions.push_back(Contribution{m_States[k], m_States[k]->GetCurve(j), weights[k]});
        }
        WriteBlend(m_BoundCurves[j], contributions.data(), contributions.size(), pending);
    }
    if (pending != nullptr)
        pending->InitializeAfterLoad(0);
}

void Animation::SampleStates()
{
    // Must come first, because finding a lost target sets the rebind bit tested next.
    ValidateBoundCurves();
    if ((m_DirtyMask & kRebindCurves) != 0)
        RebuildBoundCurves();
    if ((m_DirtyMask & kResortStates) != 0)
    {
        // The layer weighting needs this order. Curve slots belong to each state and move with it,
        // so sorting needs no rebind, but mask bits follow list positions and are renewed by
        // clearing the count.
        std::stable_sort(m_States.begin(), m_States.end(), &SortsBefore);
        m_DirtyMask &= ~uint32_t(kResortStates);
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    if (!UpdateActiveStates())
        BlendAllStates();
    else if (m_ActiveStateCount != 0)
        BlendActiveStates();
    // Position and scale curves give 1 | 8 = 9, and m_AnimatePhysics makes that 0x19. Sent only
    // after all silent writes, so receivers see the finished pose.
    const uint32_t mask = uint32_t(m_TransformChangedMask) | (m_AnimatePhysics ? 0x10u : 0u);
    for (Transform* transform : m_AffectedRootTransforms)
        transform->SendTransformChanged(mask);
}
