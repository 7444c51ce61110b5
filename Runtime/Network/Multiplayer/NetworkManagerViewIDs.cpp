// View-id batches: the server hands them to its players, a client takes them from its server.
#include "Runtime/Network/Multiplayer/NetworkManager.h"

#include "Platform/Net/Peer.h"
#include "Runtime/Network/Multiplayer/NetworkView.h"

#include <algorithm>
#include <vector>

using Mirel::Net::BitStream;
using Mirel::Net::Priority;
using Mirel::Net::Reliability;
using Mirel::Net::RpcParameters;

// Refusals run in a fixed order: not the server, sender unknown, the player's own cap, the room
// left overall, and last AdmitRequest. A request turned down earlier therefore never reaches
// AdmitRequest, and the allocator is touched only once all of them have passed.
void NetworkManager::OnRequestViewIDBatch(RpcParameters& parameters)
{
    NetworkManager* manager = FromParameters(parameters);
    if (manager == nullptr || !manager->IsServer())
        return;
    PlayerRecord* record = manager->FindPlayer(parameters.sender);
    if (record == nullptr)
    {
        manager->LogRefused(parameters.sender, kRefusedViewIDBatch,
                            "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const int player = record->playerIndex;
    if (record->viewIDBatches >= kMaxViewIDBatchesPerPlayer)
    {
        manager->LogRefusalOnce(*record, kLimitViewIDBatches,
                                "Player %d holds %u view ID batches, as many as a player may; its further requests are refused",
                                player, kMaxViewIDBatchesPerPlayer);
        return;
    }
    if (!manager->HasViewIDBatchesLeft(1))
    {
        manager->LogRefusalOnce(*record, kLimitViewIDs, "No view ID batch is left for player %d", player);
        return;
    }
    if (!manager->AdmitRequest(*record, "a view ID batch"))
        return;
    // Counted per player at allocation, so the cap check above sees this batch on the player's
    // next request.
    ++record->viewIDBatches;
    const uint32_t batch = manager->m_ViewIDAllocator.AllocateBatch(player);
    BitStream answer;
    answer.WriteUInt32(batch);
    if (manager->m_Peer->RPC("__RPCReceiveViewIDBatch", answer, Priority::kHigh, Reliability::kReliableOrdered, 0,
                             parameters.sender, false, nullptr))
        manager->LogFull("Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                         static_cast<int>(manager->m_ViewIDAllocator.GetBatchSize()), player);
    else
        manager->LogError("Failed to send RPC batch to client!");
}

void NetworkManager::OnReceiveViewIDBatch(RpcParameters& parameters)
{
    NetworkManager* manager = FromParameters(parameters);
    if (manager == nullptr)
        return;
    // The byte length is the bit count rounded up, so a last partial byte is included: 33 bits
    // give (33 + 7) / 8 = 5 bytes, 32 bits give 4.
    BitStream stream(parameters.input, (parameters.numberOfBitsOfData + 7) / 8, parameters.numberOfBitsOfData);
    uint32_t batch = 0;
    // Batches come to a client from its own server, one for each it asked for; a server hands them
    // out and takes none.
    const uint32_t requested = manager->m_ViewIDAllocator.GetBatchesRequested();
    // Refusing when nothing is outstanding also keeps requested - 1 below from wrapping round to
    // the largest uint32_t.
    if (!manager->IsClient() || !stream.ReadUInt32(batch) || parameters.sender != manager->m_ServerAddress ||
        requested == 0)
    {
        manager->LogError("Failed receiving RPC batch index");
        return;
    }
    // One answer settles one request: with two outstanding, the first leaves 1, the second 0, and
    // a third is refused above.
    manager->m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);
    manager->m_ViewIDAllocator.SetBatchesRequested(requested - 1);
}

bool NetworkManager::HasViewIDBatchesLeft(uint32_t count) const
{
    // Before a batch size is set the default stands in; a size of 0 would make the product 0 and
    // let every count through. The sum is done in 64 bits, so it cannot wrap at 32. With size 100,
    // 4 handed out and 1 asked for, 500 is held against the limit, which may be reached exactly.
    const uint64_t batchSize = m_ViewIDAllocator.GetBatchSize() != 0 ? m_ViewIDAllocator.GetBatchSize() : kViewIDBatchSize;
    const uint64_t handedOut = m_ViewIDAllocator.GetBatchesHandedOut();
    return (handedOut + count) * batchSize <= kMaxAllocatedViewIDs;
}

// Frees the player's batches that no remaining view draws an id from. Views in goingViews may
// still be in m_AllViews; their ids do not count as in use.
void NetworkManager::GiveBackViewIDBatches(int playerIndex, const std::vector<NetworkViewID>& goingViews)
{
    const std::vector<int32_t>& owners = m_ViewIDAllocator.GetBatchOwners();
    const uint32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    if (batchSize == 0)
        return;
    // A batch with an id still in use here stays the player's, so that no id is handed out twice.
    std::vector<bool> inUse(owners.size(), false);
    for (const NetworkView* view : m_AllViews)
    {
        const NetworkViewID& id = view->GetViewID();
        if (id.type != NetworkViewID::kAllocated || std::find(goingViews.begin(), goingViews.end(), id) != goingViews.end())
            continue;
        // Integer division maps an id to its batch: with size 50, id 120 lies in batch 2, which
        // covers 100 to 149. An id past the end of the owner table is passed over.
        const uint32_t batch = id.id / batchSize;
        if (batch < inUse.size())
            inUse[batch] = true;
    }
    uint32_t given = 0;
    for (uint32_t batch = 0; batch < owners.size(); ++batch)
    {
        if (owners[batch] == playerIndex && !inUse[batch])
        {
            m_ViewIDAllocator.FreeBatch(batch);
            ++given;
        }
    }
    LogFull("Player %d gave back %u view ID batches", playerIndex, given);
}
