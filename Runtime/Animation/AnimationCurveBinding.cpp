#include "Runtime/Animation/AnimationCurveBinding.h"

#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/Camera/Renderers/Renderer.h"
#include "Runtime/Filters/Mesh/BlendShapeBinding.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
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

// "[index]." prefix, property name and suffix of a renderer material attribute.
bool ResolveMaterialAttribute(const char* attribute, LegacyCurveTarget& out)
{
    uint64_t index = 0;
    const char* rest = attribute;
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
    out.typeWord = type | ((uint32_t(id) & 0xFFFFFFu) << 4) | (component << 28);
    out.materialIndex = index;
    out.target = nullptr;
    out.genericProperty = BoundProperty{};
    out.genericProperty.attribute = uint32_t(id);
    return true;
}

bool ResolveField(Object& object, const char* attribute, LegacyCurveTarget& out)
{
    const PropertyOffsetTable* table = GetGenericBindingRegistry().GetClassTable(object);
    if (table == nullptr)
        return false;
    const uint32_t id = Crc32(attribute);
    const auto found = std::lower_bound(table->entries.begin(), table->entries.end(), id,
                                        [](const PropertyOffsetEntry& entry, uint32_t key) { return entry.id < key; });
    if (found == table->entries.end() || found->id != id)
        return false;
    out.typeWord = found->bindType == kBindTypeBool ? kLegacyCurveBool : kLegacyCurveFloat;
    out.target = reinterpret_cast<uint8_t*>(&object) + found->offset;
    return true;
}

// Through the registered bindings: lights, script components and anything a class serves itself.
bool BindThroughRegistry(const LegacyCurveKey& key, Transform& transform, LegacyCurveTarget& out)
{
    GenericBindingRegistry& registry = GetGenericBindingRegistry();
    GenericBinding binding;
    const int32_t script = key.script != nullptr ? key.script->GetInstanceID() : 0;
    registry.GenerateGenericBinding(key.path, key.classID, script, key.attribute, false, binding);
    BoundProperty bound;
    if (registry.BindGenericBinding(binding, transform, bound) == -1 || bound.targetObject == nullptr)
        return false;
    out.typeWord = kLegacyCurveGeneric;
    out.targetObject = bound.targetObject;
    out.genericProperty = bound;
    return true;
}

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

uint32_t ComputeLegacyCurveKeyHash(const LegacyCurveKey& key)
{
    const uint32_t h = ElfHash(key.path) ^ 4u ^ ElfHash(key.attribute);
    return h <= 1 ? 2 : h;
}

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
    const int32_t next = int32_t(binder.size());
    const auto inserted = binder.GetMap().insert({key, next});
    return inserted.first->second;
}

int32_t FindLegacyCurveIndex(const LegacyCurveBinder& binder, const LegacyCurveKey& key)
{
    const auto found = binder.GetMap().find(key);
    return found == binder.GetMap().end() ? -1 : found->second;
}

bool ResolveLegacyCurveTarget(int32_t classID, Object& object, const char* attribute, LegacyCurveTarget& out)
{
    if (LegacyCurveTypeCode(out.typeWord) == kLegacyCurveGeneric)
        return true;
    bool resolved = false;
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
                out.typeWord = kLegacyCurveBlendShape | (uint32_t(channel) << 4);
                out.target = &object;
                return true;
            }
        }
    }
    resolved = ResolveField(object, attribute, out);
    if (!resolved)
    {
        out.target = nullptr;
        out.typeWord = 0;
    }
    return resolved;
}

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
        if (key.classID == kLightClass || key.classID == kScriptClass)
        {
            if (!BindThroughRegistry(key, *transform, bound))
                continue;
        }
        else
        {
            Object* object = nullptr;
            if (key.classID == kMaterialClass)
                object = FindComponentForBinding(*gameObject, kRendererClass);
            else if (key.classID == kGameObjectClass)
                object = gameObject;
            else if (key.classID == kTransformClass)
                object = transform;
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
    CollectAffected(root, marked, affected);
}

bool SetLegacyCurveValue(LegacyCurveTarget& target, float value)
{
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
    default:
        return false;
    }
}
