#pragma once

#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/IFile.h"

// The open-file operations of a handler whose entries keep their open file as an IFile* in the
// entry's `file` field: each goes to that file, and an entry with no open file answers false or 0.
// Handler is the interface served (FileAccessorHandler or FileSystemHandler). Opening and closing
// stay with the derived handler, which alone knows how its files are made and freed; a handler
// whose files answer some operation otherwise overrides that one again. It declares no virtual
// function of its own, so the slots of Handler stay where callers expect them.
template <class Handler>
class IFileForwardingHandler : public Handler
{
public:
    bool ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->ReadAt(position, size, buffer, count);
    }

    bool Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->Read(size, buffer, count);
    }

    bool WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->WriteAt(position, size, data, count);
    }

    bool Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->Write(size, data, count);
    }

    bool Seek(FileEntry& entry, int64_t offset, FileOrigin origin) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->Seek(uint64_t(offset), origin);
    }

    uint64_t Position(FileEntry& entry) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr ? file->Position() : 0;
    }

    bool SetLength(FileEntry& entry, uint64_t length) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr && file->SetLength(length);
    }

    uint64_t Size(FileEntry& entry) override
    {
        IFile* file = OpenFileOf(entry);
        return file != nullptr ? file->Size() : 0;
    }

protected:
    // The derived handler's Open stores its file through an IFile*, so that this reads it back as
    // the same pointer.
    static IFile* OpenFileOf(const FileEntry& entry) { return static_cast<IFile*>(entry.file); }
};
