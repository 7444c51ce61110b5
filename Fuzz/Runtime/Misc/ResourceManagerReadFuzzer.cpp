// Reads the input as the stored data of the resource manager, in native and in byte-swapped
// order, then looks a path up and walks the dependencies of every listed asset. Nothing may
// outgrow the input (each entry and each dependent asset takes at least 16 stored bytes), the
// dependent assets come out sorted, and the walk ends whatever cycles or chains the data holds.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Initialization/CommandLine.h"
#include "Runtime/Core/Initialization/RuntimeInitialize.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Player/RuntimeModules.h"
#include "Runtime/Serialize/MemoryCacheReader.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>

namespace
{
int DropPrint(int, const char*, va_list)
{
    return 0;
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

template <bool kSwap>
void ReadAndWalk(const uint8_t* data, size_t size)
{
    Object* produced = ProduceObject(ResourceManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Require(produced != nullptr);
    ResourceManager& manager = static_cast<ResourceManager&>(*produced);

    dynamic_array<uint8_t> input;
    input.assign(data, data + size);
    MemoryCacheReader source(input);
    StreamedBinaryRead<kSwap> transfer(kNoTransferOptions, kMemBaseObject, nullptr);
    transfer.Init(source, 0, input.size());
    if constexpr (kSwap)
        manager.TransferReadSwapped(transfer);
    else
        manager.TransferRead(transfer);

    Require(manager.GetContainer().size() <= size / 16);
    const ResourceManager::DependentAssets& dependents = manager.GetDependentAssets();
    Require(dependents.size() <= size / 16);
    size_t references = 0;
    for (size_t i = 0; i < dependents.size(); ++i)
    {
        references += dependents[i].m_Dependencies.size();
        if (i > 0)
            Require(dependents[i - 1].m_Object.GetInstanceID() <= dependents[i].m_Object.GetInstanceID());
    }
    Require(references <= size / 12);

    manager.FindResources(core::string("Textures/Wood"));
    for (const ResourceManager_Dependency& dependency : dependents)
        manager.PreloadResourceDependencies(dependency.m_Object.GetInstanceID());
    DestroySingleObject(&manager);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    SetupCommandLine(*argc, *argv);
    RegisterRuntimeModules();
    RuntimeInitialize();
    RegisterAllClasses();
    InitializeClassRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool s_Quiet = (SetLogPrintHook(&DropPrint), true);
    (void)s_Quiet;
    ReadAndWalk<false>(data, size);
    ReadAndWalk<true>(data, size);
    return 0;
}
