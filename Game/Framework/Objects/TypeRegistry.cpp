/*
 * Keeps registered objects in hash sets keyed by class, and ties a component's awake and destroy
 * steps to entering and leaving them. Register and Unregister share one walk, which checks the
 * ancestry first and then hands each class's set to a small step that adds or removes the object.
 * Both ask the object for its registration base anew, so the answer must be the same both times or
 * entries can stay behind. A duplicate, a missing entry or an unfit base is logged, while a null
 * argument raises.
 */
#include "Game/Framework/Objects/TypeRegistry.h"

#include "Game/Framework/Utilities/Text/StringHelpers.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using System::String;

namespace
{
Ref<String> Text(const char* text)
{
    return Ref<String>(String::New(text));
}

Ref<String> BoolText(bool value)
{
    return Text(value ? "True" : "False");
}

// Null for an object that is not an engine object; the log entry then has no context to point at.
Ref<MirelEngine::Object> ContextOf(System::Object* object)
{
    return SR::RefCast<MirelEngine::Object>(Ref<System::Object>(object));
}

// The object's name where it has one, else its class.
Ref<String> NameOf(System::Object* object)
{
    if (Ref<MirelEngine::Object> engineObject = ContextOf(object); engineObject)
        return StringHelpers::Quote(engineObject->get_name());
    return StringHelpers::TypeName(Ref<System::Object>(object));
}

void LogError(const char* text, System::Object* object)
{
    MirelEngine::Debug::DebugLogErrorWithContext(String::Concat(Text(text), NameOf(object)), ContextOf(object));
}
} // namespace

Ref<TypeRegistry::SetsByType> TypeRegistry::Sets()
{
    if (setsByType.IsNull())
        setsByType = SetsByType::New();
    return setsByType;
}

// Stores a new empty set for a class that has none, on the Unregister path too; GetAllOfType only
// looks and adds nothing.
Ref<TypeRegistry::ObjectSet> TypeRegistry::SetOf(const Ref<System::Type>& type)
{
    Ref<ObjectSet> set;
    if (!Sets()->TryGetValue(type, set))
    {
        set = ObjectSet::New();
        Sets()->Add(type, set);
    }
    return set;
}

Ref<TypeRegistry::ObjectArray> TypeRegistry::GetAllOfType(Ref<System::Type> type)
{
    Ref<ObjectSet> set;
    if (type.IsNull() || !Sets()->TryGetValue(type, set))
        return Ref<ObjectArray>(ObjectArray::New(0));
    // The array is a copy, so objects registered or unregistered while a caller goes through it do
    // not change it.
    Ref<ObjectArray> all(ObjectArray::New(set->Count()));
    int32_t i = 0;
    for (const Ref<System::Object>& member : *set)
        (*all)[i++] = member;
    return all;
}

bool TypeRegistry::CheckAncestry(const Ref<ITypeRegistered>& registered, const Ref<System::Type>& type,
                                 const Ref<System::Type>& stop)
{
    // IsSubclassOf is strict: a class is not a subclass of itself, so an object whose own class is
    // the base is refused and entered nowhere.
    if (!stop.IsNull() && type->IsSubclassOf(stop))
        return true;
    LogError(kNotAnAncestorText, registered.GetObject());
    return false;
}

template <class Step>
void TypeRegistry::WalkClasses(const Ref<ITypeRegistered>& registered, Step step)
{
    System::Object* object = registered.GetObject();
    if (object == nullptr)
        SR::ThrowNullReference();
    const Ref<System::Type> stop = registered->GetRegistrationBaseType();
    Ref<System::Type> type(object->GetType());
    if (!CheckAncestry(registered, type, stop))
        return;
    // With C derived from B and B derived from the base, the step runs for C, then B, and the loop
    // ends at the base. The ancestry check guarantees that the base is met before the chain runs
    // out.
    for (; type.Get() != stop.Get(); type = type->get_BaseType())
        step(*SetOf(type), Ref<System::Object>(object));
}

void TypeRegistry::Register(Ref<ITypeRegistered> registered)
{
    WalkClasses(registered, [](ObjectSet& set, const Ref<System::Object>& object) {
        // Add returns false for a duplicate and leaves the set as it was. The walk goes on, so
        // registering twice logs one error per class walked.
        if (!set.Add(object))
            LogError(kAlreadyRegisteredText, object.Get());
    });
}

void TypeRegistry::Unregister(Ref<ITypeRegistered> registered)
{
    WalkClasses(registered, [](ObjectSet& set, const Ref<System::Object>& object) {
        if (!set.Remove(object))
            LogError(kNotRegisteredText, object.Get());
    });
}

// --- TypeRegisteredBehaviour ---

void TypeRegisteredBehaviour::Awake()
{
    if (isRegistered)
    {
        MirelEngine::Debug::DebugLogWarningWithContext(String::Concat(Text(kOutOfStepText), NameOf(this)),
                                                       Ref<MirelEngine::Object>(this));
        return;
    }
    TypeRegistry::Register(Ref<ITypeRegistered>::FromObject(this));
    isRegistered = true;
    isUnregistered = false;
}

void TypeRegisteredBehaviour::OnDestroy()
{
    // The normal end has only isRegistered true. A repeated call finds only isUnregistered true
    // and passes silently; both false means Awake has not registered the component, and the
    // warning below shows the two flags.
    if (isRegistered && !isUnregistered)
    {
        TypeRegistry::Unregister(Ref<ITypeRegistered>::FromObject(this));
        isRegistered = false;
        isUnregistered = true;
        return;
    }
    if (isRegistered == isUnregistered)
    {
        Ref<SR::ManagedArray<Ref<String>>> parts(SR::ManagedArray<Ref<String>>::New(6));
        (*parts)[0] = Text(kOutOfStepText);
        (*parts)[1] = NameOf(this);
        (*parts)[2] = Text(", isRegistered: ");
        (*parts)[3] = BoolText(isRegistered);
        (*parts)[4] = Text(", isUnregistered: ");
        (*parts)[5] = BoolText(isUnregistered);
        MirelEngine::Debug::DebugLogWarningWithContext(String::Concat(parts), Ref<MirelEngine::Object>(this));
    }
}

Ref<System::Type> TypeRegisteredBehaviour::GetRegistrationBaseType()
{
    return SR::TypeOf<TypeRegisteredBehaviour>();
}

} // namespace Tarnwell
