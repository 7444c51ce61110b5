#include "Runtime/Files/File.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

bool File::Open(const core::string& path, int32_t mode, uint32_t flags)
{
    Close();
    if (mode != kReadMode || flags != 0)
        return false;
    int descriptor;
    do
        descriptor = ::open(path.data(), O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    m_Descriptor = descriptor;
    return descriptor >= 0;
}

uint64_t File::Read(void* buffer, uint64_t position, uint64_t size)
{
    if (m_Descriptor < 0)
        return 0;
    // pread takes a signed offset and returns a signed count; anything beyond them cannot be read.
    if (position > uint64_t(INT64_MAX))
        return 0;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size && position + done <= uint64_t(INT64_MAX))
    {
        // The system reads at most about 2 GB at once on Linux; ask in pieces it accepts.
        const uint64_t want = size - done < uint64_t(1) << 30 ? size - done : uint64_t(1) << 30;
        const ssize_t got = ::pread(m_Descriptor, bytes + done, size_t(want), off_t(position + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += uint64_t(got);
    }
    return done;
}

void File::Close()
{
    if (m_Descriptor < 0)
        return;
    // The descriptor is gone whatever close reports; retrying on EINTR could close another file's.
    ::close(m_Descriptor);
    m_Descriptor = -1;
}
