#include "Runtime/Utilities/StandardFolders.h"

#include "Platform/Host/DeviceInfo.h"
#include "Runtime/Utilities/FileUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
core::string TextOrEmpty(const char* text)
{
    return text != nullptr ? core::string(text) : core::string();
}
}

core::string GetApplicationDataPath()
{
    return AppendPathName(TextOrEmpty(Mirel::Host::GetBundlePath()), "Data");
}

core::string GetPersistentDataPath()
{
    const core::string documents = TextOrEmpty(Mirel::Host::GetDocumentsPath());
    if (documents.empty())
        return documents;
    if (IsDirectoryCreated(documents) || CreateFolderRecursive(documents))
        return documents;
    return core::string();
}

const char* GetSharedCacheFolderName()
{
    return "Shared";
}
