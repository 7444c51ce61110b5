/*
 * Gives scripts the contents of text assets and lets them create game objects and add components.
 * Both TextAsset calls read the same native string, once as text and once as raw bytes. Creating a
 * game object works on a managed object that already exists: the native one is made first and then
 * bound to it.
 */
#include "Runtime/Mono/InternalCalls/Assets/ScriptAssetBindings.h"

#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/GameObjects/GameObjectUtility.h"
#include "Runtime/Mono/ScriptComponents/AddComponentByType.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ManagedTwins.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>
#include <string>

MIREL_DEFINE_SCRIPTING_ACCESSOR(TextAsset)

namespace
{
ManagedString* TextAsset_get_text(ManagedObject* self)
{
    // A managed string of the text up to its first zero byte.
    return ScriptingStringNew(ScriptingObjectToTextAsset(&self)->GetScript().c_str());
}

// Copies the whole script by its size, so zero bytes inside it are kept, whereas get_text stops at
// the first one. A script of 5 bytes with a zero in the third place gives 5 bytes here and 2
// characters there.
ScriptingArray* TextAsset_get_bytes(ManagedObject* self)
{
    const core::string& script = ScriptingObjectToTextAsset(&self)->GetScript();
    const MonoManager* manager = GetMonoManager();
    RuntimeClass* byteClass = manager != nullptr ? manager->GetCoreScriptingClasses().byte : nullptr;
    // Without a manager, or before it knows the byte class, the class is looked up by name.
    if (byteClass == nullptr)
        byteClass = FindClassInAssemblies("System", "Byte");
    ScriptingArray* bytes = ScriptingArrayNew(byteClass, 1, int32_t(script.size()));
    // An empty script has no element 0 to point at, so the copy is skipped and an empty array is
    // returned.
    if (bytes != nullptr && !script.empty())
        std::memcpy(ScriptingArrayElementPtr(bytes, 0, 1), script.data(), script.size());
    return bytes;
}

void GameObject_Internal_CreateGameObject(ManagedObject* self, ManagedString* name)
{
    const std::string text = ScriptingStringToUTF8(&name);
    // A null name is passed on as null, so the callee can tell it from an empty one.
    GameObject& gameObject = CreateGameObjectFromScript(name != nullptr ? text.c_str() : nullptr);
    BindManagedTwin(self, &gameObject);
}

ManagedObject* GameObject_Internal_AddComponentWithType(ManagedObject* self, ManagedObject* type)
{
    return AddComponentByType(*ScriptingObjectToGameObject(&self), type);
}
} // namespace

void RegisterScriptAssetBindings()
{
    RegisterInternalCall("MirelEngine.TextAsset::get_text", &TextAsset_get_text);
    RegisterInternalCall("MirelEngine.TextAsset::get_bytes", &TextAsset_get_bytes);
    RegisterInternalCall("MirelEngine.GameObject::Internal_CreateGameObject", &GameObject_Internal_CreateGameObject);
    RegisterInternalCall("MirelEngine.GameObject::Internal_AddComponentWithType", &GameObject_Internal_AddComponentWithType);
}
