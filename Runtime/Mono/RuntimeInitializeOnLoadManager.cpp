/*
 * Defines how the lists of run-on-load classes and methods are stored with the global managers,
 * and gives access to the manager holding them. The manager's transfer writes or reads the name
 * lists first, then the class and method records through their own transfers, then the four order
 * lists. Nothing here runs the methods.
 */
#include "Runtime/Mono/RuntimeInitializeOnLoadManager.h"

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

// The sequence of fields and alignments is the stored layout, so reordering them changes the
// format.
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
    // The stored name differs from the member's; renaming the member must leave this string alone.
    transfer.Transfer(isEngineClass, "m_IsMirelClass");
    transfer.Align();
}
// The template body is visible only in this translation unit, so its instantiations have to be
// made here.
MIREL_INSTANTIATE_TRANSFERS(RuntimeInitializeOnLoadManager::ClassInfo)

template <class TransferFunction>
void RuntimeInitializeOnLoadManager::ClassMethodInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(classIndex, "m_ClassIndex");
    transfer.Transfer(methodName, "m_MethodName");
    transfer.Transfer(orderNumber, "m_OrderNumber");
    transfer.Align();
}
MIREL_INSTANTIATE_TRANSFERS(RuntimeInitializeOnLoadManager::ClassMethodInfo)

RuntimeInitializeOnLoadManager::RuntimeInitializeOnLoadManager(MemoryLabel label) : GlobalGameManager(label) {}

// For the remap pass the else branch is discarded at compile time, so the lists are not even
// instantiated for it.
template <class TransferFunction>
void RuntimeInitializeOnLoadManager::Transfer(TransferFunction& transfer)
{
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
        // These two stored names also differ from their members' names.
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
    // The cast is unchecked and relies on this slot holding only this manager type; a null slot
    // stays null.
    return static_cast<RuntimeInitializeOnLoadManager*>(GetGlobalManager(kManagerRuntimeInitializeOnLoadManager));
}
