#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"

// The developers' one-shot check of the save files: a log line per file in the save folder with
// the MD5 digest of its bytes, to compare a device's saves with a copy. Main thread.
namespace Game::Persistence
{

class SaveFileChecksums : public System::Object
{
    MIREL_CLASS(SaveFileChecksums, System::Object, "Game.Persistence", "SaveFileChecksums")

    // Joined to the save root: the folder the save files are in.
    static constexpr const char* kSubFolder = "/";
    static constexpr const char* kSeparator = " md5 ";

    // For each save file directly in the save folder: its name, the separator and the digest as 32
    // lower-case hexadecimal digits. Nothing until a loaded cloud sync has its save-file store.
    static void Log();

    MIREL_METHOD(Log)
};

} // namespace Game::Persistence
