#pragma once

#include "Runtime/Core/Containers/String.h"

#include <atomic>
#include <cstdint>

// The streamed asset bundle of a web download: received bytes fed into a bundle stream load as
// they arrive, and the process-wide list of operations that the player loop integrates once per
// frame.

class AssetBundleLoadFromStreamAsyncOperation;
class RuntimeCallbackRegistry;

// Made by a web request (WWW.h) whose first bytes carry an archive signature. The bytes go to an
// AssetBundleLoadFromStreamAsyncOperation on the transfer's thread (Feed); once every byte has
// arrived without failure the next IntegrateAll on the main thread hands the stream load to the
// preload manager, which loads the bundle, and takes the operation off the live list.
//
// References: one for the live list from construction, one per holder (the request); the list
// links and the count change only under the list lock, which is recursive. A failed operation is
// never integrated and stays listed until the engine's clean-up drops the list's references.
// The flags are written by the feeding thread and read with acquire order elsewhere.
class WWWDownloadOperation
{
public:
    // cacheVersion is the two halves of the bundle's cache hash; cached makes the bundle go into
    // the cache under the name of its URL and version. expectedCRC 0 checks nothing.
    WWWDownloadOperation(const core::string& url, uint64_t cacheVersionLow, uint64_t cacheVersionHigh,
                         uint32_t expectedCRC, bool cached);
    WWWDownloadOperation(const WWWDownloadOperation&) = delete;
    WWWDownloadOperation& operator=(const WWWDownloadOperation&) = delete;

    void AddRef();
    // The last reference frees the operation, and with it the stream load's references.
    void Release();

    void SetPriority(int32_t priority);
    // length bytes more; finished once, after the last bytes (length may be 0). A failure is kept
    // with its message; later feeds still count but reach nothing.
    void Feed(const uint8_t* bytes, uint32_t length, bool finished);
    bool IsDone() const;
    bool IsFailed() const { return m_Failed.load(std::memory_order_acquire); }
    bool IsStoredInCache() const { return m_StoredInCache.load(std::memory_order_acquire); }
    // The stream load's message after a failure; empty otherwise.
    core::string GetErrorMessage() const;
    // The archive size the header gave so far; 0 before it arrived.
    uint64_t GetExpectedSize() const;
    // 64-bit: a download may pass 4 GiB.
    uint64_t GetBytesFed() const { return m_BytesFed.load(std::memory_order_acquire); }
    bool IsListed() const;
    AssetBundleLoadFromStreamAsyncOperation* GetStreamOperation() const { return m_StreamOperation; }

    // Blocks the calling thread (1 ms steps) until every byte arrived, then integrates.
    void Wait();
    // Main thread, once per frame: every listed operation in list order.
    static void IntegrateAll();
    void Integrate();

    // The operations not yet freed, for the tests' account of the clean-up.
    static int32_t GetLiveCount();
    // The engine's clean-up: drops the list's reference of every listed operation.
    static void Shutdown();

    // Only through the last Release.
    ~WWWDownloadOperation();

private:
    void Fail(const core::string& message);
    void Unlink();

public:
    // A place in the live list; the list's sentinel is one without an operation.
    struct Node
    {
        Node* previous = nullptr;
        Node* next = nullptr;
        WWWDownloadOperation* operation = nullptr;
    };

private:
    Node m_Node;
    int32_t m_RefCount = 1;
    std::atomic<uint64_t> m_BytesFed{0};
    std::atomic<bool> m_Integrated{false};
    std::atomic<bool> m_AllDataReceived{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_StoredInCache{false};
    // Written before m_Failed is published.
    core::string m_ErrorMessage;
    AssetBundleLoadFromStreamAsyncOperation* m_StreamOperation = nullptr;
};

// The download operations' clean-up, in the web requests' module.
void RegisterWWWDownloadOperations(RuntimeCallbackRegistry& registry);
