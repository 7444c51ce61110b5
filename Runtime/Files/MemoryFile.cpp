#include "Runtime/Files/MemoryFile.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileEntry.h"

#include <cstring>

MemoryFileData::MemoryFileData(MemoryLabel label) : m_Label(label), m_Bytes(label)
{
}

void MemoryFileData::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const MemoryLabel label = m_Label;
    this->~MemoryFileData();
    FreeWithLabel(this, label);
}

uint64_t MemoryFileData::Read(uint64_t offset, uint64_t size, void* buffer)
{
    Mutex::AutoLock lock(m_Mutex);
    const uint64_t length = m_Bytes.size();
    if (offset >= length || size == 0)
        return 0;
    const uint64_t count = size < length - offset ? size : length - offset;
    std::memcpy(buffer, m_Bytes.data() + offset, size_t(count));
    return count;
}

uint64_t MemoryFileData::Write(uint64_t offset, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    uint64_t end;
    if (__builtin_add_overflow(offset, size, &end) || end > SIZE_MAX)
        return 0;
    if (end > m_Bytes.size() && !m_Bytes.resize(size_t(end), 0, true))
        return 0;
    if (size != 0)
        std::memcpy(m_Bytes.data() + offset, source, size_t(size));
    return size;
}

bool MemoryFileData::SetLength(uint64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    return length <= SIZE_MAX && m_Bytes.resize(size_t(length), 0);
}

uint64_t MemoryFileData::GetLength()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Bytes.size();
}

MemoryFile::MemoryFile(MemoryFileData* data, int32_t mode) : m_Data(data), m_Mode(mode)
{
    if (m_Data != nullptr)
        m_Data->Retain();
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
    if (m_Data == nullptr || m_Mode == kFileModeRead)
        return false;
    const uint64_t put = m_Data->Write(position, size, data);
    if (put != size)
        return false;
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
