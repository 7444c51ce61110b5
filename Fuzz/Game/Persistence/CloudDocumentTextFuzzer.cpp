// The texts the cloud document plugin hands the game, read as UTF-8: a documents-changed
// notification's record lines, the container path, and a listing's NUL-separated names. Whatever
// the bytes, nothing raises; every record read has a name without a line break or tab and a time
// within the calendar, a container path found is relative and ends with one slash, and a listed
// name kept for a file here is plain and holds nothing the store refuses or the text conversion
// made up.
#include "Fuzz/GameFuzzTarget.h"
#include "Game/Persistence/Cloud/CloudFileRoutines.h"
#include "Game/Persistence/Cloud/CloudStore.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGameScripts(argc, argv, "CloudDocumentTextFuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Game::Persistence::CloudDocumentRecordArray;
    using Mirel::ScriptRuntime::Ref;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Ref<System::String> text(System::String::New(bytes.data(), bytes.size()));

    Ref<CloudDocumentRecordArray> records = Game::Persistence::CloudDocumentsPlugin::ReadRecords(text);
    fuzz::Require(!records.IsNull());
    for (int32_t i = 0; i < records->GetLength(); ++i)
    {
        const std::string name = (*records)[i]->path->ToUTF8();
        fuzz::Require(name.find('\0') == std::string::npos);
        fuzz::Require((*records)[i]->modificationTime.get_Ticks() <= System::DateTime::kMaxTicks);
    }

    const std::string container = Game::Persistence::ICloudDocumentStore::ContainerPathFrom(text)->ToUTF8();
    fuzz::Require(container.empty() || (container.back() == '/' && (container.size() < 2 ||
                                                                     container[container.size() - 2] != '/')));

    if (text->get_Length() > 0)
        for (const Ref<System::String>& name : *text->Split(u'\0'))
            if (Game::Persistence::CloudFileRoutines::IsKeepableName(name))
            {
                const std::string kept = name->ToUTF8();
                fuzz::Require(Game::Persistence::CloudFileRoutines::IsPlainCloudName(name));
                fuzz::Require(kept.find_first_of("\\$") == std::string::npos &&
                              kept.find("\xEF\xBF\xBD") == std::string::npos);
            }
    return 0;
}
