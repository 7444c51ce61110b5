/*
 * Puts a finished build on disk in three passes: the assembly markers, then the serialized, stream
 * and GI files as they are, then the archives. The archives are packed from the bytes held in
 * memory, not from the files just written. The first file that fails ends the run with its path in
 * the error text, and whatever was written before it stays on disk.
 */
#include "Tools/ContentBuilder/ContentWriter.h"

#include "Runtime/Files/Archive/ArchiveWriter.h"
#include "Runtime/Mono/MonoManager.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

bool WriteBuiltContent(const BuiltContent& built, const std::string& folder, std::string& error)
{
    if (!built.managedAssemblies.empty())
    {
        const std::string managed = folder + "/" + kManagedFolderName;
        std::error_code ignored;
        // The error code is ignored because a folder that could not be made shows up at once as a
        // failed open of the file below it.
        std::filesystem::create_directories(managed, ignored);
        for (const std::string& name : built.managedAssemblies)
        {
            const std::string path = managed + "/" + name;
            const std::string text = MakeAssemblyMarkerText(name.c_str());
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(text.data(), std::streamsize(text.size()));
            out.close();
            // The stream is closed before it is tested, since buffered bytes may be written out
            // only then; this one test covers a failed open, write or close.
            if (!out)
            {
                error = path + ": could not be written";
                return false;
            }
        }
    }
    // Pointers into the build, so the three lists share one loop without their bytes being copied.
    std::vector<const BuiltSerializedFile*> plainFiles;
    for (const BuiltSerializedFile& file : built.serializedFiles)
        plainFiles.push_back(&file);
    for (const BuiltSerializedFile& file : built.streamFiles)
        plainFiles.push_back(&file);
    for (const BuiltSerializedFile& file : built.giFiles)
        plainFiles.push_back(&file);
    for (const BuiltSerializedFile* plain : plainFiles)
    {
        const BuiltSerializedFile& file = *plain;
        const std::string path = folder + "/" + file.dataName;
        // The GI files lie in sub-folders of their own.
        if (file.dataName.find('/') != std::string::npos)
        {
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.bytes.data()), std::streamsize(file.bytes.size()));
        out.close();
        if (!out)
        {
            error = path + ": could not be written";
            return false;
        }
    }
    for (const BuiltArchive& archive : built.archives)
    {
        std::vector<ArchiveWriterFile> files;
        for (size_t i = 0; i < archive.files.size(); ++i)
        {
            const std::string& name = archive.files[i];
            // The bytes are found by data name, but the member may be stored under another: with
            // files {a, b} and storedNames {x}, a goes in as x and b as b.
            const std::string& stored = i < archive.storedNames.size() ? archive.storedNames[i] : name;
            for (const BuiltSerializedFile& file : built.serializedFiles)
            {
                if (file.dataName == name)
                    files.push_back({core::string(stored.c_str()), file.bytes, 4});
            }
        }
        ArchiveWriterSettings settings;
        settings.compressionType = archive.compressionType;
        const std::string path = folder + "/" + archive.dataName;
        if (!WriteArchive(core::string(path.c_str()), files, settings))
        {
            error = path + ": the archive could not be written";
            return false;
        }
    }
    return true;
}
