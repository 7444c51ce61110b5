/*
 * Fills the registry's object array through its dependency routine: the declared set is a
 * coroutine that yields one empty step and then searches the scene for the component type named in
 * the field.
 */
#include "Game/LevelState/LevelObjectRegistry.h"

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedEnumeration.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;

void LevelObjectRegistry::CollectObjects()
{
    Ref<System::Type> type;
    if (!componentType.IsNull())
        type = System::Type::GetType(componentType);
    // An unset name, an unresolved one and a type not derived from Component all take this path.
    if (type.IsNull() || !SR::TypeOf<ME::Component>()->IsAssignableFrom(type))
    {
        Ref<System::String> name = componentType.IsNull() ? Ref<System::String>(System::String::New("null")) : componentType;
        ME::Debug::DebugLogErrorWithContext(
            Ref<System::Object>(System::String::Concat(Ref<System::String>(System::String::New(kUnknownType)), name)),
            Ref<ME::Object>(this));
        // Zero length instead of null, so readers can loop over the result after a failed lookup
        // too.
        objects = Ref<ComponentArray>(ComponentArray::New(0));
        return;
    }
    objects = ME::TypedResults::ConvertTo<ME::Component>(ME::Object::FindObjectsOfType(type));
}

namespace
{
Ref<System::Collections::IEnumerator> RegistrySetUp(Ref<LevelObjectRegistry> registry)
{
    // The search waits until the enumerator is advanced past this step.
    co_yield Tarnwell::InjectableBehaviour::AsRoutineStep(Tarnwell::InjectableBehaviour::Empty());
    registry->CollectObjects();
}
} // namespace

Ref<Tarnwell::DependencySet> LevelObjectRegistry::DeclareDependencies()
{
    return Ref<Tarnwell::DependencySet>(
        SR::MakeEnumerable<&RegistrySetUp>(Ref<LevelObjectRegistry>(this)).GetObject());
}

} // namespace Game
