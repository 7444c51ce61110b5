/*
 * Logs one MD5 line per save file by listing the save folder, reading each file and hashing its
 * bytes. The folder text already ends in a slash, so each name is appended directly.
 */
#include "Game/Persistence/Cloud/SaveFileChecksums.h"

#include "Game/Persistence/Cloud/CloudSync.h"
#include "Game/Persistence/Cloud/SaveFileStore.h"
#include "Game/Persistence/LocalFileStore.h"
#include "Kits/Splines/Tools/Md5Digest.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/Object.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace Game::Persistence
{

void SaveFileChecksums::Log()
{
    Ref<CloudSync> sync = MirelEngine::Object::FindObjectOfType<CloudSync>();
    // The sync only gates the run; nothing below uses it.
    if (sync.IsNull() || sync->FileStore.IsNull())
        return;
    const std::string folder = SaveFileStore::GetRootPath()->ToUTF8() + kSubFolder;
    Ref<TextArray> names = SaveFileStore::ListFiles(String::New(folder.c_str()));
    for (const Ref<String>& name : *names)
    {
        Ref<ByteArray> bytes = LocalFileStore::Read(String::New((folder + name->ToUTF8()).c_str()));
        Ref<ByteArray> digest = Kits::Splines::Md5Digest::Hash(bytes);
        std::string line = name->ToUTF8() + kSeparator;
        for (const uint8_t byte : *digest)
        {
            // Room for two digits and the terminator. The padding keeps every byte two digits
            // wide, so 10 gives "0a".
            char hex[3];
            std::snprintf(hex, sizeof(hex), "%02x", byte);
            line += hex;
        }
        MirelEngine::Debug::DebugLogMessage(String::New(line.c_str()));
    }
}

} // namespace Game::Persistence
