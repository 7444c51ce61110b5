#pragma once

#include "Runtime/Core/Containers/String.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The network identity of a network view (a scene id or an id from a view-id batch), its text form
// and its compact wire encoding, and the bookkeeping of view-id batches that the network manager
// owns. Plain values; main thread.

namespace Mirel::Net
{
class BitStream;
}

struct NetworkViewID
{
    enum : uint32_t
    {
        kAllocated = 0,
        kScene = 1,
    };
    // Its size in a state buffer: the three fields as native 32-bit values.
    static constexpr size_t kStateSize = 12;

    uint32_t levelPrefix = 0;
    uint32_t id = 0;
    uint32_t type = kAllocated;

    // "SceneID: 7 Level Prefix: 2" or "AllocatedID: 5".
    core::string ToString() const;
    bool Equals(const NetworkViewID& other) const
    {
        return id == other.id && levelPrefix == other.levelPrefix && type == other.type;
    }
    friend bool operator==(const NetworkViewID& a, const NetworkViewID& b) { return a.Equals(b); }
    friend bool operator!=(const NetworkViewID& a, const NetworkViewID& b) { return !a.Equals(b); }

    // The shortest compact form (16 or 32 bits). An id no form holds writes nothing and answers
    // false.
    static bool Write(const NetworkViewID& viewID, Mirel::Net::BitStream& stream);
    // Clears the id first; false when the stream holds too few bits for the form it announces.
    static bool Read(NetworkViewID& viewID, Mirel::Net::BitStream& stream);
};

// Which peer owns which batch of allocated ids: on the server the owner of every batch handed out,
// on a client the batches it received and the ids still free in them.
class NetworkViewIDAllocator
{
public:
    struct FreeRange
    {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    NetworkViewIDAllocator() { Clear(50, 100, 0, -1); }

    void Clear(uint32_t batchSize, uint32_t minimumViewIDs, int32_t serverPlayer, int32_t clientPlayer);
    // Records the player as the owner of a batch, one given back first, and answers its index.
    uint32_t AllocateBatch(int32_t player);
    // A batch of a player who left, none of whose ids is in use: nobody owns it until it is
    // handed out again.
    void FreeBatch(uint32_t batchIndex);
    // The batches that have an owner.
    size_t GetBatchesHandedOut() const { return m_BatchOwners.size() - m_FreeBatches.size(); }
    void FeedAvailableBatchOnClient(uint32_t batchIndex);
    // The player that owns the id; -1 for an allocated id of a batch the server never handed out.
    int32_t FindOwner(const NetworkViewID& viewID) const;

    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    uint32_t GetBatchesRequested() const { return m_BatchesRequested; }
    void SetBatchesRequested(uint32_t count) { m_BatchesRequested = count; }
    const std::vector<int32_t>& GetBatchOwners() const { return m_BatchOwners; }
    const std::vector<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    const std::vector<FreeRange>& GetFreeRanges() const { return m_FreeRanges; }

private:
    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_FreeBatches;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<FreeRange> m_FreeRanges;
    uint32_t m_BatchSize = 0;
    uint32_t m_MinimumViewIDs = 0;
    uint32_t m_BatchesRequested = 0;
    int32_t m_ClientPlayer = -1;
    int32_t m_ServerPlayer = 0;
};
