#include "Game/Persistence/Cloud/CloudFileRoutines.h"

#include "Game/Persistence/LocalFileStore.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Platform/iOSDevice.h"

#include <string>

namespace Game::Persistence
{

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}
} // namespace

bool CloudStorageHelper::IsIgnored(Ref<System::String> name, bool log)
{
    const std::string text = name.IsNull() ? std::string() : name->ToUTF8();
    for (const char* prefix : kIgnorePrefixes)
    {
        if (text.rfind(prefix, 0) != 0)
            continue;
        if (log)
            MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(Text("Cloud sync ignores " + text).Get()));
        return true;
    }
    return false;
}

bool CloudFileRoutines::IsPlainCloudName(Ref<System::String> name)
{
    const std::string text = name.IsNull() ? std::string() : name->ToUTF8();
    if (text.empty() || text[0] == '/' || text[0] == '\\' || (text.size() > 1 && text[1] == ':'))
        return false;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find_first_of("/\\", start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (const char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

void CloudFileRoutines::SaveDownloaded(Ref<CloudContext> context, Ref<ICloudOperation> operation,
                                       Ref<System::String> root, Ref<System::String> name)
{
    if (!IsPlainCloudName(name))
    {
        MirelEngine::Debug::DebugLogErrorMessage(Ref<System::Object>(
            Text("Cloud download refused, its name leaves the save folder: \"" +
                 (name.IsNull() ? std::string() : name->ToUTF8()) + "\"").Get()));
        return;
    }
    std::string localRoot = context->store->GetLocalPath(root)->ToUTF8();
    // The worker's root ends with a slash already.
    while (!localRoot.empty() && localRoot.back() == '/')
        localRoot.pop_back();
    const std::string relative = name->ToUTF8();
    const std::string path = localRoot + "/" + relative;
    // A file directly in the save root needs no folder, and the local store refuses the root itself
    // (it acts only strictly inside it).
    if (relative.find_first_of("/\\") != std::string::npos)
    {
        Ref<System::String> directory = LocalFileStore::GetDirectory(Text(path));
        if (!LocalFileStore::DirectoryExists(directory))
            LocalFileStore::CreateDirectory(directory);
    }
    LocalFileStore::Write(Text(path), operation->Bytes);
    MirelEngine::iOS::Device::SetNoBackupFlag(Text(path));
}

} // namespace Game::Persistence
