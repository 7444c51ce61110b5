/*
 * Creates scriptable objects for scripts and releases the native record behind a managed
 * coroutine. Creation has three entries, which differ in what they start from: a managed object
 * already being constructed, a class name or a type. Each hands the work to the script object
 * services.
 */
#include "Runtime/Mono/InternalCalls/Assets/ScriptableObjectBindings.h"

#include "Runtime/Mono/ScriptComponents/Coroutine.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <string>

namespace
{
// Returns nothing, because the managed object exists already and only needs its native side.
void ScriptableObject_Internal_CreateScriptableObject(ManagedObject* self)
{
    CreateScriptableObjectForManagedObject(self);
}

ManagedObject* ScriptableObject_CreateInstance(ManagedString* className)
{
    const std::string name = ScriptingStringToUTF8(&className);
    return CreateScriptableObjectFromName(name.c_str());
}

ManagedObject* ScriptableObject_CreateInstanceFromType(ManagedObject* type)
{
    return CreateScriptableObjectFromType(type, true);
}

// Called from the managed finaliser. The field is cleared first, so that no later call hands the
// record over a second time.
void Coroutine_ReleaseCoroutine(ManagedObject* self)
{
    // Reads the field directly, so a coroutine whose record was already handed over is a quiet
    // no-op instead of an exception in the finaliser.
    auto* record = static_cast<Coroutine*>(GetPointerHolderField(self));
    if (record == nullptr)
        return;
    SetPointerHolderField(self, nullptr);
    Coroutine::Finalize(record);
}
} // namespace

void RegisterScriptableObjectBindings()
{
    RegisterInternalCall("MirelEngine.ScriptableObject::Internal_CreateScriptableObject",
                         &ScriptableObject_Internal_CreateScriptableObject);
    RegisterInternalCall("MirelEngine.ScriptableObject::CreateInstance", &ScriptableObject_CreateInstance);
    RegisterInternalCall("MirelEngine.ScriptableObject::CreateInstanceFromType", &ScriptableObject_CreateInstanceFromType);
    RegisterInternalCall("MirelEngine.Coroutine::ReleaseCoroutine", &Coroutine_ReleaseCoroutine);
}
