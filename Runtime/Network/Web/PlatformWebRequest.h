#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Network/Web/HeaderMap.h"
#include "Runtime/Network/Web/PlatformWebTransport.h"
#include "Runtime/Network/Web/WebRequestHandlers.h"

#include <atomic>
#include <cstdint>
#include <string>

// The http(s) half of a web request: its handlers, status, response headers and transport.

class WWW;
class PlatformWebRequest;

// The request's body: sent bytes become the request's upload progress.
class PlatformUploadHandler final : public UploadHandlerRaw
{
public:
    PlatformUploadHandler(PlatformWebRequest& owner, const void* bytes, size_t length)
        : UploadHandlerRaw(bytes, length), m_Owner(owner)
    {
    }
    void OnBytesSent(uint32_t totalBytesSent) override;

private:
    PlatformWebRequest& m_Owner;
};

// The response body, appended under the request's buffer lock so that readers of a running
// download (audio) see whole blocks; each block updates the time estimate. A body past the most a
// download may hold is refused and ends the request with its error.
class PlatformDownloadBuffer final : public DownloadHandlerBuffer
{
public:
    explicit PlatformDownloadBuffer(PlatformWebRequest& owner) : m_Owner(owner) {}
    uint32_t ReceiveData(const uint8_t* bytes, uint32_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;

private:
    PlatformWebRequest& m_Owner;
};

// The http(s) half of a web request (WWW.h): its body, download buffer, status, response headers
// and transport, started at construction. Owned by its WWW, which answers its reads from here.
// The connection's thread writes the buffer under the request's buffer lock, the headers under
// the header lock, the rest atomically.
class PlatformWebRequest
{
public:
    // headers are sent as given (one per name without regard to case, the first one kept); a body
    // past maximumSize fails the request.
    PlatformWebRequest(WWW& owner, const WWWConnectionFunctions& functions, const std::string& url,
                       const uint8_t* postData, int32_t postLength, const HeaderMap& headers, uint64_t maximumSize);
    ~PlatformWebRequest();
    PlatformWebRequest(const PlatformWebRequest&) = delete;
    PlatformWebRequest& operator=(const PlatformWebRequest&) = delete;

    WWW& GetOwner() const { return m_Owner; }
    PlatformWebTransport& GetTransport() { return m_Transport; }
    const PlatformDownloadBuffer& GetBuffer() const { return *m_Download; }
    const StatusHelper& GetStatus() const { return m_Status; }
    std::string FormatResponseHeaders() const;
    // The transfer ended: aborted, or the shell ended it and the buffer is complete.
    bool IsTransferDone();
    // Seconds still to go; 0 once complete.
    double GetETA() const;
    // 1 once response bytes arrive, else the share of the body sent.
    float GetUploadProgress() const;

    void SetUploadProgress(float progress) { m_UploadProgress.store(progress, std::memory_order_relaxed); }
    void OnDataReceived(uint64_t size, uint64_t expected);
    double GetStartTime() const { return m_StartTime; }

private:
    WWW& m_Owner;
    PlatformUploadHandler* m_Upload = nullptr;
    PlatformDownloadBuffer* m_Download = nullptr;
    StatusHelper m_Status;
    mutable Mutex m_HeaderLock;
    HeaderMap m_ResponseHeaders;
    WebResponseReceiver m_Receiver;
    PlatformWebTransport m_Transport;
    double m_StartTime = 0.0;
    std::atomic<double> m_EstimatedTime{0.0};
    std::atomic<float> m_UploadProgress{0.0f};
    std::atomic<bool> m_DownloadStarted{false};
};
