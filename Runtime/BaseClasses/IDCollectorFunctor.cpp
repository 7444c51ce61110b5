#include "Runtime/BaseClasses/IDCollectorFunctor.h"

#include "Runtime/BaseClasses/ObjectIdMap.h"
#include "Runtime/BaseClasses/ObjectTransfers.h"

InstanceID IDCollectorFunctor::VisitInstanceID(InstanceID instanceID, uint32_t metaFlags)
{
    if ((metaFlags & kFollowReferenceMetaFlag) == 0)
        return instanceID;
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr || !m_Collected->insert(instanceID).second)
        return instanceID;
    m_Pending.push_back(instanceID);
    if (m_Walking)
        return instanceID;

    // Last in, first out: the walk stays depth-first.
    m_Walking = true;
    while (!m_Pending.empty())
    {
        const InstanceID next = m_Pending.back();
        m_Pending.pop_back();
        // Resolved again rather than kept as a pointer: the walk of an earlier object may have
        // loaded or unloaded objects in between.
        Object* pending = DereferenceInstanceID(next);
        if (pending == nullptr)
            continue;
        InstanceIdRemapTransfer transfer(*this, false, kNoTransferOptions);
        pending->TransferRemapPPtr(transfer);
    }
    m_Walking = false;
    return instanceID;
}

void CollectReferencedObjects(Object& object, InstanceIDSet& collected)
{
    IDCollectorFunctor collector(collected);
    collector.VisitInstanceID(object.GetInstanceID(), kFollowReferenceMetaFlag);
}
