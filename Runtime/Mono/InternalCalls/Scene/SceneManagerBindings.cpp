/*
 * Lets scripts start a scene load, follow it and ask for scenes. A load resolves the name or build
 * index to file paths, begins the operation and wraps it in a managed AsyncOperation, whose
 * pointer field then owns one reference. The property calls reach the operation through that
 * field, and InternalDestroy gives the reference back. Scene queries go through the runtime scene
 * manager and answer 0 or null when it is absent.
 */
#include "Runtime/Mono/InternalCalls/Scene/SceneManagerBindings.h"

#include "Runtime/Loading/AsyncOperation.h"
#include "Runtime/Loading/LoadSceneOperation.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"

#include <string>

namespace
{
// Raises for an empty holder, so callers use the result without a test of their own.
AsyncOperation* Operation(ManagedObject* self)
{
    return GetPointerHolderNative<AsyncOperation>(&self, kPointerHolderReleasedMessage);
}

// Called once, from the managed finaliser. The field is cleared, so that a call that still reaches
// the object raises "GetRef" instead of touching an operation that may be gone.
void AsyncOperation_InternalDestroy(ManagedObject* self)
{
    // Reads the raw field and not through Operation, which would raise on an empty holder; here
    // that just means there is nothing to release.
    auto* operation = static_cast<AsyncOperation*>(GetPointerHolderField(self));
    if (operation == nullptr)
        return;
    // Cleared before the release, since Release may end the operation and the field must not point
    // at it afterwards.
    SetPointerHolderField(self, nullptr);
    operation->Release();
}

int32_t AsyncOperation_get_isDone(ManagedObject* self)
{
    return BoolToScriptingBool(Operation(self)->IsDone());
}

float AsyncOperation_get_progress(ManagedObject* self)
{
    return Operation(self)->GetProgress();
}

int32_t AsyncOperation_get_priority(ManagedObject* self)
{
    return Operation(self)->GetPriority();
}

void AsyncOperation_set_priority(ManagedObject* self, int32_t priority)
{
    SetOperationPriorityFromScript(*Operation(self), priority);
}

int32_t AsyncOperation_get_allowSceneActivation(ManagedObject* self)
{
    return BoolToScriptingBool(Operation(self)->GetAllowSceneActivation());
}

void AsyncOperation_set_allowSceneActivation(ManagedObject* self, int32_t allow)
{
    Operation(self)->SetAllowSceneActivation(ScriptingBoolToBool(allow));
}

// A scene handle crosses as a managed struct of one 32-bit handle.
void SceneManager_INTERNAL_CALL_GetActiveScene(int32_t* scene)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    // A missing manager and a missing active scene both end in handle 0.
    SceneRecord* active = scenes != nullptr ? scenes->GetActiveScene() : nullptr;
    *scene = active != nullptr ? active->GetHandle() : 0;
}

ManagedObject* SceneManager_LoadSceneAsyncNameIndexInternal(ManagedString* sceneName, int32_t buildIndex,
                                                            int32_t additive, int32_t mustCompleteNextFrame)
{
    // The size is passed along with the characters, so a name containing a NUL keeps its full
    // length.
    const std::string utf8 = ScriptingStringToUTF8(&sceneName);
    const core::string name(utf8.c_str(), utf8.size());
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    RuntimeClass* operationClass = GetCommonScriptingClasses().asyncOperation;
    SceneLoadPaths paths;
    // The managed class is checked here, before anything starts, so that no load begins that could
    // not be handed to the script. Nothing needs undoing on this return.
    if (scenes == nullptr || operationClass == nullptr || !ResolveSceneLoadPaths(name, buildIndex, paths))
        return nullptr;
    // A build scene whose level file or shared assets the data lacks is refused with the missing
    // file's name rather than loaded empty or without its meshes and materials; a bundle's scene
    // reads its files from the bundle's archive.
    if (paths.buildIndex >= 0 && !SceneFilesArePresent(name.empty() ? paths.scenePath : name, paths))
        return nullptr;

    SceneRecord* scene = nullptr;
    LoadSceneOperation* operation = scenes->BeginSceneLoad(
        paths.scenePath, paths.levelPath, paths.sharedAssetsPath, GUIDBytes{}, paths.buildIndex,
        ScriptingBoolToBool(additive) ? kSceneLoadAdditive : kSceneLoadSingle,
        ScriptingBoolToBool(mustCompleteNextFrame), &scene);
    if (operation == nullptr)
        return nullptr;
    // Tests the script's own argument, not paths.buildIndex, which resolving may have filled in. A
    // load of "Menu" with index -1 names the record "Menu", even if the paths resolved to build
    // index 3; a load by index 3 leaves the record's name alone.
    if (buildIndex == -1 && scene != nullptr)
        scene->SetName(name);
    // Made without its constructor: the managed object takes over the caller's reference.
    ManagedObject* managed = ScriptingObjectNew(operationClass);
    // Without a managed object no finaliser will ever give the reference back, so it is released
    // here.
    if (managed == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    // Stored as the base type, because Operation and InternalDestroy read the field back as
    // AsyncOperation. A pointer to the derived type could differ in address if the base were not
    // at its start.
    SetPointerHolderField(managed, static_cast<AsyncOperation*>(operation));
    return managed;
}

ManagedString* Scene_GetNameInternal(int32_t handle)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    const SceneRecord* scene = scenes != nullptr ? scenes->FindSceneByHandle(handle) : nullptr;
    // A handle that matches no scene, 0 from GetActiveScene being the usual case, gives null and
    // no exception.
    if (scene == nullptr)
        return nullptr;
    return ScriptingStringNewWithLength(scene->GetName().c_str(), scene->GetName().size());
}
} // namespace

// Covers three managed classes: AsyncOperation, SceneManager and Scene. The last two sit in the
// SceneManagement namespace, which has to be part of their names.
void RegisterSceneManagerBindings()
{
    RegisterInternalCall("MirelEngine.AsyncOperation::InternalDestroy", &AsyncOperation_InternalDestroy);
    RegisterInternalCall("MirelEngine.AsyncOperation::get_isDone", &AsyncOperation_get_isDone);
    RegisterInternalCall("MirelEngine.AsyncOperation::get_progress", &AsyncOperation_get_progress);
    RegisterInternalCall("MirelEngine.AsyncOperation::get_priority", &AsyncOperation_get_priority);
    RegisterInternalCall("MirelEngine.AsyncOperation::set_priority", &AsyncOperation_set_priority);
    RegisterInternalCall("MirelEngine.AsyncOperation::get_allowSceneActivation",
                         &AsyncOperation_get_allowSceneActivation);
    RegisterInternalCall("MirelEngine.AsyncOperation::set_allowSceneActivation",
                         &AsyncOperation_set_allowSceneActivation);
    RegisterInternalCall("MirelEngine.SceneManagement.SceneManager::INTERNAL_CALL_GetActiveScene",
                         &SceneManager_INTERNAL_CALL_GetActiveScene);
    RegisterInternalCall("MirelEngine.SceneManagement.SceneManager::LoadSceneAsyncNameIndexInternal",
                         &SceneManager_LoadSceneAsyncNameIndexInternal);
    RegisterInternalCall("MirelEngine.SceneManagement.Scene::GetNameInternal", &Scene_GetNameInternal);
}
