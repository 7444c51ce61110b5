/*
 * Supplies the fallback answers that a concrete handler inherits for its optional path and entry
 * operations. A fallback does no work on the disk: it answers false or an empty value, in some
 * cases after recording a status in the entry. DeleteRecursive is the exception, being built on
 * the Delete that each concrete handler has to provide.
 */
#include "Runtime/Files/FileSystemHandler.h"

bool FileSystemHandler::GetParentDirectory(const char*, core::string&)
{
    return false;
}

const char* FileSystemHandler::GetFileName(const char*)
{
    return nullptr;
}

bool FileSystemHandler::ReservedEntryQuery(FileEntry& entry)
{
    entry.status = kFileStatusNotSupported;
    return false;
}

bool FileSystemHandler::IsSymbolicLink(FileEntry& entry)
{
    entry.status = kFileStatusNotSupported;
    return false;
}

DateTime FileSystemHandler::GetModificationTime(FileEntry& entry)
{
    entry.status = kFileStatusNotSupported;
    return DateTime();
}

bool FileSystemHandler::IsLocked(FileEntry& entry)
{
    entry.status = kFileStatusNotSupported;
    return false;
}

// Neither flags nor the entry's status is written here, so the result is the only sign that
// nothing was read.
bool FileSystemHandler::GetFileFlags(FileEntry&, uint32_t&)
{
    return false;
}

bool FileSystemHandler::SetFileFlags(FileEntry&, uint32_t, uint32_t)
{
    return false;
}

bool FileSystemHandler::CreateAsFile(FileEntry&)
{
    return false;
}

bool FileSystemHandler::DeleteRecursive(FileEntry& entry)
{
    // The result is dropped; a failure shows only in what the handler's Delete leaves in the
    // entry.
    Delete(entry, true);
    return true;
}

bool FileSystemHandler::ResolveSymbolicLink(FileEntry& entry, FileEntry&)
{
    entry.status = kFileStatusNotSupported;
    return false;
}

bool FileSystemHandler::Lock(FileEntry& entry, int32_t)
{
    entry.status = kFileStatusNotSupported;
    return false;
}

// The status goes to the source alone; the destination stays untouched.
bool FileSystemHandler::Copy(FileEntry& source, FileEntry&)
{
    source.status = kFileStatusNotSupported;
    return false;
}

bool FileSystemHandler::Move(FileEntry& source, FileEntry&)
{
    source.status = kFileStatusNotSupported;
    return false;
}

ReservedEntryPair FileSystemHandler::ReservedEntryPairQuery(FileEntry&)
{
    return ReservedEntryPair();
}

bool FileSystemHandler::CheckAccess(FileEntry& entry, uint32_t)
{
    entry.status = kFileStatusNotSupported;
    return false;
}

bool FileSystemHandler::ReservedEntryOperation(FileEntry& entry)
{
    entry.status = kFileStatusNotSupported;
    return false;
}
