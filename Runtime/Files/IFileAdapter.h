#pragma once

#include "Runtime/Core/Memory/MemoryLabel.h"
#include "Runtime/Files/IFileForwardingHandler.h"

// Presents one already open IFile as the accessor of an entry that no handler serves, so code
// written against entries can read memory buffers and streams. Allocated under its label (with
// the file, when it owns it); closing the entry destroys the adapter, and the file if owned. Used
// by one thread at a time, like the entry.
class IFileAdapter : public IFileForwardingHandler<FileAccessorHandler>
{
public:
    IFileAdapter(MemoryLabel label, IFile* file, bool ownsFile);
    ~IFileAdapter() override = default;
    IFileAdapter(const IFileAdapter&) = delete;
    IFileAdapter& operator=(const IFileAdapter&) = delete;

    // Makes the wrapped file the entry's open file.
    bool Open(FileEntry& entry, FileMode mode, uint32_t options) override;
    // Frees the owned file and this adapter and unbinds the entry: the adapter is gone afterwards.
    bool Close(FileEntry& entry) override;

private:
    IFile* m_File;
    MemoryLabel m_Label;
    bool m_OwnsFile;
};

// An entry with no path whose accessor is a new adapter over file: opening the entry makes the
// file its open file, and closing it destroys the adapter and, with closeOnRelease, closes and
// destroys the file too (which must then have been allocated under label).
FileEntry CreateFileEntryForIFile(MemoryLabel label, IFile* file, bool closeOnRelease);
