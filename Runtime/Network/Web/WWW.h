#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Network/Web/HeaderMap.h"
#include "Runtime/Network/Web/WebRequestHandlers.h"
#include "Runtime/Network/Web/WWWTransport.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The engine's web request: one transfer from a URL, whose bytes and error text scripts read.

class Object;
class PlatformDownloadBuffer;
class PlatformWebRequest;
class WWWDownloadOperation;
class RuntimeCallbackRegistry;

// The engine's web request: one transfer started from a URL, whose bytes and error text can be
// read while it runs and after it ends. Scripts make one through "MirelEngine.WWW::InitWWW",
// coroutines wait for it (CallWhenDone), and it goes with its last reference.
//
// File URLs: "file://" with an empty host or "localhost", then the absolute path of one regular
// file on this machine, percent-escapes decoded; a query or fragment is not part of the path. A
// network share (another host, or a path that begins with two slashes) is refused. The file is read
// on a thread of its own, at most kMaxDownloadSize bytes.
// http and https URLs go to the shell's connections (WWWTransport.h) once the host has installed
// them, through the platform request and its transport (PlatformWebRequest.h), which collect the
// body, status and response headers on the connection's thread. Every other scheme, and http(s)
// without connections, is refused. A refused URL gives a request that is done at once with its
// error text. A request made without Create (the audio tests) takes the reports itself.
//
// Threads: Create, the reads, CallWhenDone, Destroy and EndTransfers on the main thread; a file
// transfer on its own thread, which holds a reference until it ends, so the last Release may come
// from there; a connection's reports on its queue thread. The reference count is atomic; the bytes
// are handed over with the done flag, the error text under its lock. The destructor destroys the
// connection first, which waits for a report in progress, so no report outlives the request. The
// transfer threads are joined once they have ended (by the next Create) and at the engine's
// clean-up, which cancels the file transfers and ends the connections still running.
class WWW final : public WWWTransport
{
public:
    using Continue = void (*)(Object* object, void* userData);
    using Cleanup = void (*)(void* userData);

    // The most bytes one request takes: what a script byte array can hold.
    static constexpr size_t kMaxDownloadSize = 0x7FFFFFFF;

    // A new request with one reference, owned by the caller; the transfer has started. postData
    // may be null; a length below 1 means no body. A file transfer sends no body and no headers;
    // an http(s) request sends RequestHeaders.
    // cached, the cache version's halves and the expected CRC go to the streamed asset bundle of a
    // download whose first bytes carry an archive signature (WWWDownloadOperation.h). An http(s)
    // body past maximumDownloadSize (at most kMaxDownloadSize) fails the request; a caller that
    // expects more than the default asks for it.
    static WWW* Create(std::string_view url, const uint8_t* postData, int32_t postLength,
                       const WWWHeaderDictionary& headers = {}, bool cached = false, uint64_t cacheVersionLow = 0,
                       uint64_t cacheVersionHigh = 0, uint32_t expectedCRC = 0,
                       uint64_t maximumDownloadSize = DownloadHandlerBuffer::kDefaultMaximumSize);
    // The headers a request sends: the given ones, and the engine's "X-Mirel-Version" in place of
    // one of exactly that name when the URL begins with "http" as written (so not "HTTP:"). One
    // header per name without regard to case: of two given names, the first in byte order.
    static HeaderMap RequestHeaders(std::string_view url, const WWWHeaderDictionary& headers);
    static void AddRef(WWW* request);
    // The request goes with its last reference. Not null.
    static void Release(WWW* request);
    // The script object's end: with cancel, a running transfer is stopped first. The caller has
    // already cleared its link to the request.
    static void Destroy(WWW* request, bool cancel);
    // Runs callback(object, userData) once, on the main thread, in the first frame pass of the
    // delayed calls in which the request is done; the delayed call (keyed by the object's id)
    // holds a reference, and its end releases it and calls cleanup(userData) when given.
    static void CallWhenDone(WWW* request, Continue callback, Object* object, void* userData, Cleanup cleanup);
    // The function of the delayed calls that CallWhenDone makes, for cancelling them.
    static void PollDone(Object* object, void* userData);

