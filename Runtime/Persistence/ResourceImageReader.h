#pragma once

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Persistence/FileReadSource.h"
#include "Runtime/Persistence/ResourceFileBuffer.h"
#include "Runtime/Serialize/Caches/CacheReaderBase.h"

#include <cstdint>
#include <memory>

// A resource image held whole in memory, served as a block source. Owned by the file that reads
// from it; one thread at a time.
class ResourceImageReader : public CacheReaderBase
{
public:
    static constexpr uint64_t kBlockSize = 256;

    explicit ResourceImageReader(const core::string& path);

    bool ReadRange(void* destination, uint64_t position, uint64_t size) override;
    bool AcquireBlock(int32_t block, const uint8_t** start, const uint8_t** end) override;
    void ReleaseBlock(int32_t) override {}
    uint64_t GetBlockSize() const override { return kBlockSize; }
    const char* GetSourceName() const override { return m_Source.GetPath(); }
    uint64_t GetTotalLength() const override { return m_Buffer->GetSize(); }
    const void* GetAddressOfMemory() const override { return m_Buffer->GetData(); }

private:
    FileSystemReadSource m_Source;
    std::unique_ptr<ResourceFileBuffer> m_Buffer;
};
