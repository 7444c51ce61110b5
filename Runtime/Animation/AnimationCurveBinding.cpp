/*
 * Turns curve keys (path, class, script and attribute) into writable targets and writes float
 * values through them. Keys are first numbered in a binder's hash map; BindLegacyCurves then looks
 * each one up below a root transform and fills an array indexed by those numbers, and
 * SetLegacyCurveValue writes one entry. Materials, game object activity, transforms and blend
 * shapes have their own target types, lights go through the generic binding registry, and other
 * attributes become a byte offset found in a type tree. Targets hold raw pointers, so they are
 * usable only while the bound objects and script instances live.
 */
#include "Runtime/Animation/AnimationCurveBinding.h"

#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Filters/Mesh/BlendShapeBinding.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_set>

namespace
{
constexpr int32_t kGameObjectClass = 1;
constexpr int32_t kTransformClass = 4;
constexpr int32_t kMaterialClass = 21;
constexpr int32_t kRendererClass = 25;
constexpr int32_t kLightClass = 108;
constexpr int32_t kScriptClass = 114;
constexpr int32_t kSkinnedMeshRendererClass = 137;
constexpr size_t kReservedKeys = 1024;
// A "UInt8" field with this meta flag holds a bool.
constexpr uint32_t kBooleanFieldMetaFlag = 0x100;
// A type tree's byte offset with this bit lies in the script instance, not the component.
constexpr uint32_t kScriptInstanceOffsetBit = 0x80000000u;

// Shifts in four bits per character and folds the top nibble back into bits 4 to 7, so the result
// stays below 0x10000000. "ab" gives 0x61, then 0x610 + 0x62 = 0x672; an empty string gives 0.
// Bytes from 0x80 up are added as negative numbers, so switching to unsigned characters would
// change the hash of non-ASCII names.
uint32_t ElfHash(const char* text)
{
    uint32_t h = 0;
    for (const char* c = text; *c != '\0'; ++c)
    {
        const uint32_t x = (h << 4) + uint32_t(int32_t(static_cast<signed char>(*c)));
        const uint32_t g = x & 0xF0000000u;
        h = (x & ~g) ^ (g >> 24);
    }
    return h;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The first component of the game object derived from the class.
Component* FindComponentForBinding(GameObject& gameObject, int32_t classID)
{
    return gameObject.QueryComponentDerivedFrom(ClassID(classID));
}

// The script component running the key's script (or a class derived from it); without a script
// the first script component.
Object* FindScriptComponentForBinding(GameObject& gameObject, const Object* script)
{
    if (script == nullptr)
        return FindComponentForBinding(gameObject, kScriptClass);
    // With a script in the key but no binder installed, the lookup finds nothing rather than
    // falling back to the first script component.
    const IScriptFieldBinder* binder = GetScriptFieldBinder();
    return binder != nullptr ? binder->FindScriptComponent(gameObject, script->GetInstanceID()) : nullptr;
}

// "[index]." prefix, property name and suffix of a renderer material attribute.
bool ResolveMaterialAttribute(const char* attribute, LegacyCurveTarget& out)
{
    uint64_t index = 0;
    const char* rest = attribute;
    // "[2]._Color.g" gives slot 2 and leaves "_Color.g"; without a bracket the slot stays 0. The
    // closing bracket must sit directly before the first dot, so a sign, a space or a missing
    // bracket rejects the attribute.
    if (*rest == '[')
    {
        const char* dot = std::strchr(rest, '.');
        if (dot == nullptr)
            return false;
        const char* digit = rest + 1;
        while (*digit >= '0' && *digit <= '9')
        {
            // Saturates: a huge index names no slot.
            index = std::min<uint64_t>(index * 10 + uint64_t(*digit - '0'), uint64_t(INT32_MAX) + 1);
            ++digit;
        }
        if (*digit != ']' || digit + 1 != dot)
            return false;
        rest = dot + 1;
    }
    // A name with no suffix stays a plain float property; a suffix turns it into one component of
    // a colour or of a texture's scale and offset.
    uint32_t type = kLegacyCurveMaterialFloat;
    uint32_t component = 0;
    std::string name;
    const char* dot = std::strchr(rest, '.');
    if (dot == nullptr)
        name = rest;
    else
    {
        name.assign(rest, size_t(dot - rest));
        const char* suffix = dot + 1;
        const char last = attribute[std::strlen(attribute) - 1];
        // The first character after the dot picks the case, so rgba and xyzw are two spellings of
        // components 0 to 3. Only r is required to end the attribute.
        switch (*suffix)
        {
        case 'r':
            if (suffix[1] != '\0')
                return false;
            [[fallthrough]];
        case 'x':
            type = kLegacyCurveMaterialColor;
            component = 0;
            break;
        case 'g':
        case 'y':
            type = kLegacyCurveMaterialColor;
            component = 1;
            break;
        case 'b':
        case 'z':
            type = kLegacyCurveMaterialColor;
            component = 2;
            break;
        case 'a':
        case 'w':
            type = kLegacyCurveMaterialColor;
            component = 3;
            break;
        // Scale and offset share one four-component vector, with scale in 0 and 1 and offset in 2
        // and 3. The axis is the attribute's last character: "_MainTex.scale.x" gives 0 and
        // "_MainTex.offset.y" gives 3.
        case 's':
            type = kLegacyCurveMaterialScaleOffset;
            component = last == 'x' ? 0 : 1;
            break;
        case 'o':
            type = kLegacyCurveMaterialScaleOffset;
            component = last == 'x' ? 2 : 3;
            break;
        default:
            return false;
        }
    }
    const int32_t id = GetPropertyID(name.c_str());
    // Packs the type into the low four bits, the low 24 bits of the property id above it and the
    // component from bit 28. Id 5 with component 1 adds 0x10000050 to the type. The full id also
    // goes into genericProperty.attribute, which is where SetLegacyCurveValue reads it.
    out.typeWord = type | ((uint32_t(id) & 0xFFFFFFu) << 4) | (component << 28);
    out.materialIndex = index;
    // Material values have no address to write to; they go through the renderer. The slot is not
    // checked here but against the renderer's material count at each write.
    out.target = nullptr;
    out.genericProperty = BoundProperty{};
    out.genericProperty.attribute = uint32_t(id);
    return true;
}

// The type trees of engine classes, generated from the first object of each class that is looked
// up and kept: the byte offsets are those of that class's layout. Script components are never
// kept, their fields depend on the script.
using BindingTypeTreeCache = std::map<int32_t, TypeTree*>;
BindingTypeTreeCache* s_TypeTreeCache = nullptr;

void InitializeBindingTypeTreeCache(void*)
{
    if (s_TypeTreeCache == nullptr)
        s_TypeTreeCache = MIREL_NEW(BindingTypeTreeCache, kMemAnimation);
}

void CleanupBindingTypeTreeCache(void*)
{
    if (s_TypeTreeCache == nullptr)
        return;
    // The map holds plain pointers, so the trees must be deleted before it. Clearing the pointer
    // afterwards lets a later lookup start a new cache.
    for (auto& [classID, tree] : *s_TypeTreeCache)
        MIREL_DELETE(tree, kMemTypeTree);
    MIREL_DELETE(s_TypeTreeCache, kMemAnimation);
    s_TypeTreeCache = nullptr;
}

// Fills the tree from the object's own routine; with an instance, fields inside it get offsets
// with the top bit set.
bool GenerateBindingTypeTree(Object& object, void* instance, size_t instanceSize, TypeTree& tree)
{
    // The registered object size is handed to the tree builder, so a class without a record or
    // with no size cannot be resolved by field name.
    const ClassRecord* record = FindClassRecord(object.GetDynamicClassID());
    if (record == nullptr || record->size <= 0)
        return false;
    TypeTreeBuildTransfer transfer(tree, kNoTransferOptions, &object, size_t(record->size));
    if (instance != nullptr)
        transfer.SetScriptInstance(instance, instanceSize);
    object.TransferGenerateTypeTree(transfer);
    return true;
}

// The tree of the object's own class: one kept for a base class would give the offsets of
// whichever derived layout it was generated from.
const TypeTree* CachedBindingTypeTree(Object& object)
{
    // Without the start-up (tools, tests) the cache starts on first use.
    InitializeBindingTypeTreeCache(nullptr);
    const int32_t classID = object.GetDynamicClassID();
    const auto found = s_TypeTreeCache->find(classID);
    if (found != s_TypeTreeCache->end())
        return found->second;
    TypeTree* tree = MIREL_NEW(TypeTree, kMemTypeTree, kMemTypeTree);
    // A failed build is not remembered, so the next lookup for that class tries again. A tree that
    // is stored stays at the same address until the cache is cleaned up.
    if (!GenerateBindingTypeTree(object, nullptr, 0, *tree))
    {
        MIREL_DELETE(tree, kMemTypeTree);
        return nullptr;
    }
    s_TypeTreeCache->emplace(classID, tree);
    return tree;
}

// A field named by its dotted path from the object's top-level fields: floats, bools (and bytes
// flagged as bools), and material and sprite references.
bool ResolveFieldInTree(const TypeTree& tree, Object& object, uint8_t* instance, const char* attribute,
                        LegacyCurveTarget& out)
{
    const TypeTreeIterator node = tree.FindByPath(tree.Root(), attribute);
    if (!node)
        return false;
    const int32_t offset = tree.GetByteOffset(node);
    // This test has to come before the script-instance bit is examined: -1 has every bit set and
    // would otherwise pass for an offset inside the instance.
    if (offset == -1)
        return false;
    const char* type = node.GetType();
    uint32_t code = kLegacyCurveUnbound;
    if (std::strcmp(type, "float") == 0)
        code = kLegacyCurveFloat;
    else if (std::strcmp(type, "bool") == 0 ||
             (std::strcmp(type, "UInt8") == 0 && (node.GetNode().m_MetaFlag & kBooleanFieldMetaFlag) != 0))
        code = kLegacyCurveBool;
    else if (std::strcmp(type, "PPtr<Material>") == 0)
        code = kLegacyCurveMaterialReference;
    else if (std::strcmp(type, "PPtr<Sprite>") == 0)
        code = kLegacyCurveSpriteReference;
    else
        return false;
    const uint32_t bits = uint32_t(offset);
    if ((bits & kScriptInstanceOffsetBit) != 0)
    {
        if (instance == nullptr)
            return false;
        // Removing the top bit leaves the distance from the start of the instance: 0x80000010
        // means 16 bytes into it.
        out.target = instance + (bits & ~kScriptInstanceOffsetBit);
    }
    else
        out.target = reinterpret_cast<uint8_t*>(&object) + bits;
    out.typeWord = code;
    return true;
}

bool ResolveField(int32_t classID, Object& object, const char* attribute, LegacyCurveTarget& out)
{
    // A script component found through one of its base classes is still looked up per call.
    if (classID != kScriptClass && !object.HasPerObjectTypeTree())
    {
        const TypeTree* tree = CachedBindingTypeTree(object);
        return tree != nullptr && ResolveFieldInTree(*tree, object, nullptr, attribute, out);
    }
    // A script component's fields depend on its script: its tree serves this lookup only.
    void* instance = nullptr;
    size_t instanceSize = 0;
    if (const IScriptFieldBinder* binder = GetScriptFieldBinder())
    {
        const void* scriptClass = nullptr;
        instance = binder->GetScriptInstance(object, scriptClass, instanceSize);
    }
    // The tree can be dropped on return because the target keeps only the computed address and the
    // type code, nothing that points into the tree.
    TypeTree tree(kMemTypeTree);
    return GenerateBindingTypeTree(object, instance, instanceSize, tree) &&
           ResolveFieldInTree(tree, object, static_cast<uint8_t*>(instance), attribute, out);
}

// Through the registered bindings: lights.
bool BindThroughRegistry(const LegacyCurveKey& key, Transform& transform, LegacyCurveTarget& out)
{
    GenericBindingRegistry& registry = GetGenericBindingRegistry();
    GenericBinding binding;
    const int32_t script = key.script != nullptr ? key.script->GetInstanceID() : 0;
    registry.GenerateGenericBinding(key.path, key.classID, script, key.attribute, false, binding);
    BoundProperty bound;
    // The null check matters to BindLegacyCurves, which reads the instance id from targetObject
    // without testing it.
    if (registry.BindGenericBinding(binding, transform, bound) == -1 || bound.targetObject == nullptr)
        return false;
    out.typeWord = kLegacyCurveGeneric;
    out.targetObject = bound.targetObject;
    out.genericProperty = bound;
    return true;
}

// Gathers the topmost marked transforms in depth-first order. The walk stops at a marked
// transform, so its marked descendants are not listed: with A, A/B and C marked, the result is A
// and C.
void CollectAffected(Transform& transform, const std::unordered_set<Transform*>& marked, std::vector<Transform*>& out)
{
    if (marked.count(&transform) != 0)
    {
        out.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectAffected(transform.GetChild(i), marked, out);
}
} // namespace

// Hashes 0 and 1 belong to the map's empty and deleted marker keys, so a real key landing there is
// moved to 2. Path "a" with attribute "e" gives 0x61 ^ 4 ^ 0x65 = 0 and becomes 2. Class and
// script do not enter the hash, so keys that differ only in them collide and have to be told apart
// by key comparison.
uint32_t ComputeLegacyCurveKeyHash(const LegacyCurveKey& key)
{
    const uint32_t h = ElfHash(key.path) ^ 4u ^ ElfHash(key.attribute);
    return h <= 1 ? 2 : h;
}

// The two marker keys differ only in their hash and must be set before the map is sized or filled.
LegacyCurveBinder::LegacyCurveBinder()
{
    LegacyCurveKey empty;
    empty.hash = 0;
    LegacyCurveKey deleted;
    deleted.hash = 1;
    m_Map.set_empty_key(empty);
    m_Map.set_deleted_key(deleted);
    m_Map.resize(kReservedKeys);
}

int32_t AddLegacyCurveKey(LegacyCurveBinder& binder, const LegacyCurveKey& key)
{
    // The current size is the next free index, and inserting an existing key changes nothing, so
    // adding A, B, A returns 0, 1, 0. Indices stay dense only while no key is erased, and
    // BindLegacyCurves relies on that when it sizes its array.
    const int32_t next = int32_t(binder.size());
    const auto inserted = binder.GetMap().insert({key, next});
    return inserted.first->second;
}

int32_t FindLegacyCurveIndex(const LegacyCurveBinder& binder, const LegacyCurveKey& key)
{
    const auto found = binder.GetMap().find(key);
    return found == binder.GetMap().end() ? -1 : found->second;
}

// Fills the type word and address for one attribute of an object already found. The target is read
// as well as written: one already marked generic is accepted unchanged. The caller sets
// targetObject, which most writes need.
bool ResolveLegacyCurveTarget(int32_t classID, Object& object, const char* attribute, LegacyCurveTarget& out)
{
    if (LegacyCurveTypeCode(out.typeWord) == kLegacyCurveGeneric)
        return true;
    bool resolved = false;
    // Material attributes never fall through to the field lookup, since the object passed for them
    // is the renderer and not a material.
    if (classID == kMaterialClass)
    {
        resolved = ResolveMaterialAttribute(attribute, out);
        if (!resolved)
        {
            out.target = nullptr;
            out.typeWord = 0;
        }
        return resolved;
    }
    if (classID == kGameObjectClass && std::strcmp(attribute, "m_IsActive") == 0)
    {
        out.typeWord = kLegacyCurveGameObjectActive;
        out.target = &object;
        return true;
    }
    if (classID == kTransformClass)
    {
        static const struct
        {
            const char* name;
            uint32_t type;
        } kTransformAttributes[] = {
            {"m_LocalPosition", kLegacyCurvePosition},
            {"m_LocalScale", kLegacyCurveScale},
            {"m_LocalRotation", kLegacyCurveRotation},
            {"m_LocalEuler", kLegacyCurveEuler},
        };
        // Names must match in full here. A single-axis name such as "m_LocalPosition.x" goes on to
        // the field lookup below.
        for (const auto& entry : kTransformAttributes)
        {
            if (std::strcmp(attribute, entry.name) == 0)
            {
                out.typeWord = entry.type;
                out.target = &object;
                return true;
            }
        }
    }
    if (classID == kSkinnedMeshRendererClass && StartsWith(attribute, "blendShape."))
    {
        auto& renderer = static_cast<SkinnedMeshRenderer&>(object);
        if (const Mesh* mesh = renderer.GetMesh())
        {
            const int32_t channel =
                GetBlendShapeChannelIndexByName(mesh->GetBlendShapeData(), attribute + std::strlen("blendShape."));
            if (channel >= 0)
            {
                // The channel sits above the four type bits, so channel 3 adds 0x30. With no mesh
                // or an unknown shape name, the attribute is tried as an ordinary field instead.
                out.typeWord = kLegacyCurveBlendShape | (uint32_t(channel) << 4);
                out.target = &object;
                return true;
            }
        }
    }
    resolved = ResolveField(classID, object, attribute, out);
    if (!resolved)
    {
        out.target = nullptr;
        out.typeWord = 0;
    }
    return resolved;
}

// Rebuilds all targets for one hierarchy. A key that cannot be bound keeps a default target in its
// slot, so the other indices still match the binder. The mask and the affected list reflect only
// transform keys that did resolve.
void BindLegacyCurves(const LegacyCurveBinder& binder, Transform& root, dynamic_array<LegacyCurveTarget>& targets,
                      std::vector<Transform*>& affected, int32_t& changeMask)
{
    targets.resize(binder.size(), LegacyCurveTarget{});
    affected.clear();
    changeMask = 0;
    std::unordered_set<Transform*> marked;
    for (const auto& [key, index] : binder.GetMap())
    {
        LegacyCurveTarget& target = targets[size_t(index)];
        target = LegacyCurveTarget{};
        Transform* transform = key.path[0] == '\0' ? &root : root.Find(key.path, false);
        if (transform == nullptr)
            continue;
        GameObject* gameObject = transform->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        LegacyCurveTarget bound;
        if (key.classID == kLightClass)
        {
            if (!BindThroughRegistry(key, *transform, bound))
                continue;
        }
        else
        {
            Object* object = nullptr;
            // A material key is bound to the renderer holding the material, which is why
            // SetLegacyCurveValue may cast its targetObject to Renderer.
            if (key.classID == kMaterialClass)
                object = FindComponentForBinding(*gameObject, kRendererClass);
            else if (key.classID == kGameObjectClass)
                object = gameObject;
            else if (key.classID == kTransformClass)
                object = transform;
            else if (key.classID == kScriptClass)
                object = FindScriptComponentForBinding(*gameObject, key.script);
            else
                object = FindComponentForBinding(*gameObject, key.classID);
            if (object == nullptr)
                continue;
            if (!ResolveLegacyCurveTarget(key.classID, *object, key.attribute, bound))
                continue;
            bound.targetObject = object;
        }
        if (key.classID == kTransformClass)
        {
            marked.insert(transform);
            if ((changeMask & kLegacyRotationMask) == 0 &&
                (StartsWith(key.attribute, "m_LocalRotation") || StartsWith(key.attribute, "m_LocalEuler")))
                changeMask |= kLegacyRotationMask;
            if ((changeMask & kLegacyPositionMask) == 0 && StartsWith(key.attribute, "m_LocalPosition"))
                changeMask |= kLegacyPositionMask;
            if ((changeMask & kLegacyScaleMask) == 0 && StartsWith(key.attribute, "m_LocalScale"))
                changeMask |= kLegacyScaleMask;
        }
        target = bound;
        target.targetID = bound.targetObject->GetInstanceID();
    }
    // Runs after the loop because a parent may be marked later than its child, and the topmost
    // transforms are known only once all keys are seen.
    CollectAffected(root, marked, affected);
}

// Returns false when nothing was written. Floats and bools are stored straight into the object's
// memory, while the other types go through a setter.
bool SetLegacyCurveValue(LegacyCurveTarget& target, float value)
{
    // Values within 0.001 of zero count as off: 0.0005 is off and -0.5 is on. NaN fails both
    // comparisons and is off too.
    const bool on = value > 0.001f || value < -0.001f;
    const uint32_t type = LegacyCurveTypeCode(target.typeWord);
    switch (type)
    {
    case kLegacyCurveFloat:
        std::memcpy(target.target, &value, sizeof(value));
        return true;
    case kLegacyCurveBool:
        *static_cast<uint8_t*>(target.target) = on ? 1 : 0;
        return true;
    case kLegacyCurveBlendShape:
        static_cast<SkinnedMeshRenderer*>(target.targetObject)->SetBlendShapeWeight(LegacyCurveChannel(target.typeWord), value);
        return true;
    case kLegacyCurveGameObjectActive:
        static_cast<GameObject*>(target.targetObject)->SetActive(on);
        return true;
    case kLegacyCurveGeneric:
        SetBoundFloat(target.genericProperty, value);
        return true;
    case kLegacyCurveMaterialFloat:
    case kLegacyCurveMaterialColor:
    case kLegacyCurveMaterialScaleOffset:
    {
        auto* renderer = static_cast<Renderer*>(target.targetObject);
        // Compared in 64 bits before the cast below narrows it. The parser caps a huge slot at
        // 2147483648, which is beyond any 32-bit signed count and ends here.
        if (target.materialIndex >= uint64_t(renderer->GetMaterialCount()))
            return false;
        Mirel::Material* material = renderer->GetMaterialInstance(int32_t(target.materialIndex));
        if (material == nullptr)
            return false;
        const int32_t id = int32_t(target.genericProperty.attribute);
        const int32_t component = LegacyCurveComponent(target.typeWord);
        if (type == kLegacyCurveMaterialScaleOffset)
            material->SetTextureScaleOffsetComponent(id, component, value);
        else if (type == kLegacyCurveMaterialColor)
            material->SetVectorComponent(id, component, value);
        else
            material->SetFloat(id, value);
        return true;
    }
    // Whole position, rotation, scale and Euler targets, and material and sprite references, end
    // here because one float cannot express them.
    default:
        return false;
    }
}

void RegisterAnimationCurveBindingModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&InitializeBindingTypeTreeCache, &CleanupBindingTypeTreeCache, 0, nullptr);
}