    // True once the transfer has ended, with or without error, or the request was cancelled.
    bool IsDone() const;
    // True once every byte has arrived and nothing failed.
    bool IsDownloadComplete() const;
    // The error text; none while there is no error. The URL is never part of it with its user
    // information.
    std::optional<std::string> GetError() const;
    // Seconds the download still needs at its rate so far; 0 once complete or without a transfer
    // that measures it.
    double GetETA() const;
    const std::string& GetUrl() const { return m_Url; }
    // The bytes received; empty until the transfer has ended.
    const uint8_t* GetData() const;
    size_t GetSize() const;
    // Asks the transfer to stop; the request counts as done from now on.
    void Cancel();
    // Blocks the calling thread until the transfer has ended (and a streamed bundle has all its
    // bytes and is integrated).
    void BlockUntilDone();
    // 0 to 1: the share of the body sent; 1 once the request ended without error, 0 for a request
    // without a body until then. Any thread.
    float GetUploadProgress() const;
    // The priority the script asked for (ThreadPriority levels). The transfers run on the shell's
    // queues and the file thread at their own priority, so it is kept and not applied.
    void SetThreadPriority(int32_t priority);
    int32_t GetThreadPriority() const { return m_ThreadPriority.load(std::memory_order_relaxed); }

    // The request's kind: every request made here is an ordinary one; a cached download keeps
    // its data for its asset bundle alone, and script reads of it are refused.
    static constexpr int32_t kOrdinaryRequest = 1;
    static constexpr int32_t kCachedRequest = 2;
    int32_t GetType() const { return m_Type; }
    // kPolicyAllowed when scripts may read the content. Local files and the shell's connections
    // consult no cross-domain policy, so every request made here is allowed.
    static constexpr int32_t kPolicyAllowed = 1;
    int32_t GetSecurityPolicy() const { return m_SecurityPolicy; }
    // What a cached download or a policy check records of a request; main thread, before scripts
    // read it.
    void SetTypeAndSecurityPolicy(int32_t type, int32_t policy)
    {
        m_Type = type;
        m_SecurityPolicy = policy;
    }

    // The bytes as they arrive, for readers that decode a download while it runs (audio clips):
    // between LockBuffer and UnlockBuffer the transfer adds nothing, and the pointer and count
    // stay valid. Any thread.
    void LockBuffer() const { m_BufferLock.Lock(); }
    void UnlockBuffer() const { m_BufferLock.Unlock(); }
    const uint8_t* GetBufferData() const;
    size_t GetBufferSize() const;
    // 0 to 1: the share of the expected length received; 1 once complete, 0 while no length is
    // known. Any thread.
    float GetProgress() const;
    // The audio clip made from this download, or null; main thread.
    void AttachAudioClip(Object* clip) { m_AudioClip = clip; }
    void DetachAudioClip() { m_AudioClip = nullptr; }
    Object* GetAudioClip() const { return m_AudioClip; }

    // The received bytes to the streamed asset bundle, on the transfer's thread: the first call
    // probes the bytes there are for an archive signature ("MirelFS", "MirelWeb", "MirelRaw",
    // "MirelArchive", NUL-terminated) and makes the download operation when one is found; every
    // call feeds the operation the bytes not yet fed, finished once at the end.
    // The bytes are read from the buffer that received them, which may report before this
    // request has stored its platform request.
    void FeedDownloadOperation(const PlatformDownloadBuffer& buffer, bool finished);
    WWWDownloadOperation* GetDownloadOperation() const { return m_DownloadOperation.load(std::memory_order_acquire); }
    // The archive size the operation read from the bundle's header; 0 without one.
    uint64_t GetDownloadOperationExpectedSize() const;
    // True when the bytes begin with an archive signature and its NUL.
    static bool IsArchiveSignature(const uint8_t* bytes, size_t size);
    // The URL without the user name and password that it may carry.
    static std::string UrlWithoutUserInfo(std::string_view url);

    // Cancels the running transfers and waits for their threads.
    static void EndTransfers();

    // The absolute local path a file URL names, or false with the error text. Exposed for the
    // tests and the URL fuzzer.
    static bool FileUrlToPath(std::string_view url, std::string& path, std::string& error);

