#include "Runtime/Files/Archive/ArchiveOutputFile.h"

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"

bool ArchiveOutputFile::Open(const core::string& path, FileMode mode)
{
    Close();
    m_Entry = FileEntry(path.c_str());
    m_Handler = GetFileSystem().FindHandler(m_Entry);
    if (m_Handler == nullptr || !m_Handler->Open(m_Entry, mode, 0))
        return false;
    return IsOpen();
}

bool ArchiveOutputFile::Close()
{
    if (m_Entry.accessor == nullptr || m_Entry.file == nullptr)
        return true;
    return m_Entry.accessor->Close(m_Entry);
}

bool ArchiveOutputFile::Write(const void* data, uint64_t size)
{
    if (!IsOpen())
        return false;
    if (size == 0)
        return true;
    uint64_t count = 0;
    return m_Entry.accessor->Write(m_Entry, size, data, &count) && count == size;
}

uint64_t ArchiveOutputFile::Read(void* buffer, uint64_t size)
{
    if (!IsOpen() || size == 0)
        return 0;
    uint64_t count = 0;
    if (!m_Entry.accessor->Read(m_Entry, size, buffer, &count))
        return 0;
    return count;
}

bool ArchiveOutputFile::SetLength(uint64_t length)
{
    return IsOpen() && m_Entry.accessor->SetLength(m_Entry, length);
}

bool ArchiveOutputFile::Seek(int64_t offset, FileOrigin origin)
{
    return IsOpen() && m_Entry.accessor->Seek(m_Entry, offset, origin);
}

uint64_t ArchiveOutputFile::Size()
{
    return IsOpen() ? m_Entry.accessor->Size(m_Entry) : 0;
}

bool ArchiveOutputFile::Delete(const core::string& path)
{
    FileEntry entry(path.c_str());
    FileSystemHandler* handler = GetFileSystem().FindHandler(entry);
    return handler != nullptr && handler->Delete(entry, false);
}
