/*
 * Lets animation drive a script component's enabled state as a float, and reach the reference
 * fields inside its managed instance. For the enabled state, GenerateBinding accepts the
 * attribute, BindValue stores the component in the BoundProperty, and the getter and setter work
 * on that pointer. For a field, a script id leads to a component, the component to its instance
 * and class, and the class to a field offset; reads and writes then take the field's address. Both
 * sides are installed together, and s_Binding marks that this has happened.
 */
#include "Runtime/Mono/ScriptComponents/MonoBehaviourPropertyBinding.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

#include <cstring>

namespace
{
MonoBehaviourPropertyBinding* s_Binding = nullptr;
const ScriptFieldBinder s_ScriptFieldBinder;

// The cast is unchecked: the target put in by BindValue must be a MonoBehaviour that is still
// alive.
MonoBehaviour& Target(const BoundProperty& bound)
{
    return *static_cast<MonoBehaviour*>(bound.targetObject);
}
} // namespace

float MonoBehaviourPropertyBinding::GetFloatValue(const BoundProperty& bound) const
{
    return Target(bound).GetEnabled() ? 1.0f : 0.0f;
}

void MonoBehaviourPropertyBinding::SetFloatValue(const BoundProperty& bound, float value) const
{
    // Both comparisons are strict, so 0.001 disables while 0.5 and -0.5 enable. NaN fails both and
    // disables.
    Target(bound).SetEnabled(value > 0.001f || value < -0.001f);
}

void MonoBehaviourPropertyBinding::SetPPtrValue(const BoundProperty&, int32_t) const {}

int32_t MonoBehaviourPropertyBinding::GetPPtrValue(const BoundProperty&) const
{
    return 0;
}

bool MonoBehaviourPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding&) const
{
    // An object-reference curve is refused before the name is compared, since the enabled state is
    // only a number.
    return !pptrCurve && std::strcmp(attribute, "m_Enabled") == 0;
}

int32_t MonoBehaviourPropertyBinding::BindValue(Object& target, const GenericBinding& binding,
                                                BoundProperty& outBound) const
{
    outBound.targetObject = &target;
    outBound.attribute = binding.attribute;
    return kBindingValueTypeBoolean;
}

// Returns the first match in component order. A subclass counts too: with a script for class A, a
// component running B, derived from A, is found.
Object* ScriptFieldBinder::FindScriptComponent(GameObject& gameObject, int32_t scriptID) const
{
    Object* script = scriptID != 0 ? DereferenceInstanceID(scriptID) : nullptr;
    if (script == nullptr || script->GetClassID() != MonoScript::kClassID)
        return nullptr;
    const RuntimeClass* klass = static_cast<MonoScript*>(script)->GetClass();
    if (klass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (component.GetClassID() != MonoBehaviour::kClassID)
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(component);
        // A component without a managed instance is passed over even if its class is known,
        // because there would be no fields to bind.
        const RuntimeClass* own = behaviour.GetInstance() != nullptr ? behaviour.GetClass() : nullptr;
        if (own != nullptr && (own == klass || ScriptingClassIsSubclassOf(own, klass)))
            return &behaviour;
    }
    return nullptr;
}

void* ScriptFieldBinder::GetScriptInstance(Object& component, const void*& scriptClass, size_t& size) const
{
    if (component.GetClassID() != MonoBehaviour::kClassID)
        return nullptr;
    auto& behaviour = static_cast<MonoBehaviour&>(component);
    ManagedObject* instance = behaviour.GetInstance();
    RuntimeClass* klass = behaviour.GetClass();
    if (instance == nullptr || klass == nullptr)
        return nullptr;
    // The outputs are written only on success; after a null return they keep the caller's values.
    scriptClass = klass;
    size = size_t(ScriptingClassGetInstanceSize(klass));
    return instance;
}

int32_t ScriptFieldBinder::GetReferenceFieldClass(const void* scriptClass, const char* name, uint32_t& offset) const
{
    const FieldRecord* field = ScriptingClassGetField(static_cast<const RuntimeClass*>(scriptClass), name);
    // Refusing offsets of zero or less also keeps the unsigned conversion below from wrapping a
    // negative one.
    if (field == nullptr || ScriptingFieldGetOffset(field) <= 0)
        return -1;
    const RuntimeType* type = ScriptingFieldGetType(field);
    if (type == nullptr || ScriptingTypeGetType(type) != Mirel::ScriptRuntime::kTypeClass)
        return -1;
    const ClassID classID = FindEngineClassIdByClassName(ScriptingClassFromType(type));
    // Script components are refused as a field type because they all share one class id, and
    // SetReference checks by that id alone. It could not tell one script class from another.
    if (classID == -1 || classID == 0 || classID == MonoBehaviour::kClassID)
        return -1;
    offset = uint32_t(ScriptingFieldGetOffset(field));
    return classID;
}

int32_t ScriptFieldBinder::GetReference(const void* field) const
{
    const ManagedObject* twin = LoadScriptReference(static_cast<const uint8_t*>(field));
    return twin != nullptr ? ScriptingObjectGetInstanceId(twin) : 0;
}

// False means either that the object was refused, leaving the field as it was, or that the field
// already held this twin. Id 0, or an id that yields no object, stores null.
bool ScriptFieldBinder::SetReference(void* field, int32_t instanceID, int32_t classID) const
{
    Object* object = instanceID != 0 ? DereferenceInstanceID(instanceID) : nullptr;
    // A twin of another class would be read through the field's declared type.
    if (object != nullptr && !IsDerivedFrom(*object, ClassID(classID)))
        return false;
    ManagedObject* twin = object != nullptr ? ObjectToScriptingObject(object) : nullptr;
    auto* address = static_cast<uint8_t*>(field);
    // Compared before the store, since afterwards the two would always be equal.
    const bool changed = LoadScriptReference(address) != twin;
    StoreScriptReference(address, twin);
    return changed;
}

void RegisterMonoBehaviourPropertyBinding()
{
    IAnimation* animation = GetAnimationModule();
    if (animation == nullptr || s_Binding != nullptr)
        return;
    s_Binding = MIREL_NEW(MonoBehaviourPropertyBinding, kMemAnimation);
    animation->RegisterBinding(MonoBehaviour::kClassID, kMonoBehaviourBindingIndex, s_Binding);
    SetScriptFieldBinder(&s_ScriptFieldBinder);
}

void UnregisterMonoBehaviourPropertyBinding()
{
    // A set s_Binding means that registration also installed the field binder, so the two are
    // taken down together. A second call does nothing.
    if (s_Binding != nullptr)
    {
        MIREL_DELETE(s_Binding, kMemAnimation);
        SetScriptFieldBinder(nullptr);
    }
    s_Binding = nullptr;
}

const MonoBehaviourPropertyBinding* GetMonoBehaviourPropertyBinding()
{
    return s_Binding;
}
