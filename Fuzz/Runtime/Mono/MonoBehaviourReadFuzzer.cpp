// Reads the input as the stored data of a script component (first byte: bits 0 and 1 the kind,
// bit 2 puts a valid header naming a script in front, bit 3 picks the script of every array and
// list over the script of every field kind), through the script field tests' assemblies, then sets
// it up the way loading does. Whatever the bytes, the name never outgrows the input, and a
// component with a managed instance is bound to an instance of its script's class.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Mono/ScriptComponents/MonoBehaviour.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Tests/Runtime/Mono/ScriptFieldTestScripts.h"

#include <cstdint>

namespace
{
MonoScript* s_Scripts[2] = {};
TypeTree* s_Tree = nullptr;

void AppendInt(dynamic_array<uint8_t>& bytes, uint32_t value, bool swapped)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(value >> (swapped ? 24 - 8 * i : 8 * i)));
}

// No game object, m_Enabled and its alignment, m_Script naming the script, an empty m_Name.
dynamic_array<uint8_t> Header(const MonoScript& script, bool swapped)
{
    dynamic_array<uint8_t> bytes(kMemDefault);
    for (int i = 0; i < 3; ++i)
        AppendInt(bytes, 0, swapped);
    AppendInt(bytes, 1u, false);
    AppendInt(bytes, uint32_t(script.GetInstanceID()), swapped);
    AppendInt(bytes, 0, swapped);
    AppendInt(bytes, 0, swapped);
    AppendInt(bytes, 0, swapped);
    return bytes;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    StartScriptFieldTestRuntime();
    s_Scripts[0] = CreateMonoScriptForClass(FieldTestGame::AllKinds::StaticClass());
    s_Scripts[1] = CreateMonoScriptForClass(FieldTestGame::AllArrays::StaticClass());
    auto* prototype =
        static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    s_Tree = new TypeTree();
    BuildTypeTree(*prototype, MonoBehaviour::GetClassStringStatic(), *s_Tree, kNoTransferOptions);
    DestroySingleObject(prototype);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const int kind = selector & 3;
    if (kind == 3)
        return 0;
    const MonoScript& script = *s_Scripts[(selector >> 3) & 1];
    dynamic_array<uint8_t> input(kMemDefault);
    if ((selector & 4) != 0)
        input = Header(script, kind == fuzz::kSwappedRead);
    const size_t headerSize = input.size();
    input.resize(headerSize + size);
    if (size != 0)
        std::memcpy(input.data() + headerSize, data, size);

    auto* behaviour =
        static_cast<MonoBehaviour*>(ProduceObject(MonoBehaviour::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    fuzz::Require(behaviour != nullptr);
    fuzz::ReadStored(*behaviour, input, kind, *s_Tree);
    behaviour->CheckConsistency();
    behaviour->InitializeAfterLoad(0);

    fuzz::Require(std::strlen(behaviour->GetName()) <= input.size());
    if (ManagedObject* instance = behaviour->GetInstance())
    {
        fuzz::Require(behaviour->GetClass() != nullptr);
        fuzz::Require(ScriptingObjectGetClass(instance) == behaviour->GetClass());
        fuzz::Require(ScriptingObjectGetNativePointer(instance) == behaviour);
    }
    DestroySingleObject(behaviour);
    return 0;
}
