/*
 * Gives each path an index by its lower-cased form and keeps the spelling in a vector at that
 * index. Registration also appends the base class's stream slot, so paths, slots and reference
 * maps share one numbering.
 */
#include "Runtime/Persistence/PathNamePersistentManager.h"

#include <utility>

int32_t PathNamePersistentManager::RegisterFilePath(const core::string& path, bool create)
{
    core::string key = ToLowerPath(path);
    const auto found = m_PathToIndex.find(key);
    if (found != m_PathToIndex.end())
        return found->second;
    if (!create)
        return -1;
    // Taken before the push, so the first path gets 0.
    const int32_t index = int32_t(m_IndexToPath.size());
    m_PathToIndex.emplace(std::move(key), index);
    m_IndexToPath.push_back(path);
    AddStreamSlot();
    return index;
}

int32_t PathNamePersistentManager::RegisterFileReference(const ExternalReference& identifier, bool create)
{
    return RegisterFilePath(identifier.filePath, create);
}

core::string PathNamePersistentManager::GetRegisteredPath(int32_t index)
{
    if (index < 0 || size_t(index) >= m_IndexToPath.size())
        return core::string();
    return m_IndexToPath[size_t(index)];
}

ExternalReference PathNamePersistentManager::GetFileReference(int32_t index)
{
    ExternalReference reference;
    reference.filePath = GetRegisteredPath(index);
    return reference;
}
