/*
 * Gives a block of memory data the behaviour of an open file by adding a mode and a position. Read
 * and Write pass the current position to ReadAt and WriteAt, which leave it just past the bytes
 * they moved, so a positional call also shifts where the next sequential one starts. Storage and
 * its locking stay in the data object; the file holds one reference to it until Close.
 */
#include "Runtime/Files/MemoryFile.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/IFileAdapter.h"

MemoryFile::MemoryFile(MemoryFileData* data, int32_t mode, MemoryLabel label)
    : m_Data(data), m_Mode(mode), m_Label(label)
{
    // Either way the file ends up with one reference to give back: it adds one to data passed in,
    // and takes over the one that new data is created with.
    if (m_Data != nullptr)
        m_Data->AddRef();
    else
        m_Data = MIREL_NEW(MultiBlocksMemoryFileData, label, label, MultiBlocksMemoryFileData::kDefaultBlockSize);
}

MemoryFile::~MemoryFile()
{
    Close();
}

bool MemoryFile::IsOpen()
{
    return m_Data != nullptr;
}

bool MemoryFile::Close()
{
    // The null check lets Close run twice, as it does when the destructor follows an explicit
    // Close.
    if (m_Data != nullptr)
        m_Data->Release();
    m_Data = nullptr;
    return true;
}

bool MemoryFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    if (m_Data == nullptr || m_Mode == kFileModeWrite || m_Mode == kFileModeAppend)
        return false;
    // Reading at or past the end succeeds with a count of 0 and leaves the position alone.
    if (position >= m_Data->GetLength())
        return true;
    const uint64_t got = m_Data->Read(position, size, buffer);
    m_Position = position + got;
    if (count != nullptr)
        *count = got;
    return true;
}

bool MemoryFile::Read(uint64_t size, void* buffer, uint64_t* count)
{
    return ReadAt(m_Position, size, buffer, count);
}

bool MemoryFile::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    if (count != nullptr)
        *count = 0;
    uint64_t end;
    if (m_Data == nullptr || m_Mode == kFileModeRead || __builtin_add_overflow(position, size, &end))
        return false;
    // The data may take fewer bytes than asked, for instance at the end of lent memory. The call
    // still returns true, so count is what shows a short write.
    const uint64_t put = m_Data->Write(position, size, data);
    m_Position = position + put;
    if (count != nullptr)
        *count = put;
    return true;
}

bool MemoryFile::Write(uint64_t size, const void* data, uint64_t* count)
{
    return WriteAt(m_Position, size, data, count);
}

bool MemoryFile::Seek(uint64_t offset, int32_t origin)
{
    // From the end, the offset counts backwards: with a length of 100, an offset of 10 lands on
    // 90. Landing exactly on the length is allowed.
    const uint64_t length = Size();
    // Unsigned arithmetic: a target before the start wraps past the length and is refused.
    const uint64_t target = origin == kFileOriginEnd       ? length - offset
                            : origin == kFileOriginCurrent ? m_Position + offset
                                                           : offset;
    if (target > length)
        return false;
    m_Position = target;
    return true;
}

uint64_t MemoryFile::Position()
{
    return m_Position;
}

bool MemoryFile::SetLength(uint64_t length)
{
    if (m_Data == nullptr || m_Mode == kFileModeRead)
        return false;
    return m_Data->SetLength(length);
}

uint64_t MemoryFile::Size()
{
    return m_Data != nullptr ? m_Data->GetLength() : 0;
}

bool MemoryFile::IsUsable()
{
    return true;
}

FileEntry CreateMemoryFileEntry(MemoryLabel label, FileMode mode, void* buffer, uint64_t size, bool handOver)
{
    SingleBlockMemoryFileData* data = MIREL_NEW(SingleBlockMemoryFileData, label, label, buffer, size, handOver);
    MemoryFile* file = MIREL_NEW(MemoryFile, label, data, mode, label);
    // The file keeps the only reference.
    data->Release();
    FileEntry entry;
    entry.accessor = MIREL_NEW(IFileAdapter, label, label, file, true);
    entry.file = file;
    return entry;
}
