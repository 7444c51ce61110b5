// Reads the input as the stored data of the manager of the methods run on load (first byte: bit 1
// picks the byte-swapped read) and once more through its own type tree with the converting read,
// then walks its four method lists. Whatever the bytes, the lists never outgrow the input, and
// the walk looks up only classes whose every stored index lies inside its table: each lookup is
// handed a namespace and a class name held by the manager itself.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Mono/ScriptComponents/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"

#include <cstdint>

namespace
{
const RuntimeInitializeOnLoadManager* s_Walked = nullptr;
size_t s_Lookups = 0;

template <class List, class Text>
bool HoldsText(const List& list, const char* text, Text textOf)
{
    for (const auto& entry : list)
    {
        if (textOf(entry).c_str() == text)
            return true;
    }
    return false;
}

// No script runtime runs here: the lookup checks where its texts come from and finds nothing, so
// the walk never reaches managed code.
RuntimeClass* FindAndCheck(const char* nameSpace, const char* name)
{
    fuzz::Require(s_Walked != nullptr);
    ++s_Lookups;
    fuzz::Require(HoldsText(s_Walked->GetNamespaceNames(), nameSpace, [](const core::string& s) -> const core::string& { return s; }));
    fuzz::Require(HoldsText(s_Walked->GetClassInfos(), name,
                      [](const RuntimeInitializeOnLoadManager::ClassInfo& info) -> const core::string& { return info.className; }));
    return nullptr;
}
const ScriptingManagerLookups kCheckedLookups = {&FindAndCheck, nullptr, nullptr, nullptr};

void Read(RuntimeInitializeOnLoadManager& manager, const dynamic_array<uint8_t>& input, int kind, const TypeTree& tree)
{
    fuzz::ReadStored(manager, input, kind, tree);
    manager.CheckConsistency();
    manager.InitializeAfterLoad(3);
}

void CheckAndWalk(const RuntimeInitializeOnLoadManager& manager, size_t size)
{
    // A name, an order and a method info take at least 4, 4 and 12 stored bytes; a class info 21.
    // Each stored count is checked on its own against the bytes that remain when it is read (the
    // converting read finds each list through the tree), so each list is bounded by the input.
    const size_t lists[] = {4 * manager.GetAssemblyNames().size(),      4 * manager.GetNamespaceNames().size(),
                            21 * manager.GetClassInfos().size(),        12 * manager.GetClassMethodInfos().size(),
                            4 * manager.GetBeforeEngineOrders().size(), 4 * manager.GetAfterEngineOrders().size(),
                            4 * manager.GetBeforeOrders().size(),       4 * manager.GetAfterOrders().size()};
    for (size_t bytes : lists)
        fuzz::Require(bytes <= size);
    const size_t orders = (lists[4] + lists[5] + lists[6] + lists[7]) / 4;

    s_Walked = &manager;
    s_Lookups = 0;
    for (const std::vector<int32_t>* list : {&manager.GetBeforeEngineOrders(), &manager.GetAfterEngineOrders(),
                                             &manager.GetBeforeOrders(), &manager.GetAfterOrders()})
        RunMethodList(manager, *list);
    fuzz::Require(s_Lookups <= orders);
    s_Walked = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    SetScriptingManagerLookups(&kCheckedLookups);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t selector = 0;
    if (!fuzz::TakeLeading(data, size, selector))
        return 0;
    const bool swapped = (selector & 2) != 0;
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);

    RuntimeInitializeOnLoadManager prototype(kMemDefault);
    TypeTree tree;
    BuildTypeTree(prototype, RuntimeInitializeOnLoadManager::GetClassStringStatic(), tree, kNoTransferOptions);
    for (int kind : {swapped ? 1 : 0, 2})
    {
        RuntimeInitializeOnLoadManager manager(kMemDefault);
        Read(manager, input, kind, tree);
        CheckAndWalk(manager, input.size());
    }
    return 0;
}
