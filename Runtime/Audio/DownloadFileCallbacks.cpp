/*
 * Lets the audio kit read a WWW download as if it were a file, straight from the bytes that have
 * arrived. Open takes the WWW pointer in place of a name, applies the size limit and allocates a
 * small read state; read and seek then work on the position in that state, and close frees it. The
 * WWW serves as the file handle and close does not free it, so it has to outlive the open file.
 */
#include "Runtime/Audio/DownloadFileCallbacks.h"

#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Network/Web/WWW.h"

#include <algorithm>
#include <cstring>

using namespace Mirel::AudioKit;

namespace
{
struct DownloadReadState
{
    // Offset of the next byte to read; it moves on by what a read copied, or to the target of an
    // accepted seek.
    uint32_t position = 0;
    uint32_t size = 0;
};

// Ties the buffer lock to a scope, so that the early returns in read and seek release it too. A
// copy would unlock a second time, hence no copying.
class BufferLock
{
public:
    explicit BufferLock(const WWW& stream) : m_Stream(stream) { m_Stream.LockBuffer(); }
    ~BufferLock() { m_Stream.UnlockBuffer(); }
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;

private:
    const WWW& m_Stream;
};
} // namespace

Result DownloadFileOpen(const char* name, uint32_t* fileSize, void** handle, void** userData)
{
    auto* stream = reinterpret_cast<WWW*>(const_cast<char*>(name));
    if (stream == nullptr || handle == nullptr || userData == nullptr)
        return kErrInvalidParam;
    // Read before the buffer lock: the progress takes it itself.
    const float progress = stream->GetProgress();
    uint64_t downloaded = 0;
    {
        BufferLock lock(*stream);
        downloaded = stream->GetBufferSize();
    }
    if (downloaded == 0)
        return kErrNotReady;
    // The size is estimated from what has arrived and the share it is of the whole; while no share
    // is known (no expected length yet) there is no estimate to give.
    const double estimate = progress > 0.0f ? double(downloaded) / double(progress) : 0.0;
    // With 1 MiB received at progress 0.25 the estimate is 4 MiB and passes; 5 MiB at 0.25 gives
    // 20 MiB and is refused. The received size is tested as well because the estimate is 0 while
    // progress is 0.
    if (downloaded > kMaxDecodedDownloadSize || estimate > double(kMaxDecodedDownloadSize))
    {
        MIREL_LOG_WARNING("The audio download '%s' is larger than %u bytes and is not decoded.",
                          stream->GetUrl().c_str(), kMaxDecodedDownloadSize);
        return kErrMemory;
    }
    auto* state = MIREL_NEW(DownloadReadState, kMemAudio);
    state->size = uint32_t(estimate);
    if (fileSize != nullptr)
        *fileSize = state->size;
    *handle = stream;
    *userData = state;
    return kOk;
}

Result DownloadFileClose(void* handle, void* userData)
{
    if (handle == nullptr)
        return kErrInvalidParam;
    MIREL_DELETE(static_cast<DownloadReadState*>(userData), kMemAudio);
    return kOk;
}

Result DownloadFileRead(void* handle, void* buffer, uint32_t sizeBytes, uint32_t* bytesRead, void* userData)
{
    auto* stream = static_cast<WWW*>(handle);
    auto* state = static_cast<DownloadReadState*>(userData);
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (stream == nullptr || state == nullptr)
        return kErrInvalidParam;
    BufferLock lock(*stream);
    const size_t downloaded = stream->GetBufferSize();
    if (downloaded < state->position)
        return kErrNotReady;
    // A short read still delivers what is there: at position 900 with 1000 bytes downloaded, a
    // request for 256 copies 100, moves the position to 1000 and returns kErrFileEOF.
    const uint32_t count = uint32_t(std::min<size_t>(sizeBytes, downloaded - state->position));
    if (count != 0)
        std::memcpy(buffer, stream->GetBufferData() + state->position, count);
    state->position += count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    return count < sizeBytes ? kErrFileEOF : kOk;
}

Result DownloadFileSeek(void* handle, uint32_t position, void* userData)
{
    auto* stream = static_cast<WWW*>(handle);
    auto* state = static_cast<DownloadReadState*>(userData);
    if (stream == nullptr || state == nullptr)
        return kErrInvalidParam;
    BufferLock lock(*stream);
    if (position > stream->GetBufferSize() || position > state->size)
        return kErrFileCouldNotSeek;
    state->position = position;
    return kOk;
}