    // The common state of every web request: the byte and the three values are the request kind's
    // own (the script-facing path passes 0, 0, 0, 0); everything else starts empty, with one
    // reference. Made by Create and destroyed by the last Release only.
    WWW(uint8_t flag, uint64_t first, uint64_t second, uint32_t value);
    ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // The common state as the constructor left it, in field order, for the tests.
    struct CommonState
    {
        uint64_t word;
        uint8_t byte;
        uint8_t flag;
        uint64_t first;
        uint64_t second;
        uint32_t value;
        uint32_t mode;
        uint64_t reserved[3];
        int32_t references;
    };
    CommonState GetCommonState() const;

    // What the last response said; 0 and none before one. After a network failure the status is
    // the platform's code (negative).
    int64_t GetResponseStatus() const;
    // The response headers, "name: value\r\n" each in case-insensitive name order, the status
    // line as "Status"; empty without a response.
    std::string GetResponseHeaders() const;
    // The engine's web error code of the transfer's failure (PlatformWebTransport.h); 0 while none.
    int32_t GetErrorCode() const;
    // Ends the transfer with this error; any thread, also a report.
    void FailTransfer(std::string text);
    uint32_t GetBytesSent() const { return m_BytesSent.load(std::memory_order_relaxed); }

    // The reports of a request that carries no transport of its own. Such a request takes the
    // bound of its body here, before its first report, as Create takes it from its caller.
    void SetMaximumDownloadSize(uint64_t bytes);
    void ReportError(int32_t code, const char* message) override;
    void ReportResponse(int64_t status, uint64_t expectedLength, const char* headerText) override;
    void ReportData(const uint8_t* bytes, uint32_t count, uint32_t expectedLength) override;
    void ReportUploadProgress(uint32_t totalBytesSent) override;
    void ReportDone() override;

private:
    void StartConnection(const WWWConnectionFunctions& functions, const uint8_t* postData, int32_t postLength,
                         const HeaderMap& headers);
    // Destroys the connection once, whoever comes first (the destructor or the clean-up).
    void EndConnection();

    void SetError(std::string text);
    // The transfer thread's body: reads the file, then marks the transfer done.
    void ReadFile(const std::string& path);
    void FinishTransfer();

    // The common state, in its order (the URL is the text).
    uint64_t m_Word = 0;
    uint8_t m_Byte = 0;
    std::string m_Url;
    mutable Mutex m_ErrorLock;
    uint8_t m_Flag;
    uint64_t m_First;
    uint64_t m_Second;
    uint32_t m_Value;
    uint32_t m_Mode = 2;
    uint64_t m_Reserved[3] = {0, 0, 0};
    std::atomic<int32_t> m_RefCount{1};

    // Written by the transfer alone under m_BufferLock, read by others under it or once
    // m_TransferDone is set.
    std::vector<uint8_t> m_Data;
    mutable Mutex m_BufferLock;
    std::atomic<uint64_t> m_ExpectedLength{0};
    // Set before the transfer starts.
    uint64_t m_MaximumDownloadSize = DownloadHandlerBuffer::kDefaultMaximumSize;
    Object* m_AudioClip = nullptr;
    // Also written by GetError, once, from a failed download operation.
    mutable std::string m_Error;
    std::atomic<bool> m_TransferDone{false};
    std::atomic<bool> m_Cancelled{false};
    // The http(s) half, from Create to the destructor; its connection ends once, under
    // m_ConnectionLock.
    Mutex m_ConnectionLock;
    PlatformWebRequest* m_Web = nullptr;
    bool m_ConnectionEnded = false;
    // The response, under m_ErrorLock.
    int64_t m_Status = 0;
    std::optional<std::string> m_HeaderText;
    std::atomic<uint32_t> m_BytesSent{0};
    uint32_t m_PostLength = 0;
    std::atomic<int32_t> m_ThreadPriority{2};
    // The streamed asset bundle: probed and fed on the transfer's thread.
    std::atomic<WWWDownloadOperation*> m_DownloadOperation{nullptr};
    bool m_StreamProbed = false;
    size_t m_BytesFed = 0;
    int32_t m_Type = kOrdinaryRequest;
    int32_t m_SecurityPolicy = kPolicyAllowed;
};

// The web requests' runtime module: at clean-up the transfers still running are cancelled and
// their threads joined, before the engine under them goes.
void RegisterWebRequestModule(RuntimeCallbackRegistry& registry);
