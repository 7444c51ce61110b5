/*
 * Reads the tables of start-up methods from serialized data and calls the listed methods around
 * the waking of a scene's objects. InitializeClass registers two scene-loading callbacks; each
 * checks the load mode, fetches the manager and passes two of its lists to RunMethodList. That
 * function follows indices from the method table to the class table and on to the assembly and
 * namespace names, then resolves and invokes the method. The tables are only read here after
 * loading, and a broken link in the chain drops that one method.
 */
#include "Runtime/Mono/ScriptComponents/RuntimeInitializeOnLoadManager.h"

#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingLookups.h"

// The order of the calls is the stored layout and the quoted names are its keys, so neither may
// change on its own. The minimum size of 21 follows from it: four ints make 16, the length of an
// empty name 4 and the flag 1. A field added here has to be counted there too.
template <class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(assemblyNameIndex, "m_AssemblyNameIndex");
    transfer.Transfer(namespaceIndex, "m_NamespaceIndex");
    transfer.Align();
    transfer.Transfer(className, "m_ClassName");
    transfer.Transfer(numOfMethods, "m_NumOfMethods");
    transfer.Transfer(methodIndex, "m_MethodIndex");
    transfer.Align();
    transfer.Transfer(isEngineClass, "m_IsMirelClass");
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(RuntimeInitializeOnLoadManager::ClassInfo)

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    // Two ints and the length of an empty name give the minimum of 12 bytes. RunMethodList doesn't
    // consult the order number; the position in the four lists decides when a method runs.
    transfer.Transfer(classIndex, "m_ClassIndex");
    transfer.Transfer(methodName, "m_MethodName");
    transfer.Transfer(orderNumber, "m_OrderNumber");
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(RuntimeInitializeOnLoadManager::ClassMethodInfo)

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemoryLabel label) : GlobalGameManager(label) {}

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
    // The base's data comes first in the stream, so this call has to stay ahead of the tables.
    Super::Transfer(transfer);
    // No object references: the remap pass has nothing to visit past the base.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Align();
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Align();
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Align();
        transfer.Transfer(m_BeforeEngineOrders, "m_BeforeMirelMethodExecutionOrders");
        transfer.Transfer(m_AfterEngineOrders, "m_AfterMirelMethodExecutionOrders");
        transfer.Transfer(m_BeforeOrders, "m_BeforeMethodExecutionOrders");
        transfer.Transfer(m_AfterOrders, "m_AfterMethodExecutionOrders");
        transfer.Align();
    }
}

MIREL_IMPLEMENT_OBJECT_TRANSFERS(RuntimeInitializeOnLoadManager)

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManager()
{
    return static_cast<RuntimeInitializeOnLoadManager*>(GetGlobalManager(kManagerRuntimeInitializeOnLoadManager));
}

void RuntimeInitializeOnLoadManager::InitializeClass()
{
    // The callbacks are plain functions that look the manager up when they run, so no manager has
    // to exist yet at this point.
    GetGlobalCallbacks().sceneObjectsLoaded.Register(&RunBeforeSceneAwake);
    GetGlobalCallbacks().sceneAwakened.Register(&RunAfterSceneAwake);
}

void RuntimeInitializeOnLoadManager::CleanupClass()
{
    // These must name the same functions that InitializeClass registered, or a callback would stay
    // hooked after shut-down.
    GetGlobalCallbacks().sceneObjectsLoaded.Unregister(&RunBeforeSceneAwake);
    GetGlobalCallbacks().sceneAwakened.Unregister(&RunAfterSceneAwake);
}

namespace
{
template <class T>
const T* ElementAt(const std::vector<T>& list, int32_t index)
{
    // The sign is tested before the cast, since -1 as size_t would become a huge number. With
    // three elements, 0 to 2 give a pointer and -1 or 3 give null. The pointer holds only while
    // the vector is unchanged.
    return index >= 0 && size_t(index) < list.size() ? &list[size_t(index)] : nullptr;
}

constexpr int32_t kLoadModeFirstScene = 2;
constexpr int32_t kLoadModeRunOnLoad = 4;

bool RunsOnLoadMode(int32_t loadMode)
{
    // Modes 2 and 4 pass; 3, for example, doesn't, so this is not a range.
    return loadMode == kLoadModeFirstScene || loadMode == kLoadModeRunOnLoad;
}
} // namespace

void RunMethodList(const RuntimeInitializeOnLoadManager& manager, const std::vector<int32_t>& list)
{
    // A copy: a called method may reach the manager, and the walk must not see its lists change.
    const std::vector<int32_t> indices(list);
    for (int32_t index : indices)
    {
        // Stored indices come from the player data: one outside its table is skipped.
        const RuntimeInitializeOnLoadManager::ClassMethodInfo* method = ElementAt(manager.GetClassMethodInfos(), index);
        if (method == nullptr)
            continue;
        // Each step feeds the next: a list entry of 5 picks method 5, whose classIndex of 2 picks
        // class 2, whose two name indices pick the assembly and the namespace.
        const RuntimeInitializeOnLoadManager::ClassInfo* info = ElementAt(manager.GetClassInfos(), method->classIndex);
        if (info == nullptr)
            continue;
        const core::string* assembly = ElementAt(manager.GetAssemblyNames(), info->assemblyNameIndex);
        const core::string* nameSpace = ElementAt(manager.GetNamespaceNames(), info->namespaceIndex);
        if (assembly == nullptr || nameSpace == nullptr)
            continue;
        RuntimeClass* klass = FindScriptingClass(assembly->c_str(), nameSpace->c_str(), info->className.c_str());
        if (klass == nullptr)
            continue;
        MethodRecord* record = FindMethodByName(klass, method->methodName.c_str(), -1, 0);
        if (record == nullptr)
            continue;
        ScriptingInvocation invocation(record);
        // The pointers into the manager's tables aren't used after this call; the next round looks
        // them up again.
        invocation.Invoke();
    }
}

void RunBeforeSceneAwake(int32_t, InitializeAfterLoadQueue&, int32_t loadMode)
{
    if (!RunsOnLoadMode(loadMode))
        return;
    if (const RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
    {
        // The engine's whole list finishes before the first of the game's methods starts, so game
        // code can count on the engine's having been called.
        RunMethodList(*manager, manager->GetBeforeEngineOrders());
        RunMethodList(*manager, manager->GetBeforeOrders());
    }
}

void RunAfterSceneAwake(int32_t, InitializeAfterLoadQueue&, int32_t loadMode)
{
    if (!RunsOnLoadMode(loadMode))
        return;
    if (const RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
    {
        RunMethodList(*manager, manager->GetAfterEngineOrders());
        RunMethodList(*manager, manager->GetAfterOrders());
    }
}
