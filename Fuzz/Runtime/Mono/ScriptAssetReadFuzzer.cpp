// Reads the input as the stored data of a text asset or a script asset (first byte: bit 0 picks
// the script, bit 1 the byte-swapped read, bit 2 the script's older layout as the tree of the
// converting read) and once more through a type tree with the converting read, then sets each
// result up the way loading does. Whatever the bytes, the strings never outgrow the input, a
// script of the older layout names its assembly in one of the three converted forms, and a script
// whose class cannot be found is linked to the missing-class record.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Mono/ScriptComponents/MonoScript.h"
#include "Runtime/Mono/ScriptComponents/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Misc/TextAsset.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace
{
// The stored layout of a script before its assembly was stored by file name.
class OldMonoScript : public NamedObject
{
    MIREL_DECLARE_OBJECT_CLASS(OldMonoScript, NamedObject, 115)

public:
    explicit OldMonoScript(MemoryLabel label) : NamedObject(label) {}
    int32_t executionOrder = 0;
    core::string className;
    core::string nameSpace;
    core::string identifier;
};
// The tree stands for the script's own class in older files.
static_assert(OldMonoScript::kClassID == MonoScript::kClassID);
} // namespace

template <class TransferFunction>
void OldMonoScript::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(executionOrder, "m_ExecutionOrder");
    transfer.Transfer(className, "m_ClassName");
    transfer.Transfer(nameSpace, "m_Namespace");
    transfer.Transfer(identifier, "m_AssemblyIdentifier");
}
MIREL_IMPLEMENT_OBJECT_TRANSFERS(OldMonoScript)

namespace
{
// No script runtime runs here: every class lookup misses, so linking never reaches managed code.
RuntimeClass* FindNoClass(const char*, const char*)
{
    return nullptr;
}
const ScriptingManagerLookups kNoClasses = {&FindNoClass, nullptr, nullptr, nullptr};

bool StartsAndEndsWith(const core::string& text, const char* prefix, const char* suffix)
{
    const size_t head = std::strlen(prefix);
    const size_t tail = std::strlen(suffix);
    return text.size() >= head + tail && std::memcmp(text.data(), prefix, head) == 0 &&
           std::memcmp(text.data() + text.size() - tail, suffix, tail) == 0;
}

template <class T>
void Read(T& object, const dynamic_array<uint8_t>& input, int kind, const TypeTree& tree)
{
    fuzz::ReadStored(object, input, kind, tree);
    object.CheckConsistency();
    // Mode 0 links a script by its stored names on the spot.
    object.InitializeAfterLoad(0);
}

// The plain reads take the strings one after the other; the converting read finds each field
// through the tree and bounds each read by the input on its own.
bool StringsFit(std::initializer_list<size_t> lengths, size_t size, bool eachOnItsOwn)
{
    size_t total = 0;
    for (size_t length : lengths)
    {
        if (length > size)
            return false;
        total += length;
    }
    return eachOnItsOwn || total <= size;
}

void Check(const TextAsset& asset, size_t size, bool converting)
{
    fuzz::Require(StringsFit({std::strlen(asset.GetName()), asset.GetScript().size(), asset.GetPathName().size()}, size,
                       converting));
    fuzz::Require(asset.GetScriptClassName().empty());
}

void Check(const MonoScript& script, size_t size, bool converting, bool converted)
{
    // The converted forms add "Assembly - " and ".dll" to the stored identifier.
    const size_t assembly = script.GetAssemblyName().size() - (converted && script.GetAssemblyName().size() >= 15 ? 15 : 0);
    fuzz::Require(StringsFit({std::strlen(script.GetName()), script.GetScriptClassName().size(), script.GetNameSpace().size(),
                        assembly}, size, converting));
    fuzz::Require(script.GetScript().empty());
    if (converted)
    {
        const core::string& assembly = script.GetAssemblyName();
        fuzz::Require(assembly == core::string("MirelEngine.dll") || assembly == core::string("MirelEditor.dll") ||
                StartsAndEndsWith(assembly, "Assembly - ", ".dll"));
    }
    fuzz::Require(script.GetScriptCache() != nullptr && script.GetClass() == nullptr);
    fuzz::Require(script.GetScriptType() == kScriptTypeScriptMissing);
}

void ReadTextAsset(const dynamic_array<uint8_t>& input, bool swapped)
{
    TextAsset prototype(kMemDefault);
    TypeTree tree;
    BuildTypeTree(prototype, TextAsset::GetClassStringStatic(), tree, kNoTransferOptions);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        TextAsset asset(kMemDefault);
        Read(asset, input, kind, tree);
        Check(asset, input.size(), kind == 2);
    }
}

void ReadMonoScript(const dynamic_array<uint8_t>& input, bool swapped, bool oldLayout)
{
    TypeTree tree;
    if (oldLayout)
    {
        OldMonoScript prototype(kMemDefault);
        BuildTypeTree(prototype, MonoScript::GetClassStringStatic(), tree, kNoTransferOptions);
    }
    else
    {
        MonoScript prototype(kMemDefault);
        BuildTypeTree(prototype, MonoScript::GetClassStringStatic(), tree, kNoTransferOptions);
    }
    for (int kind : {swapped ? 1 : 0, 2})
    {
        MonoScript script(kMemDefault);
        Read(script, input, kind, tree);
        Check(script, input.size(), kind == 2, kind == 2 && oldLayout);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    SetScriptingManagerLookups(&kNoClasses);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    if ((selector & 1) != 0)
        ReadMonoScript(input, (selector & 2) != 0, (selector & 4) != 0);
    else
        ReadTextAsset(input, (selector & 2) != 0);
    return 0;
}
