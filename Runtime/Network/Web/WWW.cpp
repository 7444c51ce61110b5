#include "Runtime/Network/Web/WWW.h"

#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Network/Web/PlatformWebRequest.h"
#include "Runtime/Network/Web/WWWDownloadOperation.h"
#include "Runtime/Persistence/SerializedFile.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <list>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kReadBlockSize = 64 * 1024;
constexpr char kVersionHeader[] = "X-Mirel-Version";

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The scheme of a URL (letters, then letters, digits, "+", "-" or "."), before its colon; empty
// when the text does not begin with one.
std::string_view SchemeOf(std::string_view url)
{
    if (url.empty() || !IsAsciiLetter(url[0]))
        return {};
    for (size_t i = 1; i < url.size(); ++i)
    {
        const char c = url[i];
        if (c == ':')
            return url.substr(0, i);
        if (!IsAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

std::string SystemErrorText(int error)
{
    return std::system_category().message(error);
}

// The transfers' threads. Each is joined by the first start after it has ended, or at clean-up,
// so that none outlives the engine under it. A transfer releases its request only after marking
// itself ended under the lock, so a transfer seen running under the lock still holds its request.
struct Transfer
{
    std::thread thread;
    WWW* request = nullptr;
    bool ended = false;
};

struct TransferThreads
{
    Mutex lock;
    // A list: the threads refer to their own entries, which must not move.
    std::list<Transfer> running;
    // The requests whose connection may still run, each until its destructor.
    std::list<WWW*> connected;
};

TransferThreads& GetTransferThreads()
{
    static TransferThreads threads;
    return threads;
}

// Under the lock.
void ReapEndedTransfers(TransferThreads& threads)
{
    for (auto it = threads.running.begin(); it != threads.running.end();)
    {
        if (!it->ended)
        {
            ++it;
            continue;
        }
        it->thread.join();
        it = threads.running.erase(it);
    }
}

void CleanupTransfers(void*)
{
    WWW::EndTransfers();
}

// What one CallWhenDone wait holds.
struct DoneWait
{
    WWW* request;
    WWW::Continue callback;
    Object* object;
    // The key of the delayed call, kept: the callback may destroy the object.
    InstanceID objectID;
    void* userData;
    WWW::Cleanup cleanup;
};

bool IsThisWait(void* entryUserData, void* callerData)
{
    return entryUserData == callerData;
}

void EndWait(void* userData)
{
    auto* wait = static_cast<DoneWait*>(userData);
    WWW::Release(wait->request);
    if (wait->cleanup != nullptr)
        wait->cleanup(wait->userData);
    MIREL_DELETE(wait, kMemWebRequest);
}
} // namespace

WWW::WWW(uint8_t flag, uint64_t first, uint64_t second, uint32_t value)
    : m_Flag(flag)
    , m_First(first)
    , m_Second(second)
    , m_Value(value)
{
}

WWW::~WWW()
{
    // First, while every field still stands: a report in progress ends before the connection goes.
    EndConnection();
    if (m_Web != nullptr)
    {
        {
            TransferThreads& threads = GetTransferThreads();
            Mutex::AutoLock lock(threads.lock);
            threads.connected.remove(this);
        }
        MIREL_DELETE(m_Web, kMemWebRequest);
    }
    if (WWWDownloadOperation* operation = m_DownloadOperation.load(std::memory_order_acquire))
        operation->Release();
}

WWW::CommonState WWW::GetCommonState() const
{
    return {m_Word,  m_Byte, m_Flag, m_First, m_Second, m_Value, m_Mode, {m_Reserved[0], m_Reserved[1], m_Reserved[2]},
            m_RefCount.load()};
}

WWW* WWW::Create(std::string_view url, const uint8_t* postData, int32_t postLength, const WWWHeaderDictionary& headers,
                 bool cached, uint64_t cacheVersionLow, uint64_t cacheVersionHigh, uint32_t expectedCRC,
                 uint64_t maximumDownloadSize)
{
    WWW* request = MIREL_NEW(WWW, kMemWebRequest, cached ? 1 : 0, cacheVersionLow, cacheVersionHigh, expectedCRC);
    request->m_Url = url;
    request->m_MaximumDownloadSize = std::min<uint64_t>(maximumDownloadSize, kMaxDownloadSize);
    const std::string_view scheme = SchemeOf(url);
    const WWWConnectionFunctions* connections = GetWWWConnectionFunctions();
    if (connections != nullptr && (EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https")))
    {
        request->StartConnection(*connections, postData, postLength, RequestHeaders(url, headers));
        return request;
    }
    std::string path;
    std::string error;
    if (!FileUrlToPath(request->m_Url, path, error))
    {
        request->SetError(std::move(error));
        request->FinishTransfer();
        return request;
    }
    AddRef(request);
    TransferThreads& threads = GetTransferThreads();
    Mutex::AutoLock lock(threads.lock);
    ReapEndedTransfers(threads);
    Transfer& transfer = threads.running.emplace_back();
    transfer.request = request;
    try
    {
        transfer.thread = std::thread([&transfer, &threads, request, path = std::move(path)] {
            request->ReadFile(path);
            {
                Mutex::AutoLock ending(threads.lock);
                transfer.ended = true;
            }
            Release(request);
        });
    }
    catch (const std::system_error& failure)
    {
        threads.running.pop_back();
        request->SetError(std::string("Could not start the transfer: ") + failure.what());
        request->FinishTransfer();
        Release(request);
    }
    return request;
}

HeaderMap WWW::RequestHeaders(std::string_view url, const WWWHeaderDictionary& headers)
{
    // In byte order first, as the caller's names compare: "X-Mirel-Version" sorts before a
    // lower-case twin, so the engine's entry is the one kept below.
    std::map<std::string, std::string, std::less<>> exact;
    for (const auto& field : headers)
        exact[field.first] = field.second;
    if (url.size() >= 4 && url.substr(0, 4) == "http")
        exact[kVersionHeader] = kSerializedFileEngineVersion;
    HeaderMap sent;
    for (auto& field : exact)
        sent.emplace(field.first, std::move(field.second));
    return sent;
}

void WWW::StartConnection(const WWWConnectionFunctions& functions, const uint8_t* postData, int32_t postLength,
                          const HeaderMap& headers)
{
    {
        TransferThreads& threads = GetTransferThreads();
        Mutex::AutoLock lock(threads.lock);
        threads.connected.push_back(this);
    }
    m_PostLength = postData != nullptr && postLength > 0 ? static_cast<uint32_t>(postLength) : 0;
    // The transfer starts in there; its reports may come before the pointer is stored, and only
    // reach the platform request itself.
    PlatformWebRequest* web = MIREL_NEW(PlatformWebRequest, kMemWebRequest, *this, functions, m_Url, postData,
                                        postLength, headers, m_MaximumDownloadSize);
    Mutex::AutoLock lock(m_ConnectionLock);
    m_Web = web;
}

void WWW::EndConnection()
{
    PlatformWebRequest* web;
    {
        Mutex::AutoLock lock(m_ConnectionLock);
        if (m_ConnectionEnded)
            return;
        m_ConnectionEnded = true;
        web = m_Web;
    }
    // Outside the lock: destroying waits for a report in progress, which may take it.
    if (web != nullptr)
        web->GetTransport().DestroyConnection();
}

void WWW::EndTransfers()
{
    TransferThreads& threads = GetTransferThreads();
    std::list<Transfer> ending;
    {
        Mutex::AutoLock lock(threads.lock);
        // No connection reports into the engine after its clean-up.
        for (WWW* request : threads.connected)
        {
            request->Cancel();
            request->EndConnection();
        }
        // A transfer that has not ended still holds its request.
        for (Transfer& transfer : threads.running)
        {
            if (!transfer.ended)
                transfer.request->Cancel();
        }
        ending.splice(ending.end(), threads.running);
    }
    for (Transfer& transfer : ending)
        transfer.thread.join();
}

void WWW::AddRef(WWW* request)
{
    request->m_RefCount.fetch_add(1, std::memory_order_seq_cst);
}

void WWW::Release(WWW* request)
{
    if (request->m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        MIREL_DELETE(request, kMemWebRequest);
}

void WWW::Destroy(WWW* request, bool cancel)
{
    // Cancelling only raises a flag that the transfer reads between blocks, so the caller never
    // waits for it here.
    if (cancel)
        request->Cancel();
    Release(request);
}

void WWW::CallWhenDone(WWW* request, Continue callback, Object* object, void* userData, Cleanup cleanup)
{
    const InstanceID id = object != nullptr ? object->GetInstanceID() : 0;
    DoneWait* wait =
        MIREL_NEW(DoneWait, kMemWebRequest, DoneWait{request, callback, object, id, userData, cleanup});
    AddRef(request);
    GetDelayedCallManager().Schedule(&PollDone, id, wait, &EndWait,
                                     DelayedCallMode::Frame | DelayedCallMode::NextFrame, 0.0f, -1.0f);
}

void WWW::PollDone(Object*, void* userData)
{
    auto* wait = static_cast<DoneWait*>(userData);
    if (!wait->request->IsDone())
        return;
    const InstanceID id = wait->objectID;
    wait->callback(wait->object, wait->userData);
    // Ends this wait alone (its clean-up frees it), whatever else the object waits for; the
    // callback may have ended it already, so the record is only compared, not read.
    GetDelayedCallManager().CancelCalls(id, &PollDone, &IsThisWait, wait);
}

bool WWW::IsDone() const
{
    if (m_Cancelled.load(std::memory_order_acquire))
        return true;
    if (const WWWDownloadOperation* operation = GetDownloadOperation())
        return operation->IsDone();
    if (m_Web != nullptr)
        return m_Web->IsTransferDone();
    return m_TransferDone.load(std::memory_order_acquire);
}

bool WWW::IsDownloadComplete() const
{
    if (m_Cancelled.load(std::memory_order_acquire))
        return false;
    if (m_Web != nullptr)
    {
        if (!m_Web->GetBuffer().IsComplete() || !m_Web->GetTransport().GetErrorText().empty())
            return false;
    }
    else if (!m_TransferDone.load(std::memory_order_acquire))
        return false;
    Mutex::AutoLock lock(m_ErrorLock);
    return m_Error.empty();
}

std::optional<std::string> WWW::GetError() const
{
    if (m_Web != nullptr)
    {
        std::string text = m_Web->GetTransport().GetErrorText();
        if (!text.empty())
            return text;
    }
    Mutex::AutoLock lock(m_ErrorLock);
    if (m_Error.empty())
    {
        const WWWDownloadOperation* operation = GetDownloadOperation();
        if (operation == nullptr || !operation->IsFailed())
            return std::nullopt;
        // Kept from now on; the URL without its credentials, which an error text must not show.
        m_Error = std::string(operation->GetErrorMessage().c_str()) + " URL: " + UrlWithoutUserInfo(m_Url);
    }
    return m_Error;
}

std::string WWW::UrlWithoutUserInfo(std::string_view url)
{
    const size_t authority = url.find("://");
    if (authority == std::string_view::npos)
        return std::string(url);
    const size_t start = authority + 3;
    const size_t end = url.find_first_of("/?#", start);
    const std::string_view host = url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    const size_t at = host.rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

bool WWW::IsArchiveSignature(const uint8_t* bytes, size_t size)
{
    for (const std::string_view signature : {"MirelFS", "MirelWeb", "MirelRaw", "MirelArchive"})
    {
        if (size > signature.size() && std::memcmp(bytes, signature.data(), signature.size()) == 0 &&
            bytes[signature.size()] == '\0')
            return true;
    }
    return false;
}

void WWW::FeedDownloadOperation(const PlatformDownloadBuffer& buffer, bool finished)
{
    if (!m_StreamProbed)
    {
        bool archive;
        {
            Mutex::AutoLock lock(m_BufferLock);
            // The signature is read once its terminator, the longest signature's length or the end
            // has arrived: a network may deliver the first bytes in pieces of any size.
            const uint8_t* bytes = buffer.GetData();
            const size_t size = static_cast<size_t>(buffer.GetSize());
            const size_t decisive = std::string_view("MirelArchive").size() + 1;
            if (!finished && size < decisive && (size == 0 || std::memchr(bytes, 0, size) == nullptr))
                return;
            archive = IsArchiveSignature(bytes, size);
        }
        m_StreamProbed = true;
        if (archive)
        {
            auto* operation = MIREL_NEW(WWWDownloadOperation, kMemFile, core::string(m_Url.c_str()), m_First,
                                        m_Second, m_Value, m_Flag != 0);
            operation->SetPriority(GetThreadPriority());
            operation->AddRef();
            m_DownloadOperation.store(operation, std::memory_order_release);
        }
    }
    WWWDownloadOperation* operation = GetDownloadOperation();
    if (operation == nullptr)
        return;
    Mutex::AutoLock lock(m_BufferLock);
    const size_t size = static_cast<size_t>(buffer.GetSize());
    operation->Feed(buffer.GetData() + m_BytesFed, static_cast<uint32_t>(size - m_BytesFed), finished);
    m_BytesFed = size;
}

uint64_t WWW::GetDownloadOperationExpectedSize() const
{
    const WWWDownloadOperation* operation = GetDownloadOperation();
    return operation != nullptr ? operation->GetExpectedSize() : 0;
}

void WWW::SetThreadPriority(int32_t priority)
{
    m_ThreadPriority.store(priority, std::memory_order_relaxed);
    if (WWWDownloadOperation* operation = GetDownloadOperation())
        operation->SetPriority(priority);
}

double WWW::GetETA() const
{
    return m_Web != nullptr ? m_Web->GetETA() : 0.0;
}

int32_t WWW::GetErrorCode() const
{
    return m_Web != nullptr ? m_Web->GetTransport().GetErrorCode() : 0;
}

const uint8_t* WWW::GetData() const
{
    // Readers take the bytes once they are all there: a growing buffer may move.
    if (m_Web != nullptr)
        return m_Web->GetBuffer().IsComplete() ? m_Web->GetBuffer().GetData() : nullptr;
    return m_TransferDone.load(std::memory_order_acquire) ? m_Data.data() : nullptr;
}

size_t WWW::GetSize() const
{
    if (m_Web != nullptr)
        return m_Web->GetBuffer().IsComplete() ? static_cast<size_t>(m_Web->GetBuffer().GetSize()) : 0;
    return m_TransferDone.load(std::memory_order_acquire) ? m_Data.size() : 0;
}

const uint8_t* WWW::GetBufferData() const
{
    return m_Web != nullptr ? m_Web->GetBuffer().GetData() : m_Data.data();
}

size_t WWW::GetBufferSize() const
{
    return m_Web != nullptr ? static_cast<size_t>(m_Web->GetBuffer().GetSize()) : m_Data.size();
}

float WWW::GetProgress() const
{
    if (m_Web != nullptr)
    {
        Mutex::AutoLock lock(m_BufferLock);
        return m_Web->GetBuffer().GetProgress();
    }
    if (IsDownloadComplete())
        return 1.0f;
    const uint64_t expected = m_ExpectedLength.load(std::memory_order_relaxed);
    if (expected == 0)
        return 0.0f;
    Mutex::AutoLock lock(m_BufferLock);
    return float(std::min<double>(double(m_Data.size()) / double(expected), 1.0));
}

void WWW::Cancel()
{
    m_Cancelled.store(true, std::memory_order_release);
    Mutex::AutoLock lock(m_ConnectionLock);
    if (m_Web != nullptr && !m_ConnectionEnded)
        m_Web->GetTransport().Abort();
}

void WWW::BlockUntilDone()
{
    if (m_Web != nullptr)
        m_Web->GetTransport().Wait();
    else
    {
        while (!m_TransferDone.load(std::memory_order_acquire) && !m_Cancelled.load(std::memory_order_acquire))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (WWWDownloadOperation* operation = GetDownloadOperation())
        operation->Wait();
}

void WWW::FailTransfer(std::string text)
{
    SetError(std::move(text));
    Cancel();
    FinishTransfer();
}

float WWW::GetUploadProgress() const
{
    if (m_Web != nullptr)
        return m_Web->GetUploadProgress();
    if (IsDownloadComplete())
        return 1.0f;
    if (m_PostLength == 0)
        return 0.0f;
    const uint32_t sent = m_BytesSent.load(std::memory_order_relaxed);
    return float(std::min<double>(double(sent) / double(m_PostLength), 1.0));
}

int64_t WWW::GetResponseStatus() const
{
    if (m_Web != nullptr)
        return m_Web->GetStatus().GetStatusCode();
    Mutex::AutoLock lock(m_ErrorLock);
    return m_Status;
}

std::string WWW::GetResponseHeaders() const
{
    if (m_Web != nullptr)
        return m_Web->FormatResponseHeaders();
    Mutex::AutoLock lock(m_ErrorLock);
    HeaderMap headers;
    if (m_HeaderText)
        ParseHeaders(headers, m_HeaderText->c_str());
    return FormatHeaders(headers);
}

void WWW::ReportError(int32_t, const char* message)
{
    SetError(message != nullptr && message[0] != '\0' ? message : "Unknown error");
}

void WWW::ReportResponse(int64_t status, uint64_t expectedLength, const char* headerText)
{
    {
        Mutex::AutoLock lock(m_ErrorLock);
        m_Status = status;
        m_HeaderText = headerText != nullptr ? std::optional<std::string>(headerText) : std::nullopt;
    }
    // The server's length is a claim, not bytes: room is made for at most a bounded share of it,
    // and the data itself is held to the request's maximum as it comes.
    constexpr uint64_t kMostReserved = 64u << 20;
    m_ExpectedLength.store(expectedLength, std::memory_order_relaxed);
    Mutex::AutoLock lock(m_BufferLock);
    if (expectedLength != 0 && !m_Cancelled.load(std::memory_order_acquire))
        m_Data.reserve(
            static_cast<size_t>(std::min<uint64_t>({expectedLength, kMostReserved, m_MaximumDownloadSize})));
}

void WWW::SetMaximumDownloadSize(uint64_t bytes)
{
    m_MaximumDownloadSize = std::min<uint64_t>(bytes, kMaxDownloadSize);
}

void WWW::ReportData(const uint8_t* bytes, uint32_t count, uint32_t expectedLength)
{
    if (m_Cancelled.load(std::memory_order_acquire) || m_TransferDone.load(std::memory_order_acquire))
        return;
    if (expectedLength != 0)
        m_ExpectedLength.store(expectedLength, std::memory_order_relaxed);
    {
        Mutex::AutoLock lock(m_BufferLock);
        if (m_Data.size() <= m_MaximumDownloadSize && count <= m_MaximumDownloadSize - m_Data.size())
        {
            m_Data.insert(m_Data.end(), bytes, bytes + count);
            return;
        }
        m_Data = {};
    }
    FailTransfer("The download is larger than a download may be");
}

void WWW::ReportUploadProgress(uint32_t totalBytesSent)
{
    m_BytesSent.store(totalBytesSent, std::memory_order_relaxed);
}

void WWW::ReportDone()
{
    FinishTransfer();
}

void WWW::SetError(std::string text)
{
    Mutex::AutoLock lock(m_ErrorLock);
    m_Error = std::move(text);
}

void WWW::FinishTransfer()
{
    m_TransferDone.store(true, std::memory_order_release);
}

bool WWW::FileUrlToPath(std::string_view url, std::string& path, std::string& error)
{
    path.clear();
    const std::string_view scheme = SchemeOf(url);
    if (scheme.empty())
    {
        error = "Malformed URL: " + std::string(url);
        return false;
    }
    if (!EqualsIgnoringCase(scheme, "file"))
    {
        error = "Unsupported URL scheme '" + std::string(scheme) + "': only file URLs can be loaded here";
        return false;
    }
    std::string_view rest = url.substr(scheme.size() + 1);
    if (rest.substr(0, 2) != "//")
    {
        error = "Malformed URL: " + std::string(url);
        return false;
    }
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    std::string_view encoded = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
    encoded = encoded.substr(0, encoded.find_first_of("?#"));
    // Another host names a file on another machine.
    if (!host.empty() && !EqualsIgnoringCase(host, "localhost"))
    {
        error = "Network file shares are not supported: " + std::string(url);
        return false;
    }
    if (encoded.empty())
    {
        error = "Malformed URL: " + std::string(url);
        return false;
    }
    path.reserve(encoded.size());
    for (size_t i = 0; i < encoded.size(); ++i)
    {
        char c = encoded[i];
        if (c == '%')
        {
            const int high = i + 2 < encoded.size() ? HexValue(encoded[i + 1]) : -1;
            const int low = high >= 0 ? HexValue(encoded[i + 2]) : -1;
            if (low < 0)
            {
                error = "Malformed URL: " + std::string(url);
                path.clear();
                return false;
            }
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0')
        {
            error = "Malformed URL: " + std::string(url);
            path.clear();
            return false;
        }
        path.push_back(c);
    }
    // So does a path that begins with the two slashes of a share, written out or escaped.
    if (path.compare(0, 2, "//") == 0)
    {
        error = "Network file shares are not supported: " + std::string(url);
        path.clear();
        return false;
    }
    return true;
}

void WWW::ReadFile(const std::string& path)
{
    // Not blocking on open: a FIFO or a device must not hold the transfer before it is refused.
    int descriptor;
    do
        descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
    {
        SetError("Could not read '" + path + "': " + SystemErrorText(errno));
        FinishTransfer();
        return;
    }
    struct stat facts = {};
    if (::fstat(descriptor, &facts) != 0 || !S_ISREG(facts.st_mode))
    {
        SetError("Could not read '" + path + "': not a regular file");
        ::close(descriptor);
        FinishTransfer();
        return;
    }
    if (facts.st_size < 0 || static_cast<uint64_t>(facts.st_size) > kMaxDownloadSize)
    {
        SetError("Could not read '" + path + "': the file is larger than a download may be");
        ::close(descriptor);
        FinishTransfer();
        return;
    }
    // The size is a hint: the file may change while it is read, and the cap holds either way.
    m_ExpectedLength.store(static_cast<uint64_t>(facts.st_size), std::memory_order_relaxed);
    {
        Mutex::AutoLock lock(m_BufferLock);
        m_Data.reserve(static_cast<size_t>(facts.st_size));
    }
    std::string failure;
    // Read into a block of its own and appended under the buffer lock: readers of a running
    // download never see bytes that have not arrived.
    std::vector<uint8_t> block(kReadBlockSize);
    for (;;)
    {
        if (m_Cancelled.load(std::memory_order_acquire))
        {
            failure = "Cancelled";
            break;
        }
        const ssize_t got = ::read(descriptor, block.data(), block.size());
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            failure = "Could not read '" + path + "': " + SystemErrorText(errno);
            break;
        }
        if (got == 0)
            break;
        Mutex::AutoLock lock(m_BufferLock);
        // One byte past the cap shows a file that grew beyond it.
        if (static_cast<size_t>(got) > kMaxDownloadSize - m_Data.size())
        {
            m_Data = {};
            failure = "Could not read '" + path + "': the file is larger than a download may be";
            break;
        }
        m_Data.insert(m_Data.end(), block.data(), block.data() + got);
    }
    ::close(descriptor);
    if (!failure.empty())
        SetError(std::move(failure));
    FinishTransfer();
}

void RegisterWebRequestModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(nullptr, &CleanupTransfers, 0, nullptr);
    // A request holds its own reference, so a transfer still feeding outlives the list's.
    RegisterWWWDownloadOperations(registry);
}
