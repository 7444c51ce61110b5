#include "Runtime/Files/Archive/ArchiveReadFile.h"

#include "Runtime/Files/Archive/ArchiveStorageReader.h"

ArchiveReadFile::ArchiveReadFile(ArchiveStorageReader* reader, const ArchiveNode* node) : m_Reader(reader), m_Node(node)
{
    m_Reader->AddRef();
    m_Reader->OpenFile();
}

ArchiveReadFile::~ArchiveReadFile()
{
    Close();
}

bool ArchiveReadFile::IsOpen()
{
    return m_Reader != nullptr;
}

bool ArchiveReadFile::Close()
{
    if (m_Reader != nullptr)
    {
        m_Reader->CloseFile();
        m_Reader->Release();
        m_Reader = nullptr;
    }
    return true;
}

bool ArchiveReadFile::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    uint64_t transferred = 0;
    if (count == nullptr)
        count = &transferred;
    *count = 0;
    // The node's offset and size come from the archive: a range that wraps around would read
    // bytes of some other part of the data.
    if (m_Reader == nullptr || position > m_Node->size || m_Node->offset > ~uint64_t(0) - m_Node->size)
        return false;
    const uint64_t remaining = m_Node->size - position;
    const bool ok = m_Reader->Read(m_Node->offset + position, size < remaining ? size : remaining, buffer, count);
    m_Position = ok ? position + *count : position;
    return ok;
}

bool ArchiveReadFile::Read(uint64_t size, void* buffer, uint64_t* count)
{
    return ReadAt(m_Position, size, buffer, count);
}

bool ArchiveReadFile::WriteAt(uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool ArchiveReadFile::Write(uint64_t, const void*, uint64_t*)
{
    return false;
}

bool ArchiveReadFile::Seek(uint64_t offset, int32_t origin)
{
    // Unsigned arithmetic: a negative offset from the current position arrives as its two's
    // complement, and any target before the start wraps to beyond the end and is refused.
    const uint64_t target = origin == 3 ? m_Node->size - offset : origin == 2 ? m_Position + offset : offset;
    if (target >= m_Node->size)
        return false;
    m_Position = target;
    return true;
}

uint64_t ArchiveReadFile::Position()
{
    return m_Position;
}

bool ArchiveReadFile::SetLength(uint64_t)
{
    return false;
}

uint64_t ArchiveReadFile::Size()
{
    return m_Node->size;
}

bool ArchiveReadFile::IsUsable()
{
    return true;
}
