/*
 * Answers path and entry operations by asking a list of other handlers, walked from the back so
 * that the last one added has the first say. Operations where false means "not mine" go through
 * FirstSuccess and stop at the first true. Questions where false is a real answer go through
 * FindOwner, which first settles who has the entry. Operations returning other values treat an
 * empty, null or unchanged value as no answer and move on, while Enumerate asks everybody.
 */
#include "Runtime/Files/HandlerChain.h"

#include <cstring>

void HandlerChain::Add(FileSystemHandler* handler)
{
    // A chain inside itself would forward each call back to itself without end.
    MIREL_ASSERT(handler != nullptr && handler != this);
    m_Handlers.push_back(handler);
}

// Handlers after the first true are not asked. Those that refused before it have already seen the
// entry, so a status they wrote stays until a later handler overwrites it.
template <class Ask>
bool HandlerChain::FirstSuccess(Ask ask)
{
    // The test comes before the decrement takes effect: three handlers are visited as 2, 1, 0, and
    // an empty list ends at once with false.
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (ask(*m_Handlers[i]))
            return true;
    }
    return false;
}

FileSystemHandler* HandlerChain::FindOwner(FileEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->Exists(entry))
            return m_Handlers[i];
    }
    return nullptr;
}

bool HandlerChain::Open(FileEntry& entry, FileMode mode, uint32_t options)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.Open(entry, mode, options); });
}

bool HandlerChain::ReadAt(FileEntry&, uint64_t, uint64_t, void*, uint64_t*)
{
    return false;
}

bool HandlerChain::Read(FileEntry&, uint64_t, void*, uint64_t*)
{
    return false;
}

bool HandlerChain::WriteAt(FileEntry&, uint64_t, uint64_t, const void*, uint64_t*)
{
    return false;
}

bool HandlerChain::Write(FileEntry&, uint64_t, const void*, uint64_t*)
{
    return false;
}

// There is no stream here to close, so the answer is true and closing an entry that was never
// opened is no failure.
bool HandlerChain::Close(FileEntry&)
{
    return true;
}

bool HandlerChain::Seek(FileEntry&, int64_t, FileOrigin)
{
    return false;
}

uint64_t HandlerChain::Position(FileEntry&)
{
    return 0;
}

bool HandlerChain::SetLength(FileEntry&, uint64_t)
{
    return false;
}

// Zero stands both for an empty file and for an entry that no handler has.
uint64_t HandlerChain::Size(FileEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr ? owner->Size(entry) : 0;
}

bool HandlerChain::IsHandled(const char* path)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.IsHandled(path); });
}

core::string HandlerChain::ToAbsolutePath(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        core::string answer = m_Handlers[i]->ToAbsolutePath(path);
        // A path that comes back unchanged counts as no answer. If every handler returns "/a/b"
        // for "/a/b", the loop runs out and the caller gets a copy of its own path.
        if (!(answer == path))
            return answer;
    }
    return core::string(path);
}

bool HandlerChain::IsAbsolutePath(const char* path)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.IsAbsolutePath(path); });
}

void HandlerChain::BindEntry(FileEntry& entry)
{
    // An entry bound here searches the list again on each operation, until a successful Open binds
    // it to one handler.
    entry.handler = this;
    entry.accessor = this;
}

void HandlerChain::ReleaseEntry(FileEntry&)
{
}

const char* HandlerChain::GetName() const
{
    return "Chain";
}

bool HandlerChain::GetParentDirectory(const char* path, core::string& parent)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.GetParentDirectory(path, parent); });
}

const char* HandlerChain::GetFileName(const char* path)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (const char* name = m_Handlers[i]->GetFileName(path))
            return name;
    }
    return nullptr;
}

bool HandlerChain::IsDirectory(FileEntry& entry)
{
    // Only the owner is asked. With FirstSuccess, a plain file in a newer handler would answer
    // false and a folder of the same path in an older one could then answer true.
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr && owner->IsDirectory(entry);
}

bool HandlerChain::ReservedEntryQuery(FileEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr && owner->ReservedEntryQuery(entry);
}

bool HandlerChain::IsSymbolicLink(FileEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr && owner->IsSymbolicLink(entry);
}

DateTime HandlerChain::GetModificationTime(FileEntry& entry)
{
    FileSystemHandler* owner = FindOwner(entry);
    return owner != nullptr ? owner->GetModificationTime(entry) : DateTime();
}

bool HandlerChain::IsLocked(FileEntry& entry)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.IsLocked(entry); });
}

bool HandlerChain::GetFileFlags(FileEntry& entry, uint32_t& flags)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.GetFileFlags(entry, flags); });
}

bool HandlerChain::SetFileFlags(FileEntry& entry, uint32_t mask, uint32_t values)
{
    // A handler that accepts flags without looking at the entry, as the local disk does, ends the
    // search; handlers added before it are not reached.
    return FirstSuccess([&](FileSystemHandler& h) { return h.SetFileFlags(entry, mask, values); });
}

bool HandlerChain::CreateAsFile(FileEntry& entry)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.CreateAsFile(entry); });
}

bool HandlerChain::CreateDirectory(FileEntry& entry)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.CreateDirectory(entry); });
}

bool HandlerChain::Delete(FileEntry& entry, bool recursive)
{
    // One handler's item goes per call. The same path in an older handler stays and becomes
    // visible afterwards.
    return FirstSuccess([&](FileSystemHandler& h) { return h.Delete(entry, recursive); });
}

bool HandlerChain::DeleteRecursive(FileEntry& entry)
{
    // Goes through Delete because the handlers' default DeleteRecursive answers true even on
    // failure, which would end the search at the first handler.
    return Delete(entry, true);
}

bool HandlerChain::ResolveSymbolicLink(FileEntry& entry, FileEntry& resolved)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.ResolveSymbolicLink(entry, resolved); });
}

bool HandlerChain::Lock(FileEntry& entry, int32_t mode)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.Lock(entry, mode); });
}

bool HandlerChain::Copy(FileEntry& source, FileEntry& destination)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.Copy(source, destination); });
}

bool HandlerChain::Move(FileEntry& source, FileEntry& destination)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.Move(source, destination); });
}

ReservedEntryPair HandlerChain::ReservedEntryPairQuery(FileEntry& entry)
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        const ReservedEntryPair answer = m_Handlers[i]->ReservedEntryPairQuery(entry);
        if (answer.first != 0 || answer.second != 0)
            return answer;
    }
    return ReservedEntryPair();
}

bool HandlerChain::CheckAccess(FileEntry& entry, uint32_t options)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.CheckAccess(entry, options); });
}

bool HandlerChain::Enumerate(FileEntry& entry, dynamic_array<EnumeratedEntry>& entries, bool recursive,
                             void* userData, uint32_t filter)
{
    // Every handler lists into the same array, so a folder present in several shows all of them.
    bool any = false;
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        // The walk goes on after a success, and duplicates are not removed. Items of the newest
        // handler come first; whatever a failing handler appended before it gave up stays in the
        // array.
        if (m_Handlers[i]->Enumerate(entry, entries, recursive, userData, filter))
            any = true;
    }
    return any;
}

bool HandlerChain::ReservedEntryOperation(FileEntry&)
{
    return false;
}

bool HandlerChain::Exists(FileEntry& entry)
{
    return FirstSuccess([&](FileSystemHandler& h) { return h.Exists(entry); });
}
