/*
 * Moves a preload list in and out of storage through one template: base fields first, then asset
 * references, then bundle names.
 */
#include "Runtime/Loading/PreloadData.h"

#include "Runtime/BaseClasses/ObjectTransfers.h"

PreloadData::PreloadData(MemoryLabel label) : NamedObject(label), m_Assets(kMemDynamicArray) {}

template <class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
    // Names only: nothing here refers to an object.
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        TRANSFER(m_Dependencies);
}

// Instantiates the template above for the transfer kinds.
MIREL_IMPLEMENT_OBJECT_TRANSFERS(PreloadData)
