#pragma once

// What the kits' stored-object fuzz targets share: the game's scripts with a script manager (so that
// components and assets of the kits' classes get their scripts), a clock that frames move by hand,
// a well-formed object's stored fields for the input to be laid over, and the read of an input as a
// script object's stored fields, natively or byte-swapped, as a scene or an asset load does. One set
// of scripts a process.
#include "Fuzz/GameFuzzTarget.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/Serialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Tests/Runtime/Mono/ScriptFieldTestWrite.h"
#include "Tests/TestSupport/HandDrivenFrames.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

namespace fuzz
{
struct KitScripts
{
    HandDrivenFrames frames;
    ::Object* manager = nullptr;
};

inline KitScripts& TheKitScripts()
{
    static KitScripts scripts;
    return scripts;
}

// Before the runtime's own clean-up: what the objects left, the scripts' assets and their manager,
// the clock; so that the corpus replay ends with nothing leaked.
inline void StopKitScripts(void*)
{
    KitScripts& scripts = TheKitScripts();
    Mirel::ScriptRuntime::RuntimeApiCollect();
    Mirel::ScriptRuntime::RuntimeApiRunPendingFinalizers();
    for (InstanceID id : static_cast<MonoManager*>(scripts.manager)->GetRegisteredScriptIDs())
        if (::Object* script = FindObjectInInstanceIDMap(id))
            DestroySingleObject(script);
    SetGlobalManager(kManagerMonoManager, nullptr);
    DestroySingleObject(scripts.manager);
    scripts.manager = nullptr;
    scripts.frames.Stop();
}

// A script manager in its slot and a script asset for each class, after StartGameScripts (the
// classes exist only once the game's assembly is open); for LLVMFuzzerInitialize.
inline void StartKitScripts(std::initializer_list<Mirel::ScriptRuntime::RuntimeClass*> scriptClasses)
{
    KitScripts& scripts = TheKitScripts();
    scripts.frames.Start();
    scripts.manager = ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault);
    Require(scripts.manager != nullptr);
    SetGlobalManager(kManagerMonoManager, scripts.manager);
    static_cast<MonoManager*>(scripts.manager)->RebuildClassIdTable();
    for (Mirel::ScriptRuntime::RuntimeClass* klass : scriptClasses)
        CreateMonoScriptForClass(klass)->Rebuild(klass);
    // Order 1: its clean-up runs before the modules' own.
    GetRuntimeCallbackRegistry().Register(nullptr, &StopKitScripts, 1, nullptr);
}

// A managed exception out of the code under test is a finding: name its class, and abort.
inline void FailOnRaised(const Mirel::ScriptRuntime::ManagedException& raised)
{
    std::fprintf(stderr, "Raised %s\n", raised.GetException()->GetRuntimeClass()->name);
    std::abort();
}

// The stored fields of a well-formed object, written at start-up and kept for the process as what
// InputOrOverlay lays the input over.
inline dynamic_array<uint8_t>* KeepStoredFields(ManagedObject* object)
{
    const std::vector<uint8_t> bytes = WriteScriptFields(object);
    auto* stored = new dynamic_array<uint8_t>();
    stored->assign(bytes.data(), bytes.data() + bytes.size());
    return stored;
}

// The bytes a run reads: the input itself, or (overlay) the stored fields of a well-formed object
// written at start-up with the input laid over them by exclusive or, so that the damage meets the
// object's own counts and indices.
inline dynamic_array<uint8_t> InputOrOverlay(const uint8_t* data, size_t size, bool overlay,
                                             const dynamic_array<uint8_t>& stored)
{
    dynamic_array<uint8_t> input = CopyInput(data, size);
    if (!overlay)
        return input;
    dynamic_array<uint8_t> laid = stored;
    for (size_t i = 0; i < input.size() && i < laid.size(); ++i)
        laid[i] ^= input[i];
    return laid;
}

// Reads the whole input into the object's stored fields, natively or byte-swapped.
template <bool kSwap>
void ReadScriptFields(ManagedObject* object, const dynamic_array<uint8_t>& input)
{
    MemoryCacheReader source(input);
    StreamedBinaryRead<kSwap> transfer(kNoTransferOptions, kMemDefault);
    transfer.Init(source, 0, input.size());
    TransferScriptFields(transfer, object, ScriptingObjectGetClass(object), nullptr);
}

inline void ReadScriptFields(ManagedObject* object, const dynamic_array<uint8_t>& input,
                             bool swapped)
{
    if (swapped)
        ReadScriptFields<true>(object, input);
    else
        ReadScriptFields<false>(object, input);
}
} // namespace fuzz
