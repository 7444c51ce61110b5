#pragma once

#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Object;
class RuntimeCallbackRegistry;

// The engine's web request: one transfer started from a URL, whose bytes and error text can be
// read while it runs and after it ends. Scripts make one through "MirelEngine.WWW::InitWWW",
// coroutines wait for it (CallWhenDone), and it goes with its last reference.
//
// This platform carries file URLs only: "file://" with an empty host or "localhost", then the
// absolute path of one regular file on this machine, percent-escapes decoded; a query or fragment
// is not part of the path. Nothing in the URL runs or is looked up anywhere else: a network share
// (another host, or a path that begins with two slashes) is refused, and so is every other scheme,
// since there is no network transport here. A refused URL gives a request that is done at once
// with its error text. The file is read on a thread of its own, at most kMaxDownloadSize bytes.
//
// Threads: Create, the reads, CallWhenDone, Destroy and EndTransfers on the main thread; the
// transfer on its own thread, which holds a reference until it ends, so the last Release may come
// from there. The reference count is atomic; the bytes are handed over with the done flag, the
// error text under its lock. The transfer threads are joined once they have ended (by the next
// Create) and at the engine's clean-up, which cancels those still running.
class WWW
{
public:
    using Continue = void (*)(Object* object, void* userData);
    using Cleanup = void (*)(void* userData);

    // The most bytes one request takes: what a script byte array can hold.
    static constexpr size_t kMaxDownloadSize = 0x7FFFFFFF;

    // A new request with one reference, owned by the caller; the transfer has started. postData
    // may be null; a length below 1 means no body. A file transfer sends no body.
    static WWW* Create(std::string_view url, const uint8_t* postData, int32_t postLength);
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
    // The error text; none while there is no error.
    std::optional<std::string> GetError() const;
    const std::string& GetUrl() const { return m_Url; }
    // The bytes received; empty until the transfer has ended.
    const uint8_t* GetData() const;
    size_t GetSize() const;
    // Asks the transfer to stop; the request counts as done from now on.
    void Cancel();

    // Cancels the running transfers and waits for their threads.
    static void EndTransfers();

    // The absolute local path a file URL names, or false with the error text. Exposed for the
    // tests and the URL fuzzer.
    static bool FileUrlToPath(std::string_view url, std::string& path, std::string& error);

    // Made by Create and destroyed by the last Release only.
    explicit WWW(std::string_view url);
    ~WWW() = default;
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

private:

    void SetError(std::string text);
    // The transfer thread's body: reads the file, then marks the transfer done.
    void ReadFile(const std::string& path);
    void FinishTransfer();

    std::string m_Url;
    // Written by the transfer alone, read by others only once m_TransferDone is set.
    std::vector<uint8_t> m_Data;
    mutable Mutex m_ErrorLock;
    std::string m_Error;
    std::atomic<bool> m_TransferDone{false};
    std::atomic<bool> m_Cancelled{false};
    std::atomic<int32_t> m_RefCount{1};
};

// The web requests' runtime module: at clean-up the transfers still running are cancelled and
// their threads joined, before the engine under them goes.
void RegisterWebRequestModule(RuntimeCallbackRegistry& registry);
