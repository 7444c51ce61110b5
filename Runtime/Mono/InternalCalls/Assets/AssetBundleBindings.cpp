#include "Runtime/Mono/InternalCalls/Assets/AssetBundleBindings.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Loading/AssetBundleLoadAssetOperation.h"
#include "Runtime/Loading/AssetBundleLoadFromAsyncOperation.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

namespace
{
// The request's bundle load; "GetRef" for a request without one. A holder of another kind of
// operation is never made, but would answer as a load that produced nothing.
AssetBundleLoadFromAsyncOperation* CreateOperation(ManagedObject* self)
{
    auto* operation = GetPointerHolderNative<AsyncOperation>(&self, kPointerHolderReleasedMessage);
    return dynamic_cast<AssetBundleLoadFromAsyncOperation*>(operation);
}

// The bundle's twin once the load has published its id; null before.
ManagedObject* AssetBundleCreateRequest_get_assetBundle(ManagedObject* self)
{
    const AssetBundleLoadFromAsyncOperation* operation = CreateOperation(self);
    if (operation == nullptr)
        return nullptr;
    const InstanceID bundle = operation->GetAssetBundleInstanceID();
    return bundle != 0 ? ObjectToScriptingObject(DereferenceInstanceID(bundle)) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(ManagedObject* self)
{
    if (AssetBundleLoadFromAsyncOperation* operation = CreateOperation(self))
        operation->DisableCompatibilityChecks();
}

// The request's load; "GetRef" for a request without one. A holder of another kind of operation
// is never made, but would answer as a load with no results.
const AssetBundleLoadAssetOperation* LoadOperation(ManagedObject* self)
{
    auto* operation = GetPointerHolderNative<AsyncOperation>(&self, kPointerHolderReleasedMessage);
    return dynamic_cast<const AssetBundleLoadAssetOperation*>(operation);
}

// The twins of the loaded objects whose class is the requested one or derives from it (interfaces
// included), in the request's order; nothing before the load is done. Stops after the first when
// firstOnly.
void CollectResults(const AssetBundleLoadAssetOperation* operation, bool firstOnly, dynamic_array<ManagedObject*>& kept)
{
    if (operation == nullptr || !operation->IsDone())
        return;
    auto* type = static_cast<ManagedObject*>(const_cast<void*>(operation->GetRequestedType()));
    RuntimeClass* klass = type != nullptr ? ScriptingClassFromTypeObject(type) : nullptr;
    if (klass == nullptr)
        return;
    for (const PPtr<Object>& loaded : operation->GetLoadedObjects())
    {
        ManagedObject* twin = ObjectToScriptingObject(DereferenceInstanceID(loaded.GetInstanceID()));
        if (twin == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(twin), klass))
            continue;
        kept.push_back(twin);
        if (firstOnly)
            return;
    }
}

ManagedObject* AssetBundleRequest_get_asset(ManagedObject* self)
{
    const AssetBundleLoadAssetOperation* operation = LoadOperation(self);
    dynamic_array<ManagedObject*> kept(kMemTempAlloc);
    CollectResults(operation, true, kept);
    return kept.empty() ? nullptr : kept[0];
}

ScriptingArray* AssetBundleRequest_get_allAssets(ManagedObject* self)
{
    const AssetBundleLoadAssetOperation* operation = LoadOperation(self);
    dynamic_array<ManagedObject*> kept(kMemTempAlloc);
    CollectResults(operation, false, kept);
    ScriptingArray* array = ScriptingArrayNew(GetScriptingClassForClassID(0), sizeof(void*), int32_t(kept.size()));
    for (size_t i = 0; i < kept.size(); ++i)
        ScriptingArraySetObject(array, int32_t(i), kept[i]);
    return array;
}
} // namespace

void RegisterAssetBundleBindings()
{
    RegisterInternalCall("MirelEngine.AssetBundleCreateRequest::get_assetBundle",
                         &AssetBundleCreateRequest_get_assetBundle);
    RegisterInternalCall("MirelEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
                         &AssetBundleCreateRequest_DisableCompatibilityChecks);
    RegisterInternalCall("MirelEngine.AssetBundleRequest::get_asset", &AssetBundleRequest_get_asset);
    RegisterInternalCall("MirelEngine.AssetBundleRequest::get_allAssets", &AssetBundleRequest_get_allAssets);
}
