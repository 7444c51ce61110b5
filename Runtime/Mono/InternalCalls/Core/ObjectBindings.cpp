/*
 * Gives scripts the basic operations on engine objects through small functions bound by managed
 * method name. Most of them turn the managed object into its native one, call the engine and
 * convert the answer back. Where the native object is required, ScriptingObjectToObject is used
 * and its result dereferenced directly; where null has a meaning, ScriptingObjectToNativeOrNull is
 * used and the null is tested or handed on. The functions keep no state between calls, and
 * RegisterObjectBindings ties them to their names.
 */
#include "Runtime/Mono/InternalCalls/Core/ObjectBindings.h"

#include "Runtime/BaseClasses/DuplicateObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingValueTypes.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"

#include <string>

namespace
{
// The instantiate call receives pointers to script values, so the native types must be nothing but
// packed floats: 3 x 4 = 12 bytes and 4 x 4 = 16. Padding or a wider component type stops the
// build here instead of shifting the fields read.
static_assert(sizeof(Vector3f) == 12 && sizeof(Quaternionf) == 16, "scripts pass vectors and rotations as plain floats");

ManagedObject* Object_Internal_CloneSingle(ManagedObject* data)
{
    return ObjectToScriptingObject(DuplicateObject(*ScriptingObjectToObject(&data)));
}

ManagedObject* Object_INTERNAL_CALL_Internal_InstantiateSingle(ManagedObject* data, const Vector3f* position,
                                                               const Quaternionf* rotation)
{
    // Both position and rotation are dereferenced for the copy, so the caller has to pass the
    // address of a value for each.
    Object& source = *ScriptingObjectToObject(&data);
    return ObjectToScriptingObject(DuplicateObjectAt(source, *position, *rotation));
}

// By instance id: the object is found again when the destroy runs, so one destroyed meanwhile is
// skipped.
void Object_Destroy(ManagedObject* object, float delay)
{
    DestroyObjectFromScript(ScriptingObjectGetInstanceId(object), delay);
}

void Object_DestroyImmediate(ManagedObject* object, int32_t allowDestroyingAssets)
{
    // Unlike Object_Destroy, this resolves the native object at once instead of passing an id. A
    // null result is handed on, so DestroyImmediateFromScript decides what happens then.
    DestroyImmediateFromScript(ScriptingObjectToNativeOrNull<Object>(object), ScriptingBoolToBool(allowDestroyingAssets));
}

ScriptingArray* Object_FindObjectsOfType(ManagedObject* type)
{
    return FindAllObjectsOfType(type, kFindObjectsSceneOnly);
}

ScriptingArray* Object_FindObjectsOfTypeIncludingAssets(ManagedObject* type)
{
    // Differs from Object_FindObjectsOfType by the filter alone; the search and the array it
    // builds are shared.
    return FindAllObjectsOfType(type, kFindObjectsExcludeHidden);
}

ManagedString* Object_get_name(ManagedObject* self)
{
    return ScriptingStringFromCString(ScriptingObjectToObject(&self)->GetName());
}

void Object_set_name(ManagedObject* self, ManagedString* name)
{
    Object* object = ScriptingObjectToObject(&self);
    const std::string text = ScriptingStringToUTF8(&name);
    // The name travels as a C string, so it ends at the first zero byte. The local text owns those
    // bytes and has to live until SetName returns.
    object->SetName(text.c_str());
}

int32_t Object_get_hideFlags(ManagedObject* self)
{
    return int32_t(ScriptingObjectToObject(&self)->GetHideFlags());
}

void Object_set_hideFlags(ManagedObject* self, int32_t flags)
{
    // The cast keeps the bit pattern: -1 from a script arrives as 0xFFFFFFFF, with every flag bit
    // set.
    ScriptingObjectToObject(&self)->SetHideFlags(uint32_t(flags));
}

void Object_DontDestroyOnLoad(ManagedObject* target)
{
    Object* object = ScriptingObjectToNativeOrNull<Object>(target);
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    // With no native object or no scene manager the call does nothing and raises no error here.
    if (object != nullptr && scenes != nullptr)
        scenes->DontDestroyOnLoad(*object);
}

ManagedString* Object_ToString(ManagedObject* object)
{
    // Null is passed on rather than rejected, so DescribeObject also supplies the text for an
    // object without a native side.
    const core::string text = DescribeObject(ScriptingObjectToNativeOrNull<Object>(object));
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}

int32_t Object_DoesObjectWithInstanceIDExist(int32_t instanceID)
{
    // Id 0 answers false without a lookup, because the test on the left ends the expression.
    return BoolToScriptingBool(instanceID != 0 && IsObjectAvailable(instanceID));
}
} // namespace

void RegisterObjectBindings()
{
    RegisterInternalCall("MirelEngine.Object::Internal_CloneSingle", &Object_Internal_CloneSingle);
    RegisterInternalCall("MirelEngine.Object::INTERNAL_CALL_Internal_InstantiateSingle",
                         ScriptingNative<&Object_INTERNAL_CALL_Internal_InstantiateSingle>);
    RegisterInternalCall("MirelEngine.Object::Destroy", &Object_Destroy);
    // Second name for the same function, so both script calls take the same delay and behave
    // alike.
    RegisterInternalCall("MirelEngine.Object::DestroyObject", &Object_Destroy);
    RegisterInternalCall("MirelEngine.Object::DestroyImmediate", &Object_DestroyImmediate);
    RegisterInternalCall("MirelEngine.Object::FindObjectsOfType", &Object_FindObjectsOfType);
    // Shares the scene-only search; a change to that function's filter changes both script calls.
    RegisterInternalCall("MirelEngine.Object::FindSceneObjectsOfType", &Object_FindObjectsOfType);
    RegisterInternalCall("MirelEngine.Object::FindObjectsOfTypeIncludingAssets", &Object_FindObjectsOfTypeIncludingAssets);
    RegisterInternalCall("MirelEngine.Object::get_name", &Object_get_name);
    RegisterInternalCall("MirelEngine.Object::set_name", &Object_set_name);
    RegisterInternalCall("MirelEngine.Object::get_hideFlags", &Object_get_hideFlags);
    RegisterInternalCall("MirelEngine.Object::set_hideFlags", &Object_set_hideFlags);
    RegisterInternalCall("MirelEngine.Object::DontDestroyOnLoad", &Object_DontDestroyOnLoad);
    RegisterInternalCall("MirelEngine.Object::ToString", &Object_ToString);
    RegisterInternalCall("MirelEngine.Object::DoesObjectWithInstanceIDExist", &Object_DoesObjectWithInstanceIDExist);
}
