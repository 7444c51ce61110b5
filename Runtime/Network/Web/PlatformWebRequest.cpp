/*
 * Runs one http(s) transfer by tying the body, the download buffer and the response state to a
 * transport. The constructor wires everything up and starts the connection; from then on the
 * handlers report back through their owner, sent bytes as upload progress and received blocks as a
 * new time estimate. Each received block and the end of the content are also passed to the owner's
 * download operation. The getters read what those reports left behind, and the destructor ends the
 * connection before it releases the handlers.
 */
#include "Runtime/Network/Web/PlatformWebRequest.h"

#include "Platform/Host/TimeSinceStartup.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Network/Web/DownloadTimeEstimate.h"
#include "Runtime/Network/Web/WWW.h"

#include <algorithm>
#include <limits>

namespace
{
int32_t AsCount(uint64_t value)
{
    // Clamping first keeps a large size from turning negative in the cast: 3000000000 becomes
    // 2147483647.
    return static_cast<int32_t>(std::min<uint64_t>(value, uint64_t(std::numeric_limits<int32_t>::max())));
}
} // namespace

void PlatformUploadHandler::OnBytesSent(uint32_t totalBytesSent)
{
    if (GetSize() != 0)
        m_Owner.SetUploadProgress(static_cast<float>(totalBytesSent) / static_cast<float>(GetSize()));
}

uint32_t PlatformDownloadBuffer::ReceiveData(const uint8_t* bytes, uint32_t length)
{
    WWW& request = m_Owner.GetOwner();
    bool taken;
    uint64_t size;
    {
        request.LockBuffer();
        // Subtracting from the limit avoids a sum that could overflow: with 10 bytes of room, a
        // block of 10 passes and one of 11 never reaches Append. The size is copied under the lock
        // because the calls below use it after the unlock.
        taken = length <= WWW::kMaxDownloadSize - GetSize() && Append(bytes, length);
        size = GetSize();
        request.UnlockBuffer();
    }
    if (!taken)
    {
        request.FailTransfer("The download is larger than a download may be");
        return 0;
    }
    m_Owner.OnDataReceived(size, GetExpectedSize());
    request.FeedDownloadOperation(*this, false);
    return length;
}

void PlatformDownloadBuffer::ReceiveContentLength(uint64_t length)
{
    WWW& request = m_Owner.GetOwner();
    // Without a length from the server, a streamed bundle's header says what to expect.
    if (length == 0)
        length = static_cast<uint32_t>(request.GetDownloadOperationExpectedSize());
    request.LockBuffer();
    DownloadHandlerBuffer::ReceiveContentLength(length);
    request.UnlockBuffer();
}

void PlatformDownloadBuffer::CompleteContent()
{
    m_Owner.GetOwner().FeedDownloadOperation(*this, true);
    DownloadHandlerBuffer::CompleteContent();
}

PlatformWebRequest::PlatformWebRequest(WWW& owner, const WWWConnectionFunctions& functions, const std::string& url,
                                       const uint8_t* postData, int32_t postLength, const HeaderMap& headers,
                                       uint64_t maximumSize)
    : m_Owner(owner)
    , m_Transport(functions)
{
    m_Receiver.status = &m_Status;
    m_Receiver.headers = &m_ResponseHeaders;
    m_Receiver.lock = &m_HeaderLock;
    m_StartTime = Mirel::Host::GetTimeSinceStartup();
    // A null pointer or a length below 1 leaves m_Upload null, which also makes the request a GET
    // below.
    if (postData != nullptr && postLength >= 1)
        m_Upload = MIREL_NEW(PlatformUploadHandler, kMemWebRequest, *this, postData, static_cast<size_t>(postLength));
    m_Download = MIREL_NEW(PlatformDownloadBuffer, kMemWebRequest, *this);
    m_Download->SetMaximumSize(maximumSize);
    // Must stay last: the connection can report from its own thread once started, so the
    // receiver's pointers, the start time and both handlers have to be in place.
    m_Transport.Start(url, -1, m_Upload != nullptr ? PlatformWebTransport::kPost : PlatformWebTransport::kGet, {},
                      &headers, m_Upload, m_Download, &m_Receiver);
}

PlatformWebRequest::~PlatformWebRequest()
{
    // The connection goes first: no report reaches the handlers after this.
    m_Transport.DestroyConnection();
    ReleaseHandler(m_Upload);
    ReleaseHandler(m_Download);
}

std::string PlatformWebRequest::FormatResponseHeaders() const
{
    // The connection's thread may still be adding headers, so the text is built entirely under the
    // lock and returned as a copy.
    Mutex::AutoLock lock(m_HeaderLock);
    return FormatHeaders(m_ResponseHeaders);
}

bool PlatformWebRequest::IsTransferDone()
{
    // An abort ends the wait even if the buffer never completes.
    return m_Transport.IsAborted() || (m_Download->IsComplete() && m_Transport.IsFinished());
}

double PlatformWebRequest::GetETA() const
{
    // Also 0 before the first block arrives, since the estimate starts at 0 and only
    // OnDataReceived changes it.
    return m_Download->IsComplete() ? 0.0 : m_EstimatedTime.load(std::memory_order_relaxed);
}

float PlatformWebRequest::GetUploadProgress() const
{
    return m_DownloadStarted.load(std::memory_order_acquire) ? 1.0f : m_UploadProgress.load(std::memory_order_relaxed);
}

void PlatformWebRequest::OnDataReceived(uint64_t size, uint64_t expected)
{
    m_DownloadStarted.store(true, std::memory_order_release);
    // For a non-empty download, an expected size of 0 gives an estimate of 0: 500 received of 0
    // leaves nothing remaining.
    m_EstimatedTime.store(EstimateRemainingDownloadTime(AsCount(size), AsCount(expected), m_StartTime),
                          std::memory_order_relaxed);
}
