/*
 * Keeps save files on the local disk and copies their changes to a cloud store. A path goes
 * through the store's GetLocalPath before it touches the disk, and the local path goes through
 * GetRelativePath to become the cloud name. Write and Delete change the local file, raise Changed
 * and, while the cloud is available, hand Mirror a delegate that starts the matching cloud call.
 * The save root is static, so changing it changes the relative names that later calls produce for
 * every instance.
 */
#include "Game/Persistence/Cloud/SaveFileStore.h"

#include "Game/Framework/Routines/Routines.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Platform/iOSDevice.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
Ref<String> Text(const std::string& text)
{
    return Ref<String>(String::New(text.c_str(), text.size()));
}

void LogLine(const std::string& text)
{
    MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(Text(text).Get()));
}

std::string Date(System::DateTime time)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d", time.get_Year(), time.get_Month(), time.get_Day());
    return text;
}

// The parts between slashes, without empty and "." parts; ".." takes one back.
std::vector<std::string> Segments(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // "a/../b" yields the parts "a", ".." and "b" and leaves only "b". When no slash is left, the
    // end is cut to the size, and the next start passes it and ends the loop.
    while (start <= path.size())
    {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..")
        {
            // A ".." with nothing before it is dropped, so the result never climbs above the top.
            if (!parts.empty())
                parts.pop_back();
        }
        else if (!part.empty() && part != ".")
            parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

bool IsRooted(const std::string& path)
{
    // Accepts "/x" or "C:/x". Only forward slashes count, so callers replace backslashes first.
    return (!path.empty() && path[0] == '/') || (path.size() > 2 && path[1] == ':' && path[2] == '/');
}
} // namespace

Ref<String> SaveFileStore::GetRootPath()
{
    // An empty root counts as unset: after SetRootPath(null) the next call here returns to the
    // persistent data path.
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

Ref<String> SaveFileStore::GetFullPath(Ref<String> name)
{
    // A null name gives the root with a slash after it.
    return Text(GetRootPath()->ToUTF8() + "/" + (name.IsNull() ? std::string() : name->ToUTF8()));
}

Ref<String> SaveFileStore::GetRelativePath(Ref<String> path)
{
    const std::string root = GetRootPath()->ToUTF8() + "/";
    std::string full = path.IsNull() ? std::string() : path->ToUTF8();
    std::replace(full.begin(), full.end(), '\\', '/');
    const bool rootDrive = root.size() > 1 && root[1] == ':';
    const bool fullDrive = full.size() > 1 && full[1] == ':';
    // Both paths need a drive or neither may have one, and the drive letters must match regardless
    // of case, because no relative path leads from one drive to another.
    if (!IsRooted(full) || !IsRooted(root) || rootDrive != fullDrive ||
        (rootDrive && std::tolower(root[0]) != std::tolower(full[0])))
        SR::Raise<System::ArgumentException>("The path is not rooted as the save root is.");
    // The drive is cut off so that "c:" and "C:" do not count as different first parts.
    const std::vector<std::string> from = Segments(rootDrive ? root.substr(2) : root);
    const std::vector<std::string> to = Segments(fullDrive ? full.substr(2) : full);
    size_t shared = 0;
    // With the root "/data/saves" and the path "/data/old/a.dat" one part is shared, so the result
    // is one "../" and then "old/a.dat". Parts compare with case, and the root itself gives an
    // empty text.
    while (shared < from.size() && shared < to.size() && from[shared] == to[shared])
        ++shared;
    std::string relative;
    for (size_t i = shared; i < from.size(); ++i)
        relative += "../";
    for (size_t i = shared; i < to.size(); ++i)
        relative += to[i] + (i + 1 < to.size() ? "/" : "");
    return Text(relative);
}

Ref<String> SaveFileStore::FormatLocalTime(System::DateTime time)
{
    // Converts first, so callers can pass UTC, as Write and Delete do.
    const System::DateTime local = time.ToLocalTime();
    char text[32];
    std::snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d", local.get_Year(), local.get_Month(),
                  local.get_Day(), local.get_Hour(), local.get_Minute(), local.get_Second());
    return Text(text);
}

bool SaveFileStore::Exists(Ref<String> path)
{
    return LocalFileStore::Exists(context->store->GetLocalPath(path));
}

Ref<ByteArray> SaveFileStore::Read(Ref<String> path)
{
    return LocalFileStore::Read(context->store->GetLocalPath(path));
}

Ref<ByteArray> SaveFileStore::ReadAtMost(Ref<String> path, int32_t maxLength)
{
    return LocalFileStore::ReadAtMost(context->store->GetLocalPath(path), maxLength);
}

void SaveFileStore::Write(Ref<String> path, Ref<ByteArray> bytes)
{
    Ref<ICloudStore> store = context->store;
    if (store->get_KeepsTimeStamps())
    {
        // The stamp is keyed by the path as the caller gave it, while the cloud name below comes
        // from the local path; the two differ when the store maps paths.
        Ref<String> relative = GetRelativePath(path);
        const System::DateTime now = System::DateTime::get_UtcNow();
        LogLine("Save stamped " + Date(now) + " : " + relative->ToUTF8());
        CloudTimeStamps::Set(relative, now);
    }
    Ref<String> local = store->GetLocalPath(path);
    if (store->get_IsAvailable())
    {
        Ref<String> cloudName = GetRelativePath(local);
        LogLine("Cloud write " + FormatLocalTime(System::DateTime::get_UtcNow())->ToUTF8() + " : " +
                cloudName->ToUTF8());
        // The lambda holds its own references, so a retry after Write has returned still has its
        // data. It shares the caller's array, so bytes changed later would reach a later attempt.
        Mirror(SR::Delegate<Ref<ICloudOperation>()>::FromLambda(
            [store, cloudName, bytes] { return store->Write(cloudName, bytes); }));
    }
    // Does not wait for the cloud call, whose outcome has no effect on the local file.
    LocalFileStore::Write(local, bytes);
    MirelEngine::iOS::Device::SetNoBackupFlag(local);
    // Raised after the write, so a handler that reads the file finds the new bytes.
    RaiseChanged();
}

void SaveFileStore::Delete(Ref<String> path)
{
    Ref<ICloudStore> store = context->store;
    Ref<String> local = store->GetLocalPath(path);
    // This also leaves a cloud copy alone when the local file is already gone.
    if (!LocalFileStore::Exists(local))
        return;
    LocalFileStore::Delete(local);
    // Handlers run before the availability test and the cloud delete, with the local file already
    // removed.
    RaiseChanged();
    if (store->get_IsAvailable())
    {
        Ref<String> cloudName = GetRelativePath(local);
        LogLine("Cloud delete \"" + cloudName->ToUTF8() + "\" : " +
                FormatLocalTime(System::DateTime::get_UtcNow())->ToUTF8());
        Mirror(SR::Delegate<Ref<ICloudOperation>()>::FromLambda(
            [store, cloudName] { return store->Delete(cloudName); }));
    }
}

void SaveFileStore::CreateFolder(Ref<String> path)
{
    Ref<String> local = context->store->GetLocalPath(path);
    if (!LocalFileStore::DirectoryExists(local))
        LocalFileStore::CreateDirectory(local);
    // Flagged, and Changed raised, even when the folder was already there.
    MirelEngine::iOS::Device::SetNoBackupFlag(local);
    RaiseChanged();
}

void SaveFileStore::RaiseChanged()
{
    Changed.Raise();
}

void SaveFileStore::Mirror(Ref<SR::Delegate<Ref<ICloudOperation>()>> start)
{
    using Retry = Tarnwell::RetryRoutine<ICloudOperation>;
    // The same empty callback is passed twice, so no result of the background call comes back to
    // this class.
    Ref<Retry::Callback> nothing = Retry::Callback::FromLambda([](Ref<ICloudOperation>) {});
    Ref<Retry> routine = Tarnwell::Routines::Retry<ICloudOperation>(start, nothing, nothing, context->attempts);
    // This class is a plain object, so the coroutine runs on the context's behaviour.
    context->monoBehaviour->StartCoroutine(Ref<System::Collections::IEnumerator>(routine.Get()));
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
            // The dot test also drops the "." and ".." entries that readdir returns.
            if (name.empty() || name[0] == '.')
                continue;
            struct stat status{};
            const std::string full = path.back() == '/' ? path + name : path + "/" + name;
            // lstat does not follow links, so a symbolic link is left out even when it points to a
            // regular file. A file that vanished since readdir is skipped too.
            if (lstat(full.c_str(), &status) == 0 && S_ISREG(status.st_mode))
                names.push_back(name);
        }
        closedir(directory);
    }
    // readdir promises no order. The sort compares bytes, so "B" comes before "a".
    std::sort(names.begin(), names.end());
    Ref<TextArray> list = TextArray::New(static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        (*list)[static_cast<int32_t>(i)] = String::New(names[i].c_str());
    return list;
}

} // namespace Game::Persistence
