/*
 * Keeps a path bound to the handler that answers for it and forwards path operations to that
 * handler. BindPath stores a cleaned path, asks FindHandlerForPath for the handler and lets it
 * fill in the entry; from then on calls go straight to the bound pointers without a new lookup. An
 * entry without a handler answers false, so callers need no check of their own. The two free
 * functions translate errno values and apply listing filters.
 */
#include "Runtime/Files/FileEntry.h"

#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FilePathNames.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Utilities/StringUtility.h"

#include <cerrno>
#include <cstring>

void FileEntry::SetPath(const char* text)
{
    size_t length = text != nullptr ? std::strlen(text) : 0;
    // At most 1039 characters are kept, so the terminator still fits at index 1039.
    if (length > kMaxPathLength)
        length = kMaxPathLength;
    for (size_t i = 0; i < length; ++i)
        path[i] = text[i] == '\\' ? '/' : text[i];
    path[length] = 0;
}

void FileEntry::BindPath(const char* text)
{
    // Cleared before BindEntry runs so nothing from an earlier path survives. A file still open
    // through the entry is forgotten here, not closed.
    handler = nullptr;
    accessor = nullptr;
    file = nullptr;
    status = kFileStatusOk;
    SetPath(text);
    // Handlers are asked with the path as given, before the separators were turned.
    FindHandlerForPath(text != nullptr ? text : "").BindEntry(*this);
}

void FileEntry::CopyFrom(const FileEntry& other)
{
    if (this == &other)
        return;
    // The source path is already cut and turned; copying keeps it byte for byte.
    const size_t length = strnlen(other.path, kMaxPathLength);
    std::memcpy(path, other.path, length);
    path[length] = 0;
    handler = other.handler;
    accessor = other.accessor;
    // The open file stays with the source entry; Lock sets the pointer afterwards when it wants it
    // shared.
    file = nullptr;
    status = kFileStatusOk;
    // The copied handler binds again without a new lookup, so the copy stays with it even if
    // handlers were registered since.
    if (handler != nullptr)
        handler->BindEntry(*this);
}

void FileEntry::Release()
{
    // The handler is told while the entry still points to it; a second Release finds null and does
    // nothing.
    if (handler != nullptr)
        handler->ReleaseEntry(*this);
    handler = nullptr;
    accessor = nullptr;
}

bool FileEntry::Exists()
{
    return handler != nullptr && handler->Exists(*this);
}

bool FileEntry::Delete(bool recursive)
{
    return handler != nullptr && handler->Delete(*this, recursive);
}

bool FileEntry::CreateDirectory()
{
    return handler != nullptr && handler->CreateDirectory(*this);
}

bool FileEntry::SetFileFlags(uint32_t mask, uint32_t values)
{
    return handler != nullptr && handler->SetFileFlags(*this, mask, values);
}

bool FileEntry::IsDirectory()
{
    return handler != nullptr && handler->IsDirectory(*this);
}

bool FileEntry::IsLocked()
{
    return handler != nullptr && handler->IsLocked(*this);
}

uint64_t FileEntry::Size()
{
    // Asks the accessor, not the handler, so an entry without an accessor reports 0.
    return accessor != nullptr ? accessor->Size(*this) : 0;
}

bool FileEntry::IsDirectoryPresent()
{
    return IsDirectory() && Exists();
}

bool FileEntry::Lock(int32_t mode, FileAccessor* lockAccessor)
{
    if (handler == nullptr || !handler->Lock(*this, mode))
        return false;
    if (lockAccessor != nullptr)
    {
        FileEntry& shared = lockAccessor->GetEntry();
        // CopyFrom clears the file pointer, so it has to be assigned after the copy.
        shared.CopyFrom(*this);
        shared.file = file;
    }
    return true;
}

const char* FileEntry::GetFileName() const
{
    return FilePathNames::LastPathComponent(path);
}

FileStatus FileStatusFromErrno(int error)
{
    switch (error)
    {
        case 0: return kFileStatusOk;
        case ENOENT: return kFileStatusNotFound;
        case EPERM:
        case EACCES: return kFileStatusAccessDenied;
        case EXDEV: return kFileStatusDifferentFileSystems;
        default: return kFileStatusError;
    }
}

bool IsExcludedByEnumerateFilter(const char* name, bool isDirectory, uint32_t filter)
{
    if (filter == 0)
        return false;
    const bool hidden = name[0] == '.';
    // Exactly one bit is tested per item: a directory ".git" is dropped by 0x04 but not by 0x10
    // alone.
    const uint32_t kindBit = isDirectory ? (hidden ? kEnumerateExcludeHiddenDirectories : kEnumerateExcludeDirectories)
                                         : (hidden ? kEnumerateExcludeHiddenFiles : kEnumerateExcludeFiles);
    if ((filter & kindBit) != 0)
        return true;
    const size_t length = std::strlen(name);
    if ((filter & kEnumerateExcludeVersionControlAndBackups) != 0 &&
        (hidden || CompareCaseInsensitive(name, "cvs") == 0 || (length != 0 && name[length - 1] == '~')))
        return true;
    return (filter & kEnumerateExcludeTemporaryFiles) != 0 && !isDirectory &&
           EndsWithCaseInsensitive(name, length, ".tmp", 4);
}
