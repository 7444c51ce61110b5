/*
 * Turns a view id into text and into a 16- or 32-bit wire form, and keeps the books on which
 * player owns which batch of ids. The leading flags that Write puts down are what Read branches
 * on, so the two have to change together. On a server AllocateBatch and FreeBatch work on the
 * owner table, on a client FeedAvailableBatchOnClient fills the received list, and FindOwner
 * chooses between them by whether that list is empty. Clear sets the batch size and has to come
 * before batches are fed.
 */
#include "Runtime/Network/Multiplayer/NetworkViewID.h"

#include "Platform/Net/BitStream.h"

#include <algorithm>
#include <cstdio>

namespace
{
// The low bitCount bits of the value, over its little-endian bytes as the transport lays them.
void WriteField(Mirel::Net::BitStream& stream, uint32_t value, size_t bitCount)
{
    // Shifts give the same byte order on every host: 0x1234 becomes 34 12 00 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    stream.WriteBits(bytes, bitCount, true);
}

uint32_t ReadField(Mirel::Net::BitStream& stream, size_t bitCount)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, bitCount, true);
    return uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16) | (uint32_t{bytes[3]} << 24);
}

bool ReadFlag(Mirel::Net::BitStream& stream)
{
    bool bit = false;
    stream.Read(bit);
    return bit;
}
} // namespace

core::string NetworkViewID::ToString() const
{
    char text[128];
    if (type == kScene)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}

bool NetworkViewID::Write(const NetworkViewID& viewID, Mirel::Net::BitStream& stream)
{
    if (viewID.type == kScene)
    {
        // Two flags, 4 prefix bits and 10 id bits make 16. Id 1024 or prefix 16 no longer fits and
        // goes on to the 32-bit form, 3 + 15 + 14.
        if (viewID.id <= 1023 && viewID.levelPrefix <= 15)
        {
            stream.Write(false);
            stream.Write(false);
            WriteField(stream, viewID.levelPrefix, 4);
            WriteField(stream, viewID.id, 10);
            return true;
        }
        if (viewID.id <= 16383 && viewID.levelPrefix <= 32767)
        {
            stream.Write(true);
            stream.Write(false);
            stream.Write(false);
            WriteField(stream, viewID.levelPrefix, 15);
            WriteField(stream, viewID.id, 14);
            return true;
        }
        return false;
    }
    if (viewID.type != kAllocated)
        return false;
    // Flags 0 1 and 14 bits make 16; from id 16384 on, flags 1 0 1 and 29 bits make 32. The level
    // prefix of an allocated id is not sent, so Read leaves it 0.
    if (viewID.id <= 16383)
    {
        stream.Write(false);
        stream.Write(true);
        WriteField(stream, viewID.id, 14);
        return true;
    }
    if (viewID.id < (1u << 29))
    {
        stream.Write(true);
        stream.Write(false);
        stream.Write(true);
        WriteField(stream, viewID.id, 29);
        return true;
    }
    return false;
}

bool NetworkViewID::Read(NetworkViewID& viewID, Mirel::Net::BitStream& stream)
{
    viewID = NetworkViewID{};
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    if (!ReadFlag(stream))
    {
        if (ReadFlag(stream))
        {
            viewID.id = ReadField(stream, 14);
            return true;
        }
        viewID.type = kScene;
        viewID.levelPrefix = ReadField(stream, 4);
        viewID.id = ReadField(stream, 10);
        return true;
    }
    const bool wide = ReadFlag(stream);
    // Two flags are already consumed: 30 bits left make a 32-bit form, 62 a 64-bit one.
    if (stream.GetNumberOfUnreadBits() < (wide ? 62u : 30u))
        return false;
    const bool allocated = ReadFlag(stream);
    // The widest form is reserved: its kind is known, its fields are not.
    if (wide)
    {
        viewID.type = allocated ? kAllocated : kScene;
        return true;
    }
    if (allocated)
    {
        viewID.id = ReadField(stream, 29);
        return true;
    }
    viewID.type = kScene;
    viewID.levelPrefix = ReadField(stream, 15);
    viewID.id = ReadField(stream, 14);
    return true;
}

void NetworkViewIDAllocator::Clear(uint32_t batchSize, uint32_t minimumViewIDs, int32_t serverPlayer,
                                   int32_t clientPlayer)
{
    m_BatchOwners.clear();
    m_FreeBatches.clear();
    m_ReceivedBatches.clear();
    m_FreeRanges.clear();
    m_BatchesRequested = 0;
    m_BatchSize = batchSize;
    m_MinimumViewIDs = minimumViewIDs;
    m_ServerPlayer = serverPlayer;
    m_ClientPlayer = clientPlayer;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int32_t player)
{
    if (!m_FreeBatches.empty())
    {
        const uint32_t batch = m_FreeBatches.back();
        m_FreeBatches.pop_back();
        m_BatchOwners[batch] = player;
        return batch;
    }
    m_BatchOwners.push_back(player);
    return static_cast<uint32_t>(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::FreeBatch(uint32_t batchIndex)
{
    // The owner check also keeps a batch from entering the free list twice, which would hand it to
    // two players.
    if (batchIndex >= m_BatchOwners.size() || m_BatchOwners[batchIndex] < 0)
        return;
    m_BatchOwners[batchIndex] = -1;
    m_FreeBatches.push_back(batchIndex);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(uint32_t batchIndex)
{
    m_ReceivedBatches.push_back(batchIndex);
    // Batch 3 of size 50 gives the ids 150 to 199.
    m_FreeRanges.push_back(FreeRange{batchIndex * m_BatchSize, m_BatchSize});
}

int32_t NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.type == NetworkViewID::kScene || m_BatchSize == 0)
        return m_ServerPlayer;
    // With a batch size of 50, id 120 falls in batch 2. A client knows only its own batches and
    // takes the rest as the server's.
    const uint32_t batch = viewID.id / m_BatchSize;
    if (!m_ReceivedBatches.empty())
    {
        const bool ours = std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end();
        return ours ? m_ClientPlayer : m_ServerPlayer;
    }
    return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
}
