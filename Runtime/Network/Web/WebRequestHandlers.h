#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

// The platform-independent parts of a web transfer: the upload handler that supplies the body,
// the download handler that collects the response body and reports progress, and the status
// helper that holds and classifies the HTTP status. The transfer's thread writes the handlers and
// the main thread reads them; only the reference counts are synchronised here, the owner orders
// the rest (WWW.h).

// A handler's script twin is held through a GC handle that the scripting layer makes and sets on
// the handler; the handler frees it when destroyed, through the release the scripting layer installs
// (this layer sits below it). Without an installed release a link is dropped unfreed.
using WebHandlerScriptLinkRelease = void (*)(uint32_t handle);
void SetWebHandlerScriptLinkRelease(WebHandlerScriptLinkRelease release);

// Supplies a request body. Reference counted (1 at construction): the owner drops its reference
// with ReleaseHandler, and the last one destroys the handler.
class UploadHandler
{
public:
    // What Read answers when there is nothing to send at all.
    static constexpr uint32_t kNothingToSend = 0xFFFFFFFFu;

    UploadHandler() = default;
    // Frees the script link.
    virtual ~UploadHandler();
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    // The GC handle of the script twin, 0 when none; a second link frees the first.
    void SetScriptLink(uint32_t handle);
    uint32_t GetScriptLink() const { return m_ScriptLink; }

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    // True when this was the last reference.
    bool DropRef() { return m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1; }

    // Back to the first byte.
    virtual void Reset() = 0;
    // Copies up to elementSize × count bytes: the count copied, 0 at the end, kNothingToSend.
    virtual uint32_t Read(void* destination, size_t elementSize, size_t count) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    // The transport's count of body bytes written so far.
    virtual void OnBytesSent(uint32_t totalBytesSent) { (void)totalBytesSent; }

private:
    std::atomic<int32_t> m_RefCount{1};
    uint32_t m_ScriptLink = 0;
};

// The body as one owned block, copied at construction.
class UploadHandlerRaw : public UploadHandler
{
public:
    // Null bytes or a length of 0 make an empty handler, which has nothing to send.
    UploadHandlerRaw(const void* bytes, size_t length);
    ~UploadHandlerRaw() override;

    void Reset() override { m_Position = 0; }
    uint32_t Read(void* destination, size_t elementSize, size_t count) override;
    uint64_t GetRemaining() const override { return m_Position < m_Size ? m_Size - m_Position : 0; }
    const uint8_t* GetData() const override { return m_Data; }
    uint64_t GetPosition() const override { return m_Position; }
    // 1 for an empty body.
    float GetProgress() const override;
    uint64_t GetSize() const { return m_Size; }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Position = 0;
};

// Collects a response body. Reference counted like UploadHandler.
class DownloadHandler
{
public:
    DownloadHandler() = default;
    // Frees the script link.
    virtual ~DownloadHandler();
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    // The GC handle of the script twin, 0 when none; a second link frees the first.
    void SetScriptLink(uint32_t handle);
    uint32_t GetScriptLink() const { return m_ScriptLink; }

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    bool DropRef() { return m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1; }

    // The bytes taken; fewer than length refuses the rest.
    virtual uint32_t ReceiveData(const uint8_t* bytes, uint32_t length) = 0;
    // The length the server announced, a claim about bytes yet to come.
    virtual void ReceiveContentLength(uint64_t length) = 0;
    // The whole response has arrived.
    virtual void CompleteContent() { m_Complete.store(true, std::memory_order_release); }
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetExpectedSize() const = 0;
    virtual uint64_t GetSize() const = 0;
    virtual float GetProgress() const = 0;
    // The transfer was aborted.
    virtual void OnAbort() {}

    bool IsComplete() const { return m_Complete.load(std::memory_order_acquire); }

private:
    uint32_t m_ScriptLink = 0;
    std::atomic<bool> m_Complete{false};
    std::atomic<int32_t> m_RefCount{1};
};

// Drops the owner's reference; the last one destroys the handler (allocated under "WebRequest").
void ReleaseHandler(UploadHandler* handler);
void ReleaseHandler(DownloadHandler* handler);

// Collects the body in memory. Room is made for the announced length, but never more than
// kMostReserved at once nor than the maximum size: the announcement is the server's claim, the
// bytes are what counts. The bytes stop at the handler's maximum size (kDefaultMaximumSize unless
// its owner asks for more): a body that would pass it is refused (ReceiveData answers 0, which
// ends the transfer) and what came before it is kept. Room
// of 8 MB and more is advised for huge pages, whole, so the bytes land with few page faults and a
// growing room keeps one mapping the system can move without copying.
class DownloadHandlerBuffer : public DownloadHandler
{
public:
    static constexpr uint64_t kMostReserved = 64u << 20;
    // The game's own requests are texts of a few kilobytes; a body is held up to four times over
    // (these bytes, the script's copy, its text in UTF-16), and 16 MB so held still fits beside
    // the game. A hostile or broken server gets no more of its memory.
    static constexpr uint64_t kDefaultMaximumSize = uint64_t{16} << 20;

    DownloadHandlerBuffer();

    uint32_t ReceiveData(const uint8_t* bytes, uint32_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    const uint8_t* GetData() const override { return m_Data.data(); }
    // The announced length, or the room made when more has arrived; 0 while none was announced.
    uint64_t GetExpectedSize() const override;
    uint64_t GetSize() const override { return m_Data.size(); }
    // 1 once complete; else the share of the expected size; 0.5 while nothing is expected.
    float GetProgress() const override;
    uint64_t GetBytesReceived() const { return m_BytesReceived; }
    void SetMaximumSize(uint64_t bytes) { m_MaximumSize = bytes; }
    uint64_t GetMaximumSize() const { return m_MaximumSize; }

protected:
    // For a subclass that checks the bytes before they are appended.
    bool Append(const uint8_t* bytes, uint32_t length);

private:
    uint64_t m_BytesReceived = 0;
    uint64_t m_Announced = 0;
    uint64_t m_MaximumSize = kDefaultMaximumSize;
    dynamic_array<uint8_t> m_Data;
};

// The response status and its classes.
class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    virtual int64_t GetStatusCode() const { return m_StatusCode.load(std::memory_order_acquire); }
    virtual int SetStatusCode(int64_t code)
    {
        m_StatusCode.store(code, std::memory_order_release);
        return 0;
    }
    virtual bool IsError() const { return GetStatusCode() >= 400; }
    virtual bool IsFinal() const;
    // 300-307 but 304 (not modified) and 306 (unused).
    virtual bool IsRedirect() const { return IsRedirectStatus(GetStatusCode()); }

    static bool IsRedirectStatus(int64_t code) { return code >= 300 && code <= 307 && code != 304 && code != 306; }

private:
    // Written by the transfer's thread, read by the main thread.
    std::atomic<int64_t> m_StatusCode{0};
};
