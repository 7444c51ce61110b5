// Treats the input as a path given to the asset-catalog handler, as it comes and behind the
// "res:" prefix. Whatever the path, the handler may only resolve or open regular files whose real
// path lies below the catalog folder, never the file next to it nor what a link leads out to, and
// every read stays within the asset's length. The path also goes through the entry and the memory
// key rules, which must stay within their buffers.
#include "Fuzz/FuzzTarget.h"
#include "Runtime/Files/AssetCatalogFileSystemHandler.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace
{
std::string s_Folder;
std::string s_CatalogRoot;
AssetCatalogFileSystemHandler* s_Handler = nullptr;
MemoryFileSystem* s_Memory = nullptr;

void WriteFile(const std::string& path, const char* text)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    fuzz::Require(f != nullptr);
    std::fputs(text, f);
    std::fclose(f);
}

void RemoveFolder()
{
    delete s_Handler;
    s_Handler = nullptr;
    std::error_code ignored;
    std::filesystem::remove_all(s_Folder, ignored);
}

void CheckPath(const char* path)
{
    core::string realPath;
    if (s_Handler->ResolveAssetFile(path, realPath))
    {
        fuzz::Require(realPath.size() > s_CatalogRoot.size() + 1);
        fuzz::Require(std::strncmp(realPath.c_str(), s_CatalogRoot.c_str(), s_CatalogRoot.size()) == 0);
        fuzz::Require(realPath[s_CatalogRoot.size()] == '/');
    }

    FileEntry entry(path);
    const uint64_t closedSize = s_Handler->Size(entry);
    if (!s_Handler->Open(entry, kFileModeRead, 0))
    {
        fuzz::Require(entry.file == nullptr);
        return;
    }
    char bytes[64] = {};
    uint64_t count = 0;
    fuzz::Require(s_Handler->ReadAt(entry, 0, sizeof(bytes) - 1, bytes, &count));
    fuzz::Require(count == s_Handler->Size(entry) && count == closedSize);
    // Every asset of the fixture says where it lives; the file outside says "secret".
    fuzz::Require(std::strncmp(bytes, "asset", 5) == 0);
    fuzz::Require(s_Handler->Close(entry));
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartRuntime(argc, argv, fuzz::kLogPrinted);

    char pattern[] = "/tmp/mirel-catalog-fuzz-XXXXXX";
    fuzz::Require(mkdtemp(pattern) != nullptr);
    s_Folder = pattern;
    namespace fs = std::filesystem;
    fs::create_directories(s_Folder + "/catalog/a/b");
    WriteFile(s_Folder + "/catalog/a/b/c", "asset a/b/c");
    WriteFile(s_Folder + "/catalog/top", "asset top");
    WriteFile(s_Folder + "/secret", "secret");
    fs::create_symlink(s_Folder + "/secret", s_Folder + "/catalog/out");
    fs::create_symlink(s_Folder, s_Folder + "/catalog/up");
    fs::create_symlink(s_Folder + "/catalog/top", s_Folder + "/catalog/a/in");
    s_CatalogRoot = fs::canonical(s_Folder + "/catalog").string();
    s_Handler = new AssetCatalogFileSystemHandler("res:", (s_Folder + "/catalog").c_str());
    s_Memory = new MemoryFileSystem("mem:/");
    std::atexit(RemoveFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A path is a C string of at most the entry's length.
    if (size > FileEntry::kMaxPathLength - 4)
        size = FileEntry::kMaxPathLength - 4;
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));

    CheckPath(text.c_str());
    CheckPath(("res:" + text).c_str());

    // The same text unconverted, as a caller that fills the entry itself would hand it over.
    FileEntry raw;
    std::memcpy(raw.path, "res:", 4);
    std::memcpy(raw.path + 4, text.c_str(), text.size() + 1);
    if (s_Handler->Open(raw, kFileModeRead, 0))
    {
        fuzz::Require(std::strchr(raw.path, '\\') == nullptr);
        fuzz::Require(s_Handler->Close(raw));
    }

    const core::string key = s_Memory->MakeKey(text.c_str());
    fuzz::Require(key.size() <= text.size());
    return 0;
}
