/*
 * Lets an already open IFile stand behind an entry: the factory hangs an adapter on the entry,
 * Open hands over the file, and Close tears the arrangement down.
 */
#include "Runtime/Files/IFileAdapter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/IFile.h"

IFileAdapter::IFileAdapter(MemoryLabel label, IFile* file, bool ownsFile)
    : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
{
}

bool IFileAdapter::Open(FileEntry& entry, FileMode, uint32_t)
{
    entry.file = m_File;
    return true;
}

bool IFileAdapter::Close(FileEntry& entry)
{
    bool closed = true;
    // Copied out first, since m_Label dies with the adapter that is deleted under it below.
    const MemoryLabel label = m_Label;
    if (m_OwnsFile && m_File != nullptr)
    {
        closed = m_File->Close();
        MIREL_DELETE(m_File, label);
    }
    entry.handler = nullptr;
    entry.accessor = nullptr;
    entry.file = nullptr;
    MIREL_DELETE(this, label);
    return closed;
}

FileEntry CreateFileEntryForIFile(MemoryLabel label, IFile* file, bool closeOnRelease)
{
    FileEntry entry;
    entry.accessor = MIREL_NEW(IFileAdapter, label, label, file, closeOnRelease);
    return entry;
}
