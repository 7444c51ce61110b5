#pragma once

// Stored pieces the animation assets (avatars and controllers) share: the table of identifiers
// and their texts, and the test whether a read ran out of its stream.

#include "Runtime/Core/Containers/String.h"

#include <cstdint>
#include <map>
#include <utility>

using AnimationNameTable = std::map<uint32_t, core::string>;

// "m_TOS". A read keeps the first text of each identifier the stream holds; a converting read of
// data without the field leaves the table as it was.
template <class TransferFunction>
void TransferAnimationNameTable(TransferFunction& transfer, AnimationNameTable& table)
{
    if constexpr (TransferFunction::IsReading())
    {
        std::multimap<uint32_t, core::string> stored;
        transfer.Transfer(stored, "m_TOS");
        bool found = true;
        if constexpr (TransferFunction::IsConvertingRead())
            found = transfer.DidReadLastField();
        if (!found)
            return;
        table.clear();
        for (auto& entry : stored)
            table.emplace(entry.first, std::move(entry.second));
    }
    else
        transfer.Transfer(table, "m_TOS");
}

// True when a read ran out of its stream or met a count larger than what is left; transfers that
// cannot run out answer false.
template <class TransferFunction>
bool TransferRanOutOfData(TransferFunction& transfer)
{
    if constexpr (requires { transfer.IsCorrupted(); })
        return transfer.IsCorrupted();
    else
        return false;
}
