#pragma once

#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Files/File.h"
#include "Runtime/Loading/AssetBundleLoadFromAsyncOperation.h"

#include <cstdint>

// A bundle that arrives chunk by chunk (a download): the chunks go to an archive converter that
// writes a directly readable archive into a bundle cache folder (when a cache name is set and the
// cache has room) or into an in-memory folder; Finish checks the CRC, commits the cache folder and
// opens the archive. After a successful Finish the owner queues the operation with the preload
// manager, whose main-thread step runs the loading steps.
//
// FeedData and Finish come from one producer thread; with the converter option the converter
// works on a thread of its own and calls the listener there.
class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
public:
    static constexpr uint32_t kConversionChunkSize = 131072;

    explicit AssetBundleLoadFromStreamAsyncOperation(const core::string& displayName);

    // False once a result is set or the archive is open; a converter failure sets code 9.
    bool FeedData(const void* data, uint64_t size);
    // Once, after the last chunk; a failure without a code of its own sets code 9.
    bool Finish();

    float GetProgress() const override;
    // The archive's total size as its header gives it (what a download expects), 0 before the
    // header arrived or without a converter.
    uint64_t GetArchiveSize() const;
    void SetPriority(int32_t priority) override;
    // The name of the bundle's folder in the cache; empty: not cached. Makes the caching manager
    // here when it does not exist yet, so that the converter's thread never has to.
    void SetCacheName(const core::string& name);
    const core::string& GetCacheName() const { return m_CacheName; }
    // Whether the converter works on its own thread.
    void SetConverterOption(bool option) { m_ConverterOption = option; }

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;

protected:
    ~AssetBundleLoadFromStreamAsyncOperation() override;

private:
    bool PrepareCacheFolder(ArchiveStorageConverter& converter);
    bool PrepareMemoryFolder(ArchiveStorageReader& reader);
    bool FinishSteps();
    bool CommitToCache();

    ArchiveStorageConverter* m_Converter = nullptr;
    File m_LockFile;
    core::string m_CacheName;
    bool m_ConverterOption = false;
};
