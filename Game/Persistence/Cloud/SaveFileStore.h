#pragma once

#include "Game/Persistence/LocalFileStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "ScriptAPI/Core/Component.h"

// The save-file store: the save root that every save path lies under (one for the process, the
// persistent data path unless set), and the names of the save files in a folder. The cloud mirror
// of its writes comes with the cloud sync. Main thread.
namespace Game::Persistence
{

class SaveFileStore : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(SaveFileStore, MirelEngine::MonoBehaviour, "Game.Persistence", "SaveFileStore")

    // With slashes only; empty until first needed.
    MIREL_STATIC_FIELD(Ref<String>, rootPath);

    // The root, set first to the persistent data path when it is empty.
    static Ref<String> GetRootPath();
    // Every backslash becomes a slash; null stores the empty root.
    static void SetRootPath(Ref<String> path);
    // The names of the regular files directly in the folder, in name order, without the hidden
    // ones (a write's own files and kept copies begin with "."); empty when there is no folder.
    Ref<TextArray> ListFiles(Ref<String> folder);

    MIREL_METHOD(GetRootPath)
    MIREL_METHOD(SetRootPath)
    MIREL_METHOD(ListFiles)
};

} // namespace Game::Persistence
