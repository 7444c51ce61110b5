#pragma once

#include "Runtime/Persistence/PersistentManager.h"

#include <map>
#include <vector>

// Names files by path, compared case-insensitively over ASCII letters; keeps the first spelling.
class PathNamePersistentManager : public PersistentManager
{
public:
    int32_t RegisterFileReference(const ExternalReference& identifier, bool create) override;
    int32_t RegisterFilePath(const core::string& path, bool create) override;
    core::string GetRegisteredPath(int32_t index) override;
    ExternalReference GetFileReference(int32_t index) override;

private:
    std::map<core::string, int32_t> m_PathToIndex;
    std::vector<core::string> m_IndexToPath;
};
