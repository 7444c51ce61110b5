/*
 * Holds the parts of Instance() that do not depend on the component type: the shared monitor
 * object, the refusal of a second class, and the naming and keeping of the host. Instance() takes
 * the lock first, checks the class inside it and only then tests `instance` again.
 */
#include "Game/Framework/Injection/PersistentSingleton.h"

namespace Tarnwell
{

Ref<System::Object> PersistentSingleton::LockObject()
{
    // Made once; a racing second one is dropped, so every caller locks the same object.
    if (Ref<System::Object> made = lockObject; !made.IsNull())
        return made;
    System::Object* fresh = Mirel::ScriptRuntime::New<System::Object>();
    System::Object* expected = nullptr;
    // A lost race leaves the winner's pointer in the field, which is why the field is read again
    // below.
    __atomic_compare_exchange_n(reinterpret_cast<System::Object**>(&lockObject), &expected, fresh, false,
                                __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
    return lockObject;
}

void PersistentSingleton::CheckLookupType(Ref<System::Type> type)
{
    // A dead instance frees the place for another class.
    const bool free = !MirelEngine::EngineObjectIsAlive(instance) || lookupType.Get() == type.Get();
    Game::Assert::IsTrue(free, System::String::Concat(System::String::New("A persistent singleton of another class "
                                                                          "already exists: "),
                                                      lookupType.IsNull() ? System::String::Empty()
                                                                          : lookupType->get_Name().Get()));
}

void PersistentSingleton::NameAndKeep(Ref<MirelEngine::GameObject> host, Ref<System::Type> type)
{
    host->set_name(System::String::Concat(type->get_Name(), System::String::New(kNameSuffix)));
    MirelEngine::Object::DontDestroyOnLoad(Ref<MirelEngine::Object>(host.Get()));
}

} // namespace Tarnwell
