/*
 * Serves script requests for resources by path and for the loaded objects of a type. A load
 * normalises the path, walks the entries the resource manager holds for it and returns the first
 * one ResourceOfType can match to the requested type, either as the asset itself or as a component
 * on a game object. A path without a match gives null, not an exception.
 */
#include "Runtime/Mono/InternalCalls/Assets/ResourcesBindings.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Graphics/ProceduralMaterialSystem.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"

#include <algorithm>
#include <string>

namespace
{
// The resource itself when its twin is of the type, else for a game object its first component of
// the type (inactive ones included).
ManagedObject* ResourceOfType(Object& object, ManagedObject* systemType, RuntimeClass* klass)
{
    ManagedObject* twin = ObjectToScriptingObject(&object);
    if (twin != nullptr && klass != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(twin), klass))
        return twin;
    // Only a game object can stand in for its components; another object of the wrong type is no
    // match.
    if (!IsDerivedFrom(object, GameObject::kClassID))
        return nullptr;
    ComponentQuery query;
    query.gameObject = static_cast<GameObject*>(&object);
    query.type = systemType;
    query.single = true;
    query.includeInactive = true;
    query.useSearchType = true;
    return GetComponentsOfType(query);
}

// A null type raises before the path is looked at.
ManagedObject* Resources_Load(ManagedString* path, ManagedObject* systemType)
{
    RaiseIfNullArgument(systemType);
    RuntimeClass* klass = ScriptingClassFromTypeObject(systemType);
    std::string request = ScriptingStringToUTF8(&path);
    // Lookups use forward slashes, so "UI\Icons\ok" is searched as "UI/Icons/ok".
    std::replace(request.begin(), request.end(), '\\', '/');

    ManagedObject* result = nullptr;
    if (ResourceManager* resources = GetResourceManager())
    {
        const ResourceManager::Range range = resources->FindResources(core::string(request.c_str(), request.size()));
        // Several resources can share one path, so the walk goes on until one fits the type.
        for (auto it = range.first; it != range.second && result == nullptr; ++it)
        {
            const InstanceID instanceID = it->second.GetInstanceID();
            Object* object = DereferenceInstanceID(instanceID);
            if (object == nullptr)
                continue;
            // Dependencies are preloaded before the type test, so this also happens for an entry
            // that is then rejected.
            resources->PreloadResourceDependencies(instanceID);
            result = ResourceOfType(*object, systemType, klass);
        }
    }
    // Runs whether or not something was found, so pending procedural work is waited for before the
    // script gets the result.
    if (ProceduralMaterialSystem* procedural = GetProceduralMaterialSystem())
        procedural->WaitForPending();
    return result;
}

ScriptingArray* Resources_FindObjectsOfTypeAll(ManagedObject* type)
{
    return FindAllObjectsOfType(type, kFindObjectsAll);
}
} // namespace

void RegisterResourcesBindings()
{
    RegisterInternalCall("MirelEngine.Resources::Load", &Resources_Load);
    RegisterInternalCall("MirelEngine.Resources::FindObjectsOfTypeAll", &Resources_FindObjectsOfTypeAll);
}
