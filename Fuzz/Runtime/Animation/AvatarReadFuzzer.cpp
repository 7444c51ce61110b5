// Reads the input as a stored avatar in every read kind (native, byte-swapped and the converting
// read over the current layout), then asks it what its animators ask: whether it is humanoid, its
// constant, and its consistency pass. A clean native read writes what reads back to the same bytes.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Animation/Avatars/Avatar.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Serialize/Caches/MemoryCacheReader.h"
#include "Runtime/Serialize/Caches/MemoryCacheWriter.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"
#include "Runtime/Veltrin/Avatar/AvatarRecords.h"


namespace
{
// Each input is read three times, each time into a fresh avatar, so nothing left by one kind of
// read reaches the next. The converting read takes its description of the stored layout from this
// tree, which is filled once at start-up and shared by all later runs. An avatar is questioned
// even when its read reported corruption, but only a clean native read goes on to be written and
// compared.
TypeTree s_Tree;

// The caller owns the avatar and must end it with DestroySingleObject.
Avatar* MakeAvatar()
{
    return static_cast<Avatar*>(ProduceObject(Avatar::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}

dynamic_array<uint8_t> Write(Avatar& avatar)
{
    dynamic_array<uint8_t> data;
    MemoryCacheWriter sink(data);
    // Declared before the transfer, which is given its address, so that it outlives it.
    veltrin::memory::ChainedAllocator scratch;
    BinaryWriteTransfer transfer(kNoTransferOptions, BinaryWriteTransfer::kCurrentTargetPlatform, &scratch);
    transfer.Begin(sink);
    transfer.TransferRoot(avatar, "Avatar");
    fuzz::Require(transfer.Finish());
    return data;
}

// Kind 0 is native, 1 byte-swapped, and anything else converts through s_Tree. A false result
// means corruption, and the avatar may then be partly filled.
bool Read(const dynamic_array<uint8_t>& input, int kind, Avatar& avatar, uint64_t& consumed)
{
    MemoryCacheReader source(input);
    if (kind == 0)
    {
        BinaryReadTransfer transfer(kNoTransferOptions, kMemAnimation, nullptr);
        transfer.Init(source, 0, input.size());
        transfer.TransferRoot(avatar, "Avatar");
        consumed = transfer.GetCachedReader().End();
        return !transfer.IsCorrupted();
    }
    if (kind == 1)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemAnimation, nullptr);
        transfer.Init(source, 0, input.size());
        transfer.TransferRoot(avatar, "Avatar");
        consumed = transfer.GetCachedReader().End();
        return !transfer.IsCorrupted();
    }
    TypeTreeConvertingRead transfer(kNoTransferOptions, kMemAnimation, nullptr);
    transfer.Init(source, 0, input.size(), s_Tree.Root());
    transfer.TransferRoot(avatar, "Avatar");
    // This kind reports the whole input rather than a measured end, so the value does not show
    // whether bytes were left over.
    consumed = input.size();
    return !transfer.IsCorrupted();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    // The probe only lends its layout to the tree and can go once that is built. It needs the
    // engine classes started first.
    Avatar* probe = MakeAvatar();
    TypeTreeBuildTransfer transfer(s_Tree, kNoTransferOptions);
    transfer.TransferRoot(*probe, "Avatar");
    DestroySingleObject(probe);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const dynamic_array<uint8_t> input = fuzz::CopyInput(data, size);
    for (int kind = 0; kind < 3; ++kind)
    {
        Avatar* avatar = MakeAvatar();
        uint64_t consumed = 0;
        const bool clean = Read(input, kind, *avatar, consumed);
        avatar->CheckConsistency();
        const veltrin::AvatarConstant* constant = avatar->GetAvatarConstant();
        // A humanoid avatar must have a constant; one that isn't humanoid may have none.
        fuzz::Require(!avatar->IsHuman() || constant != nullptr);
        if (constant != nullptr && avatar->IsHuman())
            fuzz::Require(constant->m_HumanSkeletonIndexCount == constant->m_Human->m_Skeleton->m_Count);
        // Leftover bytes rule the rewrite out: a 120-byte input whose read ends at 100 is not
        // written back.
        if (kind == 0 && clean && consumed == input.size() && constant != nullptr)
        {
            const dynamic_array<uint8_t> written = Write(*avatar);
            Avatar* again = MakeAvatar();
            uint64_t againConsumed = 0;
            fuzz::Require(Read(written, 0, *again, againConsumed) && againConsumed == written.size());
            // The two writes are compared with each other, not with the input, so an input may
            // differ from the form Write gives it as long as that form is stable.
            fuzz::RequireSameBytes(written, Write(*again));
            DestroySingleObject(again);
        }
        DestroySingleObject(avatar);
    }
    return 0;
}
