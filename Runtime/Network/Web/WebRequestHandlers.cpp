#include "Runtime/Network/Web/WebRequestHandlers.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
// Installed once at start-up, before any handler exists, and read on whichever thread drops a
// handler's last reference.
std::atomic<WebHandlerScriptLinkRelease> s_ScriptLinkRelease{nullptr};

// A large body's room is first written page by page as the bytes arrive: backed by huge pages, the
// kernel supplies it in a few hundred faults instead of one per 4 KB page. The advice covers every
// page the block touches, so that its mapping stays in one piece and growing it remaps the pages
// instead of copying them. Only advice: where the kernel will not, the room stays as it was.
void AdviseHugePages(void* data, size_t bytes)
{
    constexpr size_t kHugePage = size_t{2} << 20;
    if (bytes < 4 * kHugePage)
        return;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return;
    const uintptr_t page = uintptr_t(pageSize);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void FreeScriptLink(uint32_t& link)
{
    const uint32_t handle = std::exchange(link, 0u);
    if (handle == 0)
        return;
    if (const WebHandlerScriptLinkRelease release = s_ScriptLinkRelease.load(std::memory_order_acquire))
        release(handle);
}
} // namespace

void SetWebHandlerScriptLinkRelease(WebHandlerScriptLinkRelease release)
{
    s_ScriptLinkRelease.store(release, std::memory_order_release);
}

UploadHandler::~UploadHandler()
{
    FreeScriptLink(m_ScriptLink);
}

void UploadHandler::SetScriptLink(uint32_t handle)
{
    if (handle == m_ScriptLink)
        return;
    FreeScriptLink(m_ScriptLink);
    m_ScriptLink = handle;
}

DownloadHandler::~DownloadHandler()
{
    FreeScriptLink(m_ScriptLink);
}

void DownloadHandler::SetScriptLink(uint32_t handle)
{
    if (handle == m_ScriptLink)
        return;
    FreeScriptLink(m_ScriptLink);
    m_ScriptLink = handle;
}

UploadHandlerRaw::UploadHandlerRaw(const void* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return;
    m_Data = static_cast<uint8_t*>(MallocWithLabel(length, kMemWebRequest, 16, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return;
    std::memcpy(m_Data, bytes, length);
    m_Size = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemWebRequest);
    m_Data = nullptr;
    m_Size = 0;
    m_Position = 0;
}

uint32_t UploadHandlerRaw::Read(void* destination, size_t elementSize, size_t count)
{
    if (m_Data == nullptr || m_Size == 0)
        return kNothingToSend;
    if (m_Position >= m_Size)
        return 0;
    // A product that overflows asks for more than any body holds.
    const uint64_t wanted = count != 0 && elementSize > SIZE_MAX / count ? UINT64_MAX : uint64_t(elementSize) * count;
    // Below kNothingToSend, so a copied count never reads as "nothing to send".
    const uint64_t copied = std::min<uint64_t>({wanted, m_Size - m_Position, kNothingToSend - 1});
    std::memcpy(destination, m_Data + m_Position, static_cast<size_t>(copied));
    m_Position += copied;
    return static_cast<uint32_t>(copied);
}

float UploadHandlerRaw::GetProgress() const
{
    if (m_Size == 0)
        return 1.0f;
    return static_cast<float>(m_Position) / static_cast<float>(m_Size);
}

void ReleaseHandler(UploadHandler* handler)
{
    if (handler != nullptr && handler->DropRef())
        MIREL_DELETE(handler, kMemWebRequest);
}

void ReleaseHandler(DownloadHandler* handler)
{
    if (handler != nullptr && handler->DropRef())
        MIREL_DELETE(handler, kMemWebRequest);
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Data(kMemWebRequest)
{
}

bool DownloadHandlerBuffer::Append(const uint8_t* bytes, uint32_t length)
{
    if (length == 0)
        return true;
    if (length > m_MaximumSize || m_Data.size() > m_MaximumSize - length)
        return false;
    const size_t room = m_Data.capacity();
    if (!m_Data.append(bytes, length, true))
        return false;
    if (m_Data.capacity() != room)
        AdviseHugePages(m_Data.data(), m_Data.capacity());
    m_BytesReceived += length;
    return true;
}

uint32_t DownloadHandlerBuffer::ReceiveData(const uint8_t* bytes, uint32_t length)
{
    return Append(bytes, length) ? length : 0;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    m_Announced = length;
    // A refused reservation only means the bytes find their room as they come.
    const size_t room = m_Data.capacity();
    if (m_Data.reserve(static_cast<size_t>(std::min({length, kMostReserved, m_MaximumSize}))) &&
        m_Data.capacity() != room)
        AdviseHugePages(m_Data.data(), m_Data.capacity());
}

uint64_t DownloadHandlerBuffer::GetExpectedSize() const
{
    // Nothing announced is an unknown length, whatever room the bytes have taken so far.
    return m_Announced == 0 ? 0 : std::max<uint64_t>(m_Announced, m_Data.capacity());
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsComplete())
        return 1.0f;
    const uint64_t expected = GetExpectedSize();
    if (expected == 0)
        return 0.5f;
    return static_cast<float>(std::min(1.0, double(m_Data.size()) / double(expected)));
}

bool StatusHelper::IsFinal() const
{
    const int64_t code = GetStatusCode();
    return !IsRedirectStatus(code) && code != 100 && code != 101;
}
