/*
 * Keeps the stack of meta flags that TransferPPtr hands to the functor, so each push needs a
 * matching pop.
 */
#include "Runtime/Serialize/InstanceIdRemapTransfer.h"

#include "Runtime/Core/Diagnostics/Assert.h"

InstanceIdRemapTransfer::InstanceIdRemapTransfer(GenerateIDFunctor& functor, bool writeBack, uint32_t options)
    : TransferBase(options), m_Functor(&functor), m_MetaFlagStack(kMemSerialization), m_WriteBack(writeBack)
{
    // This 0 gives the first push a top to OR onto.
    m_MetaFlagStack.push_back(0);
}

void InstanceIdRemapTransfer::PushTransferMetaFlags(uint32_t metaFlags)
{
    // With 0x1 on top, pushing 0x4 makes 0x5 current.
    m_CurrentMetaFlags = m_MetaFlagStack.back() | metaFlags;
    m_MetaFlagStack.push_back(m_CurrentMetaFlags);
}

void InstanceIdRemapTransfer::PopTransferMetaFlags()
{
    // The bottom entry belongs to the pass itself.
    MIREL_ASSERT(m_MetaFlagStack.size() > 1);
    m_MetaFlagStack.pop_back();
    m_CurrentMetaFlags = m_MetaFlagStack.back();
}
