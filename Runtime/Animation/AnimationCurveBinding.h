#pragma once

// Binding of legacy animation curves: every distinct curve of the clips a legacy Animation
// component holds is resolved once to a target below the animated root (a transform's local
// position, rotation or scale, a float or bool field, a blend-shape weight, a game object's active
// flag, a material property of a renderer, or a property served by a registered binding), and the
// sampler writes its values there until the next rebuild. Main thread only.

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Modules/IAnimation.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <cstring>
#include <vector>

class MonoScript;
class RuntimeCallbackRegistry;
class Transform;

// One animated property. The texts are borrowed from the clip's curve records, never copied; the
// hash is the one cached in the curve record.
struct LegacyCurveKey
{
    const char* path = "";
    int32_t classID = -1;
    const char* attribute = "";
    const Object* script = nullptr;
    uint32_t hash = 0;
};

// The ELF string hash of the path, XOR 4, XOR that of the attribute; 0 and 1 (which the empty and
// deleted keys and a not-yet-computed cache use) become 2.
uint32_t ComputeLegacyCurveKeyHash(const LegacyCurveKey& key);

struct LegacyCurveKeyHash
{
    size_t operator()(const LegacyCurveKey& key) const { return key.hash; }
};

struct LegacyCurveKeyEqual
{
    bool operator()(const LegacyCurveKey& a, const LegacyCurveKey& b) const
    {
        return a.hash == b.hash && a.classID == b.classID && a.script == b.script &&
               std::strcmp(a.path, b.path) == 0 && std::strcmp(a.attribute, b.attribute) == 0;
    }
};

// The keys of one rebuild and their dense indices, in order of first insertion.
class LegacyCurveBinder
{
public:
    using Map = google::dense_hash_map<LegacyCurveKey, int32_t, LegacyCurveKeyHash, LegacyCurveKeyEqual>;

    LegacyCurveBinder();
    Map& GetMap() { return m_Map; }
    const Map& GetMap() const { return m_Map; }
    size_t size() const { return m_Map.size(); }

private:
    Map m_Map;
};

// The type codes of a bound curve (the low 4 bits of the type word).
enum LegacyCurveType : uint32_t
{
    kLegacyCurveUnbound = 0,
    kLegacyCurvePosition = 1,
    kLegacyCurveRotation = 2,
    kLegacyCurveScale = 3,
    kLegacyCurveEuler = 4,
    kLegacyCurveFloat = 5,
    kLegacyCurveBool = 6,
    kLegacyCurveBlendShape = 7,
    kLegacyCurveGameObjectActive = 8,
    kLegacyCurveGeneric = 9,
    kLegacyCurveMaterialReference = 10,
    kLegacyCurveSpriteReference = 11,
    kLegacyCurveMaterialFloat = 12,
    kLegacyCurveMaterialColor = 13,
    kLegacyCurveMaterialScaleOffset = 14,
};

inline uint32_t LegacyCurveTypeCode(uint32_t typeWord)
{
    return typeWord & 0xFu;
}
// The property id of a material curve (bits 4-27) and its component (bits 28-31).
inline uint32_t LegacyCurvePropertyBits(uint32_t typeWord)
{
    return (typeWord >> 4) & 0xFFFFFFu;
}
inline int32_t LegacyCurveComponent(uint32_t typeWord)
{
    return int32_t(typeWord >> 28);
}
// The channel of a blend-shape curve.
inline uint32_t LegacyCurveChannel(uint32_t typeWord)
{
    return typeWord >> 4;
}

// One bound curve. For transform curves (types 1 to 4) the target object is the transform; for
// types 5 and 6 target is the field's address; for 7 and 8 the target is the object; for 12 to 14
// the material index is kept and the full shader property id sits in the generic property's
// attribute (the type word's 24 bits cannot hold the tag bits of every id).
struct LegacyCurveTarget
{
    int32_t targetID = 0;
    void* target = nullptr;
    uint64_t materialIndex = 0;
    uint32_t typeWord = 0;
    uint32_t stateMask = 0;
    Object* targetObject = nullptr;
    BoundProperty genericProperty;
};

// Change bits the affected transforms are sent after a sample.
constexpr int32_t kLegacyPositionMask = 1;
constexpr int32_t kLegacyRotationMask = 2;
constexpr int32_t kLegacyScaleMask = 8;

// The key's index: a new key gets the number of keys before it.
int32_t AddLegacyCurveKey(LegacyCurveBinder& binder, const LegacyCurveKey& key);
// The key's index, or -1 when it is absent.
int32_t FindLegacyCurveIndex(const LegacyCurveBinder& binder, const LegacyCurveKey& key);

// Resolves every key below the root: one target per key (unresolved keys stay unbound), the
// topmost animated transforms and the change mask they are sent.
void BindLegacyCurves(const LegacyCurveBinder& binder, Transform& root, dynamic_array<LegacyCurveTarget>& targets,
                      std::vector<Transform*>& affected, int32_t& changeMask);

// Resolves the attribute on the object of the class (a renderer for class 21, the game object for
// class 1); false, with target null and type 0, when it names nothing that can be animated.
bool ResolveLegacyCurveTarget(int32_t classID, Object& object, const char* attribute, LegacyCurveTarget& out);

// Writes one sampled value into a target of type 5 to 9 or 12 to 14; false for other types, a
// material index at or past the renderer's material count, or no material there.
bool SetLegacyCurveValue(LegacyCurveTarget& target, float value);

// The process-wide cache of the engine classes' type trees that fields are found by name in:
// made at start-up, freed with every tree at shut-down.
void RegisterAnimationCurveBindingModule(RuntimeCallbackRegistry& registry);
