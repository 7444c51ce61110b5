// Reads the input as the stored data of the resource manager, in native and in byte-swapped
// order, then looks a path up and walks the dependencies of every listed asset. Nothing may
// outgrow the input (each entry and each dependent asset takes at least 16 stored bytes), the
// dependent assets come out sorted, and the walk ends whatever cycles or chains the data holds.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Misc/ResourceManager.h"

#include <cstdint>

namespace
{
template <bool kSwap>
void ReadAndWalk(const uint8_t* data, size_t size)
{
    Object* produced = ProduceObject(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    fuzz::Require(produced != nullptr);
    ResourceManager& manager = static_cast<ResourceManager&>(*produced);

    fuzz::ReadStoredBinary<kSwap>(manager, fuzz::CopyInput(data, size), kMemBaseObject);

    fuzz::RequireFits(manager.GetContainer().size(), 16, size);
    const ResourceManager::DependentAssets& dependents = manager.GetDependentAssets();
    fuzz::RequireFits(dependents.size(), 16, size);
    size_t references = 0;
    for (size_t i = 0; i < dependents.size(); ++i)
    {
        references += dependents[i].m_Dependencies.size();
        if (i > 0)
            fuzz::Require(dependents[i - 1].m_Object.GetInstanceID() <= dependents[i].m_Object.GetInstanceID());
    }
    fuzz::RequireFits(references, 12, size);

    manager.FindResources(core::string("Textures/Wood"));
    for (const ResourceManager_Dependency& dependency : dependents)
        manager.PreloadResourceDependencies(dependency.m_Object.GetInstanceID());
    DestroySingleObject(&manager);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReadAndWalk<false>(data, size);
    ReadAndWalk<true>(data, size);
    return 0;
}
