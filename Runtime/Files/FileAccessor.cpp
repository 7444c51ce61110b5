/*
 * Forwards file operations to the handler that the entry names, and tracks whether this object has
 * an open to undo. Open works on a private copy of the entry, and every later call passes that
 * same copy, so the handler finds its open file there. The copy loop at the end is built on these
 * forwarding calls.
 */
#include "Runtime/Files/FileAccessor.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystemHandler.h"

#include <algorithm>

FileAccessor::~FileAccessor()
{
    if (m_Opened)
        Close();
    m_Entry.Release();
}

bool FileAccessor::Open(const FileEntry& entry, FileMode mode, uint32_t options)
{
    if (m_Opened)
        Close();
    m_Entry.CopyFrom(entry);
    // The copied entry may carry another user's open file; this accessor must start without one.
    m_Entry.file = nullptr;
    // Set before the attempt, so a failed open is still followed by a handler Close, either on the
    // next Open or in the destructor.
    m_Opened = true;
    return m_Entry.accessor != nullptr && m_Entry.accessor->Open(m_Entry, mode, options);
}

bool FileAccessor::OpenPath(const char* path, FileMode mode, uint32_t options)
{
    const FileEntry entry(path);
    return Open(entry, mode, options);
}

bool FileAccessor::Close()
{
    if (!m_Opened)
        return true;
    // Cleared first, so a close that fails is not repeated by the destructor.
    m_Opened = false;
    return m_Entry.accessor == nullptr || m_Entry.accessor->Close(m_Entry);
}

bool FileAccessor::Read(uint64_t size, void* buffer, uint64_t* count)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Read(m_Entry, size, buffer, count);
}

bool FileAccessor::Write(uint64_t size, const void* data, uint64_t* count)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Write(m_Entry, size, data, count);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->ReadAt(m_Entry, position, size, buffer, count);
}

bool FileAccessor::WriteAt(uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->WriteAt(m_Entry, position, size, data, count);
}

bool FileAccessor::Seek(int64_t offset, FileOrigin origin)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->Seek(m_Entry, offset, origin);
}

uint64_t FileAccessor::Position()
{
    return m_Entry.accessor != nullptr ? m_Entry.accessor->Position(m_Entry) : 0;
}

bool FileAccessor::SetLength(uint64_t length)
{
    return m_Entry.accessor != nullptr && m_Entry.accessor->SetLength(m_Entry, length);
}

uint64_t FileAccessor::Size()
{
    return m_Entry.accessor != nullptr ? m_Entry.accessor->Size(m_Entry) : 0;
}

bool CopyFileContents(FileAccessor& source, FileAccessor& destination)
{
    const uint64_t size = source.Size();
    // This path returns before the closing step, so the destination stays open.
    if (size == 0)
        return true;
    // A source of 150,000 bytes moves as 65,536, 65,536 and 18,928; the last read still asks for a
    // full chunk and relies on the count returned.
    const uint64_t chunk = std::min<uint64_t>(size, 65536);
    void* buffer = MIREL_MALLOC(kMemTempAlloc, size_t(chunk));
    if (buffer == nullptr)
        return false;
    bool ok = true;
    uint64_t written = 0;
    while (ok && written < size)
    {
        uint64_t got = 0;
        uint64_t put = 0;
        // A source that ends early (it shrank meanwhile) would otherwise loop for ever.
        ok = source.Read(chunk, buffer, &got) && got != 0 && destination.Write(got, buffer, &put) && put == got;
        written += put;
    }
    MIREL_FREE(kMemTempAlloc, buffer);
    // The destination is closed here only after a complete copy, since a close can still report
    // failure; otherwise it is left to its owner.
    return ok && destination.Close();
}
