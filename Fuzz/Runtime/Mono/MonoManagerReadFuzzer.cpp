// Reads the input as the stored data of the script manager (first byte: bit 1 picks the
// byte-swapped read) and once more through the manager's own type tree with the converting read,
// then sets it up the way loading does (without a started runtime it opens nothing). Whatever the
// bytes, the script set and the assembly names never outgrow the input (a stored reference takes
// 12 bytes, a name at least 4) and the set stays in ascending id order without repeats.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <cstdint>

namespace
{
void Read(MonoManager& manager, const dynamic_array<uint8_t>& input, int kind, const TypeTree& tree)
{
    fuzz::ReadStored(manager, input, kind, tree);
    manager.CheckConsistency();
    manager.InitializeAfterLoad(3);
}

// Each stored count is checked on its own against the bytes that remain when it is read, so each
// list is bounded by the input. The plain reads take the names one after the other; the converting
// read finds each element through the tree, and after a damaged count it may take later elements
// from bytes it has read already, so there each name is bounded on its own.
void Check(const MonoManager& manager, size_t size, bool converting)
{
    const std::vector<InstanceID> scripts = manager.GetRegisteredScriptIDs();
    fuzz::RequireFits(scripts.size(), 12, size);
    for (size_t i = 1; i < scripts.size(); ++i)
        fuzz::Require(scripts[i - 1] < scripts[i]);
    const std::vector<core::string>& names = manager.GetAssemblyNames();
    fuzz::RequireFits(names.size(), 4, size);
    size_t characters = 0;
    for (const core::string& name : names)
    {
        fuzz::Require(name.size() <= size);
        characters += name.size();
    }
    fuzz::Require(converting || characters <= size);
    // Nothing opens without a runtime.
    fuzz::Require(manager.GetAssemblyCount() == 0 && manager.GetAssemblyImage(0) == nullptr);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const bool swapped = (selector & 2) != 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);

    MonoManager prototype(kMemDefault);
    TypeTree tree;
    BuildTypeTree(prototype, MonoManager::GetClassStringStatic(), tree, kNoTransferOptions);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        MonoManager manager(kMemDefault);
        Read(manager, input, kind, tree);
        Check(manager, input.size(), kind == 2);
    }
    return 0;
}
