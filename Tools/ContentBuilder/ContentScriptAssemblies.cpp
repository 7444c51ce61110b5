#include "Tools/ContentBuilder/ContentScriptAssemblies.h"

#include "Game/GameAssembly.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/BaseClasses/ObjectLifetime.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/Subsystems/IMGUIModule.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingApi.h"
#include "ScriptAPI/ScriptAPIAssembly.h"
#include "Tools/ContentBuilder/BuiltContent.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

namespace
{
constexpr const char* kEngineAssemblyName = "MirelEngine.dll";
// How the scripting layer's class and method lookups begin their report of a miss.
constexpr const char* kLookupReportStart = "Unable to find ";

MonoManager* s_Manager = nullptr;
bool s_Started = false;
// Whether the GUI module is this runtime's own (not one its caller started).
bool s_OwnGUIModule = false;

bool WriteMarker(const std::filesystem::path& folder, const char* name)
{
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out << MakeAssemblyMarkerText(name);
    return static_cast<bool>(out.flush());
}

LogPrintHook s_PreviousPrintHook = nullptr;

// The script manager's start looks up the engine classes and methods the scripts may lack and
// reports each miss; the player reports the same misses at its own start, so the build keeps them
// off its output. Every other text goes on as before.
int DropScriptLookupReports(int level, const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    char start[32];
    std::vsnprintf(start, sizeof(start), format, copy);
    va_end(copy);
    if (std::strncmp(start, kLookupReportStart, std::strlen(kLookupReportStart)) == 0)
        return 0;
    return s_PreviousPrintHook != nullptr ? s_PreviousPrintHook(level, format, args) : 1;
}
} // namespace

bool StartContentScriptRuntime(std::string& error)
{
    if (s_Started)
        return true;
    // The runtime opens assemblies by their markers in a managed folder: a private one, gone again
    // once the script manager has opened them.
    std::error_code ignored;
    std::string pattern = (std::filesystem::temp_directory_path(ignored) / "mirel-content-XXXXXX").string();
    std::vector<char> writable(pattern.begin(), pattern.end());
    writable.push_back('\0');
    const char* made = mkdtemp(writable.data());
    if (made == nullptr)
    {
        error = "no folder for the script assemblies' markers could be made";
        return false;
    }
    const std::filesystem::path folder = made;
    const char* const assemblies[] = {kCoreLibraryFileName, kEngineAssemblyName, Game::kGameAssemblyName};
    bool written = true;
    for (const char* name : assemblies)
        written = written && WriteMarker(folder, name);

    bool started = false;
    if (written)
    {
        MirelEngine::RegisterScriptAPIAssembly();
        Game::RegisterGameAssembly();
        const char* argv[] = {""};
        started = InitializeScriptingRuntime(folder.c_str(), folder.c_str(), 1, argv);
    }
    if (started)
    {
        s_Manager =
            static_cast<MonoManager*>(ProduceObject(MonoManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        s_Manager->SetAssemblyNames({core::string(kEngineAssemblyName), core::string(Game::kGameAssemblyName)});
        s_PreviousPrintHook = SetLogPrintHook(&DropScriptLookupReports);
        s_Manager->InitializeAfterLoad(0);
        SetLogPrintHook(s_PreviousPrintHook);
        SetGlobalManager(kManagerMonoManager, s_Manager);
        // Script fields of the GUI's style class are stored as styles only while the GUI module
        // names that class.
        s_OwnGUIModule = GetIMGUIModule() == nullptr;
        if (s_OwnGUIModule)
            CreateIMGUIModule();
    }
    std::filesystem::remove_all(folder, ignored);
    if (!started)
    {
        error = written ? "the script runtime did not start over the script assemblies"
                        : "the script assemblies' markers could not be written";
        return false;
    }
    s_Started = true;
    return true;
}

void StopContentScriptRuntime()
{
    if (!s_Started)
        return;
    if (s_OwnGUIModule)
        DestroyIMGUIModule();
    s_OwnGUIModule = false;
    SetGlobalManager(kManagerMonoManager, nullptr);
    DestroySingleObject(s_Manager);
    s_Manager = nullptr;
    // The scripts the build made hold native memory that their finalisers give back (a layout
    // group's padding, for one): collected and finalised before the runtime goes, so the build
    // leaves nothing behind.
    Mirel::ScriptRuntime::RuntimeApiCollect();
    Mirel::ScriptRuntime::RuntimeApiRunPendingFinalizers();
    // What a holder that stayed reachable still owns (a style of a skin the build wrote) goes too.
    ReleaseUncollectedPointerHolderNatives();
    ScriptingRuntimeShutdown();
    s_Started = false;
}
