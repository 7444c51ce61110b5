// The GI kit's command ring.
#include "Platform/GIKit/Commands.h"

namespace GIKit
{
namespace Enlighten
{
namespace
{
// Each command's room starts with a 16-byte header holding the room's whole size.
constexpr uint32_t kHeaderBytes = 16;
} // namespace

CommandRing::~CommandRing()
{
    // Commands that never ran are destroyed unrun, so that what they own is freed.
    for (size_t b = 0; b < m_Blocks.size() && m_Committed > 0; ++b)
    {
        uint32_t offset = 0;
        while (offset < m_Blocks[b].used)
        {
            uint8_t* header = m_Blocks[b].bytes + offset;
            reinterpret_cast<Command*>(header + kHeaderBytes)->~Command();
            offset += *reinterpret_cast<uint32_t*>(header);
        }
    }
    for (Block& block : m_Blocks)
        GEO_FREE(block.bytes);
}

void* CommandRing::Reserve(uint32_t bytes)
{
    m_Reserved = false;
    if (bytes == 0 || bytes > kMaxCommandBytes)
        return nullptr;
    const uint32_t need = kHeaderBytes + ((bytes + 15u) & ~15u);
    size_t block = m_CurrentBlock;
    if (block < m_Blocks.size() && m_Blocks[block].used + need > kBlockBytes)
        ++block;
    if (block >= m_Blocks.size())
    {
        uint8_t* bytesOfBlock = static_cast<uint8_t*>(GEO_ALLOC(kBlockBytes, 16));
        if (!bytesOfBlock)
            return nullptr;
        m_Blocks.push_back({bytesOfBlock, 0});
        block = m_Blocks.size() - 1;
    }
    m_Reserved = true;
    m_ReservedBlock = block;
    m_ReservedOffset = m_Blocks[block].used;
    m_ReservedBytes = need;
    return m_Blocks[block].bytes + m_ReservedOffset + kHeaderBytes;
}

void CommandRing::Commit()
{
    if (!m_Reserved)
        return;
    Block& block = m_Blocks[m_ReservedBlock];
    *reinterpret_cast<uint32_t*>(block.bytes + m_ReservedOffset) = m_ReservedBytes;
    block.used += m_ReservedBytes;
    m_CurrentBlock = m_ReservedBlock;
    m_Reserved = false;
    ++m_Committed;
}

void CommandRing::ExecuteAll(MultithreadCpuWorker& worker)
{
    m_Reserved = false;
    if (m_Committed == 0)
        return;
    for (size_t b = 0; b <= m_CurrentBlock && b < m_Blocks.size(); ++b)
    {
        uint32_t offset = 0;
        while (offset < m_Blocks[b].used)
        {
            uint8_t* header = m_Blocks[b].bytes + offset;
            Command* command = reinterpret_cast<Command*>(header + kHeaderBytes);
            command->Execute(worker);
            command->~Command();
            offset += *reinterpret_cast<uint32_t*>(header);
        }
        m_Blocks[b].used = 0;
    }
    m_CurrentBlock = 0;
    m_Committed = 0;
}

} // namespace Enlighten
} // namespace GIKit
