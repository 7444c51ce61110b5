/*
 * Runs a single web transfer through a table of connection functions and passes what the
 * connection reports to the upload and download handlers. Start stores the handlers and receiver,
 * creates the connection, reads the whole body into memory and sends it. The Report methods then
 * record status, headers and errors and forward the data, until ReportDone lets go of the download
 * handler. One lock guards the connection pointer that Abort, Wait, IsFinished and
 * DestroyConnection share, another the error text.
 */
#include "Runtime/Network/Web/PlatformWebTransport.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Network/Web/WebRequestHandlers.h"

#include <utility>

int32_t MapPlatformError(int32_t platformCode)
{
    // The range stops short of -1200, which has its own case: -1203 gives 23, but -1200 gives 16.
    // Codes not listed, such as 404, fall through to 2.
    if (platformCode >= -1206 && platformCode <= -1201)
        return 23;
    switch (platformCode)
    {
    case -999:
        return 17;
    case -1003:
        return 7;
    case -1004:
        return 8;
    case -1007:
        return 18;
    case -1009:
        return 38;
    case -1010:
        return 30;
    case -1015:
    case -1016:
        return 26;
    case -1102:
        return 12;
    case -1200:
        return 16;
    case -3003:
        return 11;
    case -72007:
        return 14;
    case 122:
        return 27;
    case 300:
        return 20;
    case 303:
        return 32;
    case 305:
        return 5;
    case 306:
        return 6;
    default:
        return 2;
    }
}

PlatformWebTransport::~PlatformWebTransport()
{
    DestroyConnection();
}

// The custom name is borrowed from customMethod, so the pointer holds only while that string lives
// unchanged. Values outside the enum, negative ones included, give "unknown".
const char* PlatformWebTransport::MethodName(int32_t method, const std::string& customMethod)
{
    switch (static_cast<uint32_t>(method))
    {
    case kGet:
        return "GET";
    case kPost:
        return "POST";
    case kPut:
        return "PUT";
    case kHead:
        return "HEAD";
    case kCustom:
        return customMethod.c_str();
    default:
        return "unknown";
    }
}

int32_t PlatformWebTransport::Start(const std::string& url, int64_t completeOnFinishKey, int32_t method,
                                    const std::string& customMethod, const HeaderMap* headers,
                                    UploadHandler* uploadHandler, DownloadHandler* downloadHandler,
                                    const WebResponseReceiver* receiver, bool manualRedirect)
{
    if (IsAborted())
        return kErrorAborted;
    WWWHeaderDictionary dictionary;
    if (headers != nullptr)
    {
        dictionary.reserve(headers->size());
        for (const auto& field : *headers)
            dictionary.push_back(field);
    }
    // Handlers and receiver are stored before the connection exists, because its reports arrive on
    // another thread and read these fields, some of them without a lock.
    m_UploadHandler = uploadHandler;
    m_DownloadHandler.store(downloadHandler, std::memory_order_release);
    if (receiver != nullptr)
    {
        m_Receiver = *receiver;
        m_HasReceiver = true;
    }
    m_CompleteOnFinish.store(completeOnFinishKey == -1 && downloadHandler != nullptr, std::memory_order_release);

    WWWConnection* connection =
        m_Functions.create(static_cast<WWWTransport*>(this), MethodName(method, customMethod), dictionary, url.c_str());
    {
        // From here on Abort and DestroyConnection can reach the connection. The failure returns
        // below leave it in place, to be released by DestroyConnection, at the latest from the
        // destructor.
        Mutex::AutoLock lock(m_ConnectionLock);
        m_Connection = connection;
    }
    dynamic_array<uint8_t> body(kMemTempAlloc);
    if (uploadHandler != nullptr)
    {
        const uint64_t remaining = uploadHandler->GetRemaining();
        // A request body is a script byte array; anything larger is no body this shell can send.
        if (remaining > 0x7FFFFFFFu || !body.resize_uninitialized(static_cast<size_t>(remaining)))
            return kErrorAborted;
        size_t got = 0;
        // Read may deliver less than asked: a body of 10 bytes can come as 6 and then 4.
        // kNothingToSend is tested before the addition so that it is never counted as a length.
        while (got < body.size())
        {
            const uint32_t read = uploadHandler->Read(body.data() + got, 1, body.size() - got);
            if (read == UploadHandler::kNothingToSend)
                return kErrorAborted;
            if (read == 0)
                break;
            got += read;
        }
        // Cuts off the uninitialized tail when the handler ends early: 10 bytes announced but 6
        // read sends 6.
        body.resize_uninitialized(got);
    }
    const void* bytes = body.empty() ? nullptr : body.data();
    if (manualRedirect && m_Functions.sendWithManualRedirect != nullptr)
        m_Functions.sendWithManualRedirect(connection, bytes, static_cast<uint32_t>(body.size()));
    else
        m_Functions.send(connection, bytes, static_cast<uint32_t>(body.size()));
    // A failure may already have been reported while sending, so the stored code is returned, not
    // a plain 0.
    return GetErrorCode();
}

