/*
 * Finds assets by path and loads them together with the assets they depend on. LoadResource looks
 * the path up in the container, loads each match in turn, has PreloadResourceDependencies walk the
 * dependency table from it, and returns the first object or component of the requested class. The
 * table is searched by instance id and must stay sorted by it; Transfer sorts it after each read.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameObjects/Component.h"
#include "Runtime/BaseClasses/GameObjects/GameObject.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

#include <algorithm>
#include <unordered_set>

namespace
{
constexpr ClassID kMonoScriptClassID = 115;

// Also turns away the -1 that ClassOfReference gives for an unknown class, before it reaches
// IsDerivedFrom.
bool IsValidClassID(ClassID classID)
{
    return classID >= 0 && classID < kClassIdCount;
}

// The class of a referenced object without loading it: the live object's, else the one its file
// records; -1 when neither is known.
ClassID ClassOfReference(InstanceID instanceID)
{
    if (Object* object = FindObjectInInstanceIDMap(instanceID))
        return object->GetClassID();
    IPersistentObjectStore* store = GetPersistentObjectStore();
    return store != nullptr ? store->GetStoredObjectClassID(instanceID) : -1;
}

// The element of the sorted list for the asset, or -1.
ptrdiff_t FindDependentAsset(const ResourceManager::DependentAssets& assets, InstanceID instanceID)
{
    // An id that is not listed lands on its larger neighbour or the end, hence the equality test:
    // among 10, 20 and 30, a search for 25 stops at 30 and gives -1.
    const auto it = std::lower_bound(assets.begin(), assets.end(), instanceID,
                                     [](const ResourceManager_Dependency& entry, InstanceID id)
                                     { return entry.m_Object.GetInstanceID() < id; });
    if (it == assets.end() || it->m_Object.GetInstanceID() != instanceID)
        return -1;
    return it - assets.begin();
}
} // namespace

template <class TransferFunction>
void ResourceManager_Dependency::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Object);
    TRANSFER(m_Dependencies);
}

template <class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Container);
    TRANSFER(m_DependentAssets);
    // Stored order is whatever the writer had, and stored ids are file keys until read: the
    // lookups search by the ids this read produced.
    if constexpr (TransferFunction::IsReading())
    {
        // Stable, so of several entries with the same id the first stored one stays in front, and
        // that is the one the search finds.
        std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(),
                         [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
                         { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(ResourceManager)

ResourceManager::Range ResourceManager::FindResources(const core::string& path) const
{
    // Only the request is lowered here, so a key has to be stored in lower case to be found.
    // Several assets may share a path; an unknown path gives an empty range.
    return m_Container.equal_range(core::ToLower(path));
}

void ResourceManager::PreloadResourceDependencies(InstanceID instanceID)
{
    // Walked depth first with a stack of our own rather than by recursion: the chains come from
    // player data, and a long one must not exhaust the thread's stack.
    struct Frame
    {
        size_t element;
        size_t next;
    };
    std::vector<Frame> stack;
    std::unordered_set<InstanceID> visited;

    // The first pass loads only the script class and what derives from it, the second loads every
    // dependency, so reachable scripts are requested before the rest. Both passes follow all
    // references, whether loaded or not.
    for (int pass = 0; pass < 2; ++pass)
    {
        const bool scriptsOnly = pass == 0;
        visited.clear();
        const auto visit = [&](InstanceID id)
        {
            if (visited.count(id) != 0)
                return;
            const ptrdiff_t element = FindDependentAsset(m_DependentAssets, id);
            if (element < 0)
                return;
            // Marked on entry rather than on completion, which ends cycles: with A listing B and B
            // listing A, the second visit to A returns at once.
            visited.insert(id);
            stack.push_back(Frame{size_t(element), 0});
        };

        visit(instanceID);
        while (!stack.empty())
        {
            Frame& top = stack.back();
            const std::vector<PPtr<Object>>& dependencies = m_DependentAssets[top.element].m_Dependencies;
            if (top.next >= dependencies.size())
            {
                stack.pop_back();
                continue;
            }
            // Advanced before descending, so the frame continues with its next dependency when it
            // is on top again.
            const InstanceID dependency = dependencies[top.next++].GetInstanceID();
            if (!scriptsOnly)
            {
                DereferenceInstanceID(dependency);
            }
            else
            {
                const ClassID classID = ClassOfReference(dependency);
                if (IsValidClassID(classID) && IsDerivedFrom(classID, kMonoScriptClassID))
                    DereferenceInstanceID(dependency);
            }
            // May grow the stack and move its frames, so the reference "top" must not be used
            // after this call.
            visit(dependency);
        }
    }
}

ResourceManager* GetResourceManager()
{
    return static_cast<ResourceManager*>(GetGlobalManager(kManagerResourceManager));
}

Object* LoadResource(const core::string& path, ClassID classID)
{
    ResourceManager* manager = GetResourceManager();
    if (manager == nullptr || !IsValidClassID(classID))
        return nullptr;

    // Together with the lowering in FindResources, "Textures\Wood" is searched as "textures/wood".
    core::string request(path);
    std::replace(request.begin(), request.end(), '\\', '/');

    const ResourceManager::Range range = manager->FindResources(request);
    for (auto it = range.first; it != range.second; ++it)
    {
        const InstanceID instanceID = it->second.GetInstanceID();
        Object* object = DereferenceInstanceID(instanceID);
        // A match that cannot be loaded does not end the search; a later one under the same path
        // may still fit.
        if (object == nullptr)
            continue;
        manager->PreloadResourceDependencies(instanceID);
        if (IsDerivedFrom(*object, classID))
            return object;
        // A game object also answers a request for a component class, with a component it carries.
        if (IsDerivedFrom(*object, GameObject::kClassID))
        {
            if (Component* component = static_cast<GameObject*>(object)->QueryComponentDerivedFrom(classID))
                return component;
        }
    }
    return nullptr;
}
