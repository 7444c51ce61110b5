/*
 * Serves the kit's file and memory requests from the engine's file accessors and labelled
 * allocator. An open first passes the root check, which brings both the name and the roots to
 * canonical form, and then hands out a FileAccessor as the opaque handle that read, seek and close
 * cast back. The kit holds that handle from a successful open until the close that deletes it. The
 * root list is the state shared between calls, and a lock guards it.
 */
#include "Runtime/Audio/AudioFileCallbacks.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Utilities/StandardFolders.h"

#include <filesystem>
#include <mutex>

using namespace Mirel::AudioKit;

namespace
{
std::mutex s_RootsLock;
std::vector<std::string> s_Roots;

// An empty result means the path could not be resolved, which the callers treat as lying outside.
// weakly_canonical accepts a path whose last parts do not exist, so an absent file still gets a
// comparable form.
std::filesystem::path Canonical(const char* path)
{
    // A clip's resource is stored relative to the player data, which is the engine's current
    // folder, not necessarily the process's.
    const core::string resolved = PathToAbsolutePath(path);
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(resolved.c_str(), error);
    if (error)
        return {};
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    return error ? std::filesystem::path() : canonical.lexically_normal();
}

// Whole parts are compared, not characters: with the root /data/game, /data/game/a.ogg passes
// while /data/game2/a.ogg fails at game2.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& root)
{
    // Without this test an empty root would hold every path, as the loop would have no part to
    // compare.
    if (root.empty())
        return false;
    auto rootPart = root.begin();
    auto pathPart = path.begin();
    for (; rootPart != root.end(); ++rootPart, ++pathPart)
    {
        // A trailing separator of the root is an empty last part.
        if (rootPart->empty())
            continue;
        if (pathPart == path.end() || *pathPart != *rootPart)
            return false;
    }
    return true;
}

// The first match wins, so a type with both stream and sample bits gets the stream label. The
// label is worked out anew on each call, so an allocation and its release agree only when given
// the same type.
MemoryLabel LabelOf(MemoryType type)
{
    if ((type & (kMemoryStreamFile | kMemoryStreamDecode)) != 0)
        return kMemFMODStream;
    if ((type & kMemorySampleData) != 0)
        return kMemFMODSample;
    if ((type & kMemoryDSPBuffer) != 0)
        return kMemFMODExtraDSP;
    return kMemFMOD;
}
} // namespace

void SetAudioDataRoots(const std::vector<std::string>& roots)
{
    std::lock_guard<std::mutex> lock(s_RootsLock);
    s_Roots = roots;
}

bool IsUnderAudioDataRoots(const char* path)
{
    if (path == nullptr || *path == '\0')
        return false;
    // The list is copied under the lock so that the slow path lookups below run without holding
    // it.
    std::vector<std::string> roots;
    {
        std::lock_guard<std::mutex> lock(s_RootsLock);
        roots = s_Roots;
    }
    if (roots.empty())
        roots.push_back(GetApplicationDataPath().c_str());
    const std::filesystem::path canonical = Canonical(path);
    if (canonical.empty())
        return false;
    for (const std::string& root : roots)
        if (IsInside(canonical, Canonical(root.c_str())))
            return true;
    return false;
}

Result AudioFileOpen(const char* name, uint32_t* fileSize, void** handle, void** userData)
{
    (void)userData;
    if (handle == nullptr)
        return kErrInvalidParam;
    *handle = nullptr;
    if (!IsUnderAudioDataRoots(name))
        return kErrFileNotFound;
    auto* accessor = MIREL_NEW(FileAccessor, kMemAudio);
    if (accessor == nullptr)
        return kErrMemory;
    if (!accessor->OpenPath(PathToAbsolutePath(name).c_str(), kFileModeRead))
    {
        MIREL_DELETE(accessor, kMemAudio);
        return kErrFileNotFound;
    }
    if (fileSize != nullptr)
        *fileSize = uint32_t(accessor->Size());
    *handle = accessor;
    return kOk;
}

Result AudioFileClose(void* handle, void* userData)
{
    (void)userData;
    if (handle == nullptr)
        return kErrFileBad;
    auto* accessor = static_cast<FileAccessor*>(handle);
    const bool closed = accessor->Close();
    // The accessor goes even when closing failed, so the handle is dead after this call whatever
    // it returns.
    MIREL_DELETE(accessor, kMemAudio);
    return closed ? kOk : kErrFileBad;
}

Result AudioFileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData)
{
    (void)userData;
    if (handle == nullptr)
        return kErrInvalidFileHandle;
    uint64_t count = 0;
    const bool read = static_cast<FileAccessor*>(handle)->Read(sizeBytes, buffer, &count);
    if (bytesRead != nullptr)
        *bytesRead = uint32_t(count);
    if (!read)
        return kErrFileBad;
    // A short read still reports its bytes: 4096 asked and 1000 delivered gives a count of 1000
    // with kErrFileEOF.
    return count < sizeBytes ? kErrFileEOF : kOk;
}

Result AudioFileSeek(void* handle, uint32_t position, void* userData)
{
    (void)userData;
    if (handle == nullptr)
        return kErrInvalidFileHandle;
    return static_cast<FileAccessor*>(handle)->Seek(int64_t(position), kFileOriginBegin) ? kOk : kErrFileBad;
}

void* AudioMemoryAlloc(uint32_t size, MemoryType type)
{
    return MallocWithLabel(size, LabelOf(type), 16, __FILE__, __LINE__);
}

void* AudioMemoryRealloc(void* pointer, uint32_t size, MemoryType type)
{
    return ReallocWithLabel(pointer, size, 16, LabelOf(type), kAllocateOptionNone, __FILE__, __LINE__);
}

void AudioMemoryFree(void* pointer, MemoryType type)
{
    FreeWithLabel(pointer, LabelOf(type));
}