void PlatformWebTransport::Abort()
{
    {
        // Held across the shell's abort so that DestroyConnection cannot take and destroy the
        // connection meanwhile.
        Mutex::AutoLock lock(m_ConnectionLock);
        if (m_Connection != nullptr)
        {
            // Raised before the shell cancels, so data reported during the cancelling is already
            // dropped.
            m_Aborted.store(true, std::memory_order_release);
            m_Functions.abort(m_Connection);
        }
    }
    if (DownloadHandler* handler = m_DownloadHandler.load(std::memory_order_acquire))
        handler->OnAbort();
    m_ErrorCode.store(kErrorAborted, std::memory_order_release);
}

void PlatformWebTransport::DestroyConnection()
{
    WWWConnection* connection;
    {
        Mutex::AutoLock lock(m_ConnectionLock);
        // Taking the pointer out lets one caller alone destroy the connection; a later call, such
        // as the destructor's, finds null and does nothing.
        connection = std::exchange(m_Connection, nullptr);
    }
    // Outside the lock: destroying waits for a report in progress, which may take it.
    if (connection != nullptr)
    {
        m_Functions.abort(connection);
        m_Functions.destroy(connection);
    }
}

void PlatformWebTransport::Wait()
{
    WWWConnection* connection;
    {
        Mutex::AutoLock lock(m_ConnectionLock);
        connection = m_Connection;
    }
    // Waits without the lock, otherwise Abort could not get in to end the transfer being waited
    // for.
    if (connection != nullptr)
        m_Functions.wait(connection);
}

bool PlatformWebTransport::IsFinished()
{
    Mutex::AutoLock lock(m_ConnectionLock);
    return m_Connection == nullptr || m_Functions.isDone(m_Connection);
}

std::string PlatformWebTransport::GetErrorText() const
{
    Mutex::AutoLock lock(m_Lock);
    return m_ErrorText;
}

void PlatformWebTransport::ReportError(int32_t code, const char* message)
{
    // The receiver gets the raw platform code, while GetErrorCode gives the mapped one: for -1009
    // the status is -1009 and the error code 38.
    if (m_HasReceiver && m_Receiver.status != nullptr)
        m_Receiver.status->SetStatusCode(code);
    if (message != nullptr)
    {
        Mutex::AutoLock lock(m_Lock);
        m_ErrorText = message;
    }
    // Stored after the text, so a thread that sees this code also finds its message. A null
    // message leaves any earlier text standing.
    m_ErrorCode.store(MapPlatformError(code), std::memory_order_release);
}

void PlatformWebTransport::ReportResponse(int64_t status, uint64_t expectedLength, const char* headerText)
{
    if (m_HasReceiver)
    {
        // Must be set before the body arrives, since ReportData reads it back to recognise a
        // redirect.
        if (m_Receiver.status != nullptr)
            m_Receiver.status->SetStatusCode(status);
        if (headerText != nullptr && m_Receiver.headers != nullptr)
        {
            if (m_Receiver.lock != nullptr)
                m_Receiver.lock->Lock();
            ParseHeaders(*m_Receiver.headers, headerText);
            if (m_Receiver.lock != nullptr)
                m_Receiver.lock->Unlock();
        }
    }
    DownloadHandler* handler = m_DownloadHandler.load(std::memory_order_acquire);
    if (expectedLength != 0 && handler != nullptr)
        handler->ReceiveContentLength(expectedLength);
}

void PlatformWebTransport::ReportData(const uint8_t* bytes, uint32_t count, uint32_t expectedLength)
{
    if (IsAborted())
        return;
    const int64_t status = m_HasReceiver && m_Receiver.status != nullptr ? m_Receiver.status->GetStatusCode() : -1;
    // A redirect's own body is not the response the request asked for.
    if (StatusHelper::IsRedirectStatus(status))
        return;
    DownloadHandler* handler = m_DownloadHandler.load(std::memory_order_acquire);
    if (handler == nullptr)
        return;
    handler->ReceiveContentLength(expectedLength);
    handler->ReceiveData(bytes, count);
}

void PlatformWebTransport::ReportUploadProgress(uint32_t totalBytesSent)
{
    // The count is the running total, not the bytes sent since the last report.
    if (m_UploadHandler != nullptr)
        m_UploadHandler->OnBytesSent(totalBytesSent);
}

void PlatformWebTransport::ReportDone()
{
    // Swapping out both the pointer and the flag means a repeated report completes nothing twice,
    // and a later Abort no longer reaches the handler.
    DownloadHandler* handler = m_DownloadHandler.exchange(nullptr, std::memory_order_acq_rel);
    if (m_CompleteOnFinish.exchange(false, std::memory_order_acq_rel) && handler != nullptr)
        handler->CompleteContent();
}
