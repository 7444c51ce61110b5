#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferBase.h"

#include <cstdint>

// An asset's reference to bytes it streams instead of loading with itself: a byte range of a
// resource file. Stored as "m_Source" (string), "m_Offset" and "m_Size" (UInt64). A plain value,
// owned by the asset that holds it.
struct StreamedResource
{
    MIREL_DECLARE_SERIALIZE(StreamedResource)

    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    friend bool operator==(const StreamedResource& a, const StreamedResource& b)
    {
        return a.m_Offset == b.m_Offset && a.m_Size == b.m_Size && a.m_Source == b.m_Source;
    }
};

template <class TransferFunction>
void StreamedResource::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Source);
    TRANSFER(m_Offset);
    TRANSFER(m_Size);
}
