/*
 * Loads a whole file into one aligned block with a single read that the constructor waits for. The
 * size is set last, so a file that is empty, too long or unreadable leaves a null pointer and size
 * 0.
 */
#include "Runtime/Persistence/ResourceFileBuffer.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

ResourceFileBuffer::ResourceFileBuffer(FileReadSource& file)
{
    const uint64_t length = file.GetLength();
    // The size is kept in 32 bits; a longer file would be served cut short without a word.
    if (length > UINT32_MAX)
    {
        LogFormatted(kLogError, "", 0, "Resource file '%s' is too large to be loaded (%llu bytes)", file.GetPath(),
                     static_cast<unsigned long long>(length));
        return;
    }
    if (length == 0)
        return;
    m_Data = static_cast<uint8_t*>(MIREL_MALLOC_ALIGNED(kMemResource, size_t(length), 16));
    FileReadCommand command;
    command.buffer = m_Data;
    command.size = length;
    command.offset = 0;
    // Pending has to be stored before the submit, since the status is what tells after the wait
    // whether the read completed.
    command.status.store(kFileReadPending, std::memory_order_release);
    file.SubmitRead(command);
    file.WaitForRead(command);
    if (command.status.load(std::memory_order_acquire) != kFileReadComplete)
    {
        LogFormatted(kLogError, "", 0, "Failed to read resource file '%s'", file.GetPath());
        MIREL_FREE(kMemResource, m_Data);
        m_Data = nullptr;
        return;
    }
    // Reached after a complete read, so a non-zero size implies valid data.
    m_Size = uint32_t(length);
}

ResourceFileBuffer::~ResourceFileBuffer()
{
    if (m_Data != nullptr)
        MIREL_FREE(kMemResource, m_Data);
}
