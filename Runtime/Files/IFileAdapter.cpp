#include "Runtime/Files/IFileAdapter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/IFile.h"

namespace
{
IFile* FileOf(const FileEntry& entry)
{
    return static_cast<IFile*>(entry.file);
}
}

IFileAdapter::IFileAdapter(MemoryLabel label, IFile* file, bool ownsFile)
    : m_File(file), m_Label(label), m_OwnsFile(ownsFile)
{
}

bool IFileAdapter::Open(FileEntry& entry, FileMode, uint32_t)
{
    entry.file = m_File;
    return true;
}

bool IFileAdapter::ReadAt(FileEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t* count)
{
    IFile* file = FileOf(entry);
    return file != nullptr && file->ReadAt(position, size, buffer, count);
}

bool IFileAdapter::Read(FileEntry& entry, uint64_t size, void* buffer, uint64_t* count)
{
    IFile* file = FileOf(entry);
    return file != nullptr && file->Read(size, buffer, count);
}

bool IFileAdapter::WriteAt(FileEntry& entry, uint64_t position, uint64_t size, const void* data, uint64_t* count)
{
    IFile* file = FileOf(entry);
    return file != nullptr && file->WriteAt(position, size, data, count);
}

bool IFileAdapter::Write(FileEntry& entry, uint64_t size, const void* data, uint64_t* count)
{
    IFile* file = FileOf(entry);
    return file != nullptr && file->Write(size, data, count);
}

bool IFileAdapter::Close(FileEntry& entry)
{
    bool closed = true;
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

bool IFileAdapter::Seek(FileEntry& entry, int64_t offset, FileOrigin origin)
{
    IFile* file = FileOf(entry);
    return file != nullptr && file->Seek(uint64_t(offset), origin);
}

uint64_t IFileAdapter::Position(FileEntry& entry)
{
    IFile* file = FileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool IFileAdapter::SetLength(FileEntry& entry, uint64_t length)
{
    IFile* file = FileOf(entry);
    return file != nullptr && file->SetLength(length);
}

uint64_t IFileAdapter::Size(FileEntry& entry)
{
    IFile* file = FileOf(entry);
    return file != nullptr ? file->Size() : 0;
}

FileEntry CreateFileEntryForIFile(MemoryLabel label, IFile* file, bool closeOnRelease)
{
    FileEntry entry;
    entry.accessor = MIREL_NEW(IFileAdapter, label, label, file, closeOnRelease);
    return entry;
}
