#pragma once

#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <cstdint>

// The four edge offsets of a GUI rectangle (borders, margins, padding, overflow), and the native
// value behind a managed "RectOffset". Stored as "RectOffset": m_Left, m_Right, m_Top, m_Bottom,
// each a signed 32-bit value. Plain value, any thread.
struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;

    static constexpr uint64_t kMinimumStoredSize = 16;

    bool operator==(const RectOffset&) const = default;

    // Each value byte-swapped by the swapping kind.
    template <bool kSwap>
    void TransferRead(StreamedBinaryRead<kSwap>& transfer)
    {
        transfer.TransferBasicData(m_Left);
        transfer.TransferBasicData(m_Right);
        transfer.TransferBasicData(m_Top);
        transfer.TransferBasicData(m_Bottom);
    }
    void TransferSwappedRead(SwappedBinaryReadTransfer& transfer) { TransferRead(transfer); }
    void TransferWrite(BinaryWriteTransfer& transfer) const
    {
        BlockCacheWriter& writer = transfer.GetCachedWriter();
        writer.WriteValue(m_Left);
        writer.WriteValue(m_Right);
        writer.WriteValue(m_Top);
        writer.WriteValue(m_Bottom);
    }
    // The four values looked up by name in the open node ("int", each converted when stored with
    // another type); absent ones keep their values.
    void TransferConvertingRead(TypeTreeConvertingRead& transfer)
    {
        transfer.Transfer(m_Left, "m_Left");
        transfer.Transfer(m_Right, "m_Right");
        transfer.Transfer(m_Top, "m_Top");
        transfer.Transfer(m_Bottom, "m_Bottom");
    }
    // The layout of the same stored form in the open node.
    static void TransferTypeTree(TypeTreeBuildTransfer& transfer)
    {
        for (const char* name : {"m_Left", "m_Right", "m_Top", "m_Bottom"})
        {
            int32_t offset = 0;
            transfer.Transfer(offset, name);
        }
    }
};

// Looks up the named "RectOffset" (any stored type name) and reads its values.
inline void TransferRectOffsetConvertingRead(TypeTreeConvertingRead& transfer, RectOffset& offsets, const char* name)
{
    ConversionFunction conversion;
    if (transfer.BeginTransfer(name, "RectOffset", &conversion, kAcceptAnyTypeNameMetaFlag) ==
        TypeTreeConvertingRead::kNotFound)
        return;
    offsets.TransferConvertingRead(transfer);
    transfer.EndTransfer();
}
