#include "Game/Persistence/Cloud/SaveFileStore.h"

#include "ScriptAPI/Core/Application.h"

#include <algorithm>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace Game::Persistence
{

Ref<String> SaveFileStore::GetRootPath()
{
    if (rootPath.IsNull() || rootPath->get_Length() == 0)
        SetRootPath(MirelEngine::Application::get_persistentDataPath());
    return rootPath;
}

void SaveFileStore::SetRootPath(Ref<String> path)
{
    std::string text = path.IsNull() ? std::string() : path->ToUTF8();
    std::replace(text.begin(), text.end(), '\\', '/');
    rootPath = String::New(text.c_str());
}

Ref<TextArray> SaveFileStore::ListFiles(Ref<String> folder)
{
    std::vector<std::string> names;
    const std::string path = folder.IsNull() ? std::string() : folder->ToUTF8();
    if (DIR* directory = path.empty() ? nullptr : opendir(path.c_str()))
    {
        while (const dirent* entry = readdir(directory))
        {
            const std::string name = entry->d_name;
            if (name.empty() || name[0] == '.')
                continue;
            struct stat status{};
            const std::string full = path.back() == '/' ? path + name : path + "/" + name;
            if (lstat(full.c_str(), &status) == 0 && S_ISREG(status.st_mode))
                names.push_back(name);
        }
        closedir(directory);
    }
    std::sort(names.begin(), names.end());
    Ref<TextArray> list = TextArray::New(static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        (*list)[static_cast<int32_t>(i)] = String::New(names[i].c_str());
    return list;
}

} // namespace Game::Persistence
