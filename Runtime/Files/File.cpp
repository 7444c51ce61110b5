/*
 * Implements an open file as a pair of heap objects: an entry that remembers the path and an
 * accessor that does the input and output. Open builds both and Close tears both down, so a file
 * is open exactly while both pointers are set. Reads name their offset explicitly, and the byte
 * position is tracked here rather than taken from the underlying stream.
 */
#include "Runtime/Files/File.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/LocalFileSystem.h"

namespace
{
constexpr int kRetryAttempts = 5;
constexpr double kRetryInterval = 0.2;
}

bool File::Open(const FileEntry& entry, FileMode mode, uint32_t options)
{
    // Released silently: whoever reopens no longer cares how the previous file ended.
    m_LocalReader = nullptr;
    if (m_Accessor != nullptr)
    {
        m_Accessor->Close();
        MIREL_DELETE(m_Accessor, kMemResource);
        m_Accessor = nullptr;
    }
    if (m_Entry != nullptr)
    {
        m_Entry->Release();
        MIREL_DELETE(m_Entry, kMemResource);
        m_Entry = nullptr;
    }

    m_Entry = MIREL_NEW(FileEntry, kMemResource);
    m_Entry->CopyFrom(entry);
    m_Accessor = MIREL_NEW(FileAccessor, kMemResource);
    m_Position = 0;

    // With the retry option a failing open is tried five times with four sleeps between, about 0.8
    // s of waiting, and the calling thread blocks meanwhile.
    const int attempts = (options & kRetryOpen) != 0 ? kRetryAttempts : 1;
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        if (attempt != 0)
            Thread::Sleep(kRetryInterval);
        if (m_Accessor->Open(*m_Entry, mode, options))
        {
            // The accessor's own copy of the entry is passed, because that copy is the one that
            // was opened; m_Entry only supplies the path.
            m_LocalReader = mode == kFileModeRead ? GetPlainLocalAccessor(m_Accessor->GetEntry()) : nullptr;
            return true;
        }
    }
    // Drops the entry and accessor again, so IsOpen answers false after a failed open.
    Close();
    return false;
}

bool File::Open(const core::string& path, FileMode mode, uint32_t options)
{
    const FileEntry entry(path.c_str());
    return Open(entry, mode, options);
}

bool File::Close()
{
    m_LocalReader = nullptr;
    bool closed = true;
    // The entry must outlive this step, since the message needs its path. A failed close still
    // releases everything below, and closing a closed file answers true.
    if (m_Accessor != nullptr && !m_Accessor->Close())
    {
        core::string message("Closing file ");
        message.append(m_Entry != nullptr ? m_Entry->path : "");
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
        closed = false;
    }
    if (m_Entry != nullptr)
    {
        m_Entry->Release();
        MIREL_DELETE(m_Entry, kMemResource);
        m_Entry = nullptr;
    }
    if (m_Accessor != nullptr)
    {
        MIREL_DELETE(m_Accessor, kMemResource);
        m_Accessor = nullptr;
    }
    return closed;
}

bool File::Lock(int32_t mode)
{
    return m_Accessor != nullptr && m_Accessor->GetEntry().Lock(mode);
}

uint64_t File::ReadAt(uint64_t offset, void* buffer, uint64_t size)
{
    if (!IsOpen())
        return 0;
    uint64_t count = 0;
    if (m_LocalReader != nullptr)
        m_LocalReader->ReadAtKeepingPosition(m_Accessor->GetEntry(), offset, size, buffer, &count);
    else
        m_Accessor->ReadAt(offset, size, buffer, &count);
    // Set even after a short or failed read: asking for 50 bytes at 100 and getting 30 leaves the
    // position at 130, getting none leaves it at 100.
    m_Position = offset + count;
    return count;
}

uint64_t File::Read(void* buffer, uint64_t size)
{
    return ReadAt(m_Position, buffer, size);
}

bool File::Write(const void* data, uint64_t size)
{
    if (!IsOpen())
        return false;
    uint64_t count = 0;
    const bool written = m_Accessor->Write(size, data, &count);
    // Partial writes advance the position too, although the result is then false.
    m_Position += count;
    return written && count == size;
}

uint64_t File::GetFileLength()
{
    return IsOpen() ? m_Accessor->Size() : 0;
}
