#pragma once

// Transfers: one field-description routine per serializable type, instantiated per transfer kind.
//
// A type describes its stored fields once, in a member template written against any kind:
//
//     struct Limits
//     {
//         MIREL_DECLARE_SERIALIZE(Limits)   // type name "Limits" and the Transfer declaration
//         int m_Count = 0;
//         core::string m_Name;
//         dynamic_array<float> m_Values;
//     };
//     template <class TransferFunction>
//     void Limits::Transfer(TransferFunction& transfer)
//     {
//         transfer.SetVersion(2);           // the layout version; 1 when never called
//         TRANSFER(m_Count);                // transfer.Transfer(m_Count, "m_Count")
//         TRANSFER(m_Name);                 // a string aligns itself after its characters
//         TRANSFER(m_Values);
//         transfer.Align();                 // the stored form continues at a multiple of 4
//     }
//
// Every kind (TypeTreeBuildTransfer, BinaryReadTransfer, SwappedBinaryReadTransfer,
// BinaryWriteTransfer, InstanceIdRemapTransfer and the converting read) derives from
// TransferBase and offers the same surface:
//
//   template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = 0);
//       One field. The kind asks SerializeTraits<T> (SerializeTraits.h) for the type name and
//       calls SerializeTraits<T>::Transfer(data, *this), which dispatches back into the kind:
//         primitives            -> transfer.TransferBasicData(data)
//         structures            -> data.Transfer(transfer)
//         strings, dynamic_array, std::vector
//                               -> transfer.TransferArray(data, arrayMetaFlags)
//                                  (strings then call transfer.Align())
//         std::map, std::multimap -> transfer.TransferMap(data)
//         std::pair             -> "first" and "second" as two fields
//         PPtr<T>               -> transfer.TransferPPtr(instanceID)
//   void Align();
//   void SetVersion(int version);
//   bool IsCurrentVersion(); bool IsVersion(int); bool IsVersionAtMost(int);
//       Only the converting read answers these from a stored tree; every other kind works on
//       the current layout, so it answers true, false and false.
//   void TransferTypelessSize(int32_t& size, const char* name, uint32_t metaFlags = 0);
//   void TransferTypelessBytes(int32_t size, void* buffer);  // null buffer: skip the bytes
//   void TransferStreamingInfo(const char* name, StreamingInfo& info);
//   template <class T> void TransferRoot(T& object, const char* className);
//       The class wrapper: the root field "Base" whose type name is the class name, with the
//       object's routine inside it (see TransferClassRoot below).
//
// The read kinds add ReadBytes(buffer, count); the remap kind adds Push/PopTransferMetaFlags.
// Queries the routines may branch on at compile time: IsReading(), IsWriting(),
// IsRemapPPtrTransfer(), IsBuildingTypeTree(), IsConvertingRead().
//
// A transfer object lives on the stack of one thread for one object.

#include "Runtime/Serialize/TransferOptions.h"

#include <cstdint>

// Declares the type name a structure is stored under and its field-description routine.
#define MIREL_DECLARE_SERIALIZE(TypeName)                                                              \
    static const char* GetTypeString() { return #TypeName; }                                          \
    template <class TransferFunction>                                                                  \
    void Transfer(TransferFunction& transfer);

// One field named after the member itself; the routine's transfer parameter is called `transfer`.
#define TRANSFER(x) transfer.Transfer(x, #x)
#define TRANSFER_WITH_FLAGS(x, metaFlags) transfer.Transfer(x, #x, metaFlags)

// What every transfer kind shares: the option word (always the first member) and the answers of
// the kinds that only ever see the current layout. Not used on its own.
class TransferBase
{
public:
    uint32_t GetFlags() const { return m_Flags; }
    bool HasOption(uint32_t option) const { return (m_Flags & option) != 0; }
    // Object references are stored as file keys (option 0x1).
    bool NeedsInstanceIDRemapping() const { return HasOption(kReadWriteFromSerializedFile); }

    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsVersion(int) const { return false; }
    bool IsVersionAtMost(int) const { return false; }
    // Whether the field just transferred was in the data; only the converting read can miss one.
    bool DidReadLastField() const { return true; }

    static constexpr bool IsReading() { return false; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapPPtrTransfer() { return false; }
    static constexpr bool IsBuildingTypeTree() { return false; }
    static constexpr bool IsConvertingRead() { return false; }

protected:
    explicit TransferBase(uint32_t options) : m_Flags(options) {}

    uint32_t m_Flags;
};

// The wrapper every class's slot instances use around the class routine: the root "Base" with
// the class name as its type name.
template <class T, class TransferFunction>
void TransferClassRoot(T& object, const char* className, TransferFunction& transfer)
{
    transfer.TransferRoot(object, className);
}
