// Loads the input as a scene file the way the player loads its first scene: the persistent manager
// opens it by path, the loading thread reads its objects (references resolved through the
// pending-object table, damaged objects left out), the main thread integrates them and the
// after-load pass repairs and wakes them; then the scene is torn down. Nothing may crash, hang or
// touch freed memory, and the scene must be gone again.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/BaseClasses/Managers/ManagerTable.h"
#include "Runtime/Loading/LoadSceneOperation.h"
#include "Runtime/Loading/PreloadManager.h"
#include "Runtime/Persistence/PersistentManager.h"
#include "Runtime/SceneManager/RuntimeSceneManager.h"
#include "Runtime/SceneManager/SceneRecord.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string s_Folder;
uint64_t s_Inputs = 0;

bool WriteFile(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kQuietLog);
    fuzz::StartEngineClasses();
    FillManagerClassIds();
    CreatePersistentManager();
    char pattern[] = "/tmp/mirel-scene-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    fuzz::Require(made != nullptr);
    s_Folder = made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    fuzz::Require(scenes != nullptr);
    // A data name of its own per input: what one input's objects leave behind (ids of damaged
    // objects never read again) must not change what the next input does.
    const std::string dataName = "level" + std::to_string(s_Inputs++);
    const std::string path = s_Folder + "/level";
    fuzz::Require(WriteFile(path, data, size));
    PersistentManager& manager = GetPersistentManager();
    manager.SetPathRemap(core::string(dataName.c_str()), core::string(path.c_str()));

    SceneRecord* scene = scenes->LoadSceneBlocking(core::string(("Assets/" + dataName + ".scene").c_str()),
                                                   core::string(dataName.c_str()), core::string(), GUIDBytes{}, -1,
                                                   kSceneLoadAdditive);
    if (scene != nullptr)
    {
        scene->DestroyRootObjects();
        fuzz::Require(!scene->HasRoots());
        scene->DestroySceneManagers();
        scenes->RemoveScene(*scene);
    }
    GetPreloadManager().WaitForAllOperations();
    manager.CloseFile(core::string(dataName.c_str()), true);
    return 0;
}
