#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Loading/AsyncOperation.h"
#include "Runtime/Serialize/PPtr.h"

// The load of assets out of a loaded asset bundle, as the script's bundle asset request reads it:
// the managed type the script asked for and the objects the load produced, in the request's
// order. The concrete load derives from this and fills the objects before it publishes
// kComplete; a reader on the main thread looks at them only once IsDone is true.
//
// The requested type is a managed type object, opaque below the scripting bridge; type objects
// live as long as the script runtime, so the bare pointer keeps nothing alive and needs nothing.
class AssetBundleLoadAssetOperation : public PreloadManagerOperation
{
public:
    const void* GetRequestedType() const { return m_RequestedType; }
    const dynamic_array<PPtr<Object>>& GetLoadedObjects() const { return m_LoadedObjects; }

protected:
    explicit AssetBundleLoadAssetOperation(const void* requestedType)
        : m_RequestedType(requestedType)
    {
    }

    // The producing side, before kComplete.
    void AddLoadedObject(InstanceID instanceID) { m_LoadedObjects.push_back(PPtr<Object>(instanceID)); }

private:
    const void* m_RequestedType;
    dynamic_array<PPtr<Object>> m_LoadedObjects{kMemDynamicArray};
};
