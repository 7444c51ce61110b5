/*
 * Builds folder names from the paths the host layer reports. GetPersistentDataPath alone touches
 * the disk and keeps state between calls: what it last reported as failed.
 */
#include "Runtime/Utilities/StandardFolders.h"

#include "Platform/Host/Device/DeviceInfo.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Utilities/FileUtility.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
// Turns a null path from the host into empty text; GetApplicationDataPath then gives just 'Data'.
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
    // Asked for on every save: a folder that cannot be had is reported once, until it can be.
    static bool s_Reported = false;
    static core::string s_ReportedFolder;
    const core::string documents = TextOrEmpty(Mirel::Host::GetDocumentsPath());
    // Tried again on each call, so saving resumes once the folder can be made.
    if (!documents.empty() && (IsDirectoryCreated(documents) || CreateFolderRecursive(documents)))
    {
        s_Reported = false;
        return documents;
    }
    // A different folder that fails is a new problem and gets its own message.
    if (!s_Reported || s_ReportedFolder != documents)
    {
        s_Reported = true;
        s_ReportedFolder = documents;
        if (documents.empty())
            MIREL_LOG_ERROR("The save folder could not be made: no home folder is known. Nothing is saved.");
        else
            MIREL_LOG_ERROR("The save folder '%s' could not be made. Nothing is saved.", documents.c_str());
    }
    return core::string();
}

const char* GetSharedCacheFolderName()
{
    return "Shared";
}
