#include "Runtime/Files/FileSystem.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"

namespace
{
FileSystem* s_FileSystem = nullptr;

// Handlers are destroyed through their virtual destructor and freed with the label they were made
// with; single inheritance keeps the base pointer at the start of the block.
void DestroyHandler(FileSystemHandler*& handler)
{
    MIREL_DELETE(handler, kMemFile);
    handler = nullptr;
}
}

FileSystem::FileSystem()
{
    m_Local = MIREL_NEW(LocalFileSystemiPhone, kMemFile);
    m_Default = m_Local;
    m_Memory = MIREL_NEW(MemoryFileSystem, kMemFile, "mem:/");
}

FileSystem::~FileSystem()
{
    FileSystemHandler* memory = m_Memory;
    FileSystemHandler* local = m_Local;
    DestroyHandler(memory);
    DestroyHandler(m_PlayerData);
    DestroyHandler(local);
    m_Memory = nullptr;
    m_Local = nullptr;
    m_Default = nullptr;
}

FileSystemHandler* FileSystem::FindHandler(const FileEntry& entry) const
{
    for (size_t i = m_Handlers.size(); i-- > 0;)
    {
        if (m_Handlers[i]->IsHandled(entry.path))
            return m_Handlers[i];
    }
    return m_Default;
}

void FileSystem::RegisterHandler(FileSystemHandler* handler)
{
    if (handler != nullptr)
        m_Handlers.push_back(handler);
}

void FileSystem::UnregisterHandler(FileSystemHandler* handler)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Handlers.size(); ++i)
    {
        if (m_Handlers[i] != handler)
            m_Handlers[kept++] = m_Handlers[i];
    }
    m_Handlers.resize(kept);
}

MemoryFileSystem* FileSystem::AcquireMemoryFileSystem()
{
    Mutex::AutoLock lock(m_Lock);
    if (m_MemoryUseCount++ == 0 && m_Memory != nullptr)
        RegisterHandler(m_Memory);
    return m_Memory;
}

void CreateFileSystem()
{
    MIREL_ASSERT(s_FileSystem == nullptr);
    s_FileSystem = MIREL_NEW(FileSystem, kMemFile);
}

void DestroyFileSystem()
{
    MIREL_DELETE(s_FileSystem, kMemFile);
    s_FileSystem = nullptr;
}

FileSystem& GetFileSystem()
{
    MIREL_ASSERT(s_FileSystem != nullptr);
    return *s_FileSystem;
}
