#include "Game/Utilities/Logging/LogReport.h"

#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Core/SystemInfo.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using TextList = System::Collections::Generic::List<Ref<System::String>>;

namespace
{
constexpr const char* kReportLabels[] = {"Message: ", "Extra: ", "Kind: ", "Model: ",
                                         "Device: ", "System: ", "Host: ", "Language: "};

Ref<System::String> Literal(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

std::string Utf8(const Ref<System::String>& text)
{
    return text.IsNull() ? std::string() : text->ToUTF8();
}

// What the worker hands back; the main thread takes it when `done`.
struct SendOutcome
{
    std::mutex lock;
    bool done = false;
    std::string response;
    std::string diagnostic;
};

std::mutex g_SendsLock;
std::map<int32_t, std::shared_ptr<SendOutcome>> g_Sends;
int32_t g_LastSendId = 0;

std::shared_ptr<SendOutcome> FindSend(int32_t id)
{
    std::lock_guard<std::mutex> guard(g_SendsLock);
    auto found = g_Sends.find(id);
    return found == g_Sends.end() ? nullptr : found->second;
}

// Connects within the timeout; -1 with `timedOut` when no address answered in time.
int Connect(const std::string& host, int32_t port, bool& timedOut)
{
    timedOut = false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0)
        return -1;
    int connected = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LogReport::kTimeoutMs);
    for (addrinfo* address = addresses; address != nullptr && connected < 0; address = address->ai_next)
    {
        const int fd = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0)
            continue;
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        int result = connect(fd, address->ai_addr, address->ai_addrlen);
        if (result != 0 && errno == EINPROGRESS)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd waiting{fd, POLLOUT, 0};
            const int ready = left.count() > 0 ? poll(&waiting, 1, static_cast<int>(left.count())) : 0;
            int error = 0;
            socklen_t size = sizeof(error);
            if (ready == 0)
                timedOut = true;
            else if (ready > 0 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                result = 0;
        }
        if (result == 0)
        {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            connected = fd;
            timedOut = false;
        }
        else
        {
            close(fd);
        }
    }
    freeaddrinfo(addresses);
    return connected;
}

bool SendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size())
    {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

// One line of the answer without its break; false on an error or a time-out, true with an empty
// line when the server closed first (`closed` set).
bool ReadLine(int fd, std::string& line, bool& closed)
{
    closed = false;
    char c = 0;
    while (true)
    {
        const ssize_t n = recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
        {
            closed = line.empty();
            return true;
        }
        if (c == '\n')
            break;
        line.push_back(c);
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    // The server may answer with a byte-order mark of its own.
    if (line.rfind("\xEF\xBB\xBF", 0) == 0)
        line.erase(0, 3);
    return true;
}

void RunSend(std::shared_ptr<SendOutcome> outcome, std::string host, int32_t port, std::string payload)
{
    std::string response;
    std::string diagnostic;
    bool timedOut = false;
    const int fd = Connect(host, port, timedOut);
    if (fd < 0)
    {
        response = timedOut ? LogReport::kTimeoutText : LogReport::kFailureText;
        diagnostic = timedOut ? std::string() : std::string("Log report: cannot connect to ") + host;
    }
    else
    {
        timeval timeout{LogReport::kTimeoutMs / 1000, (LogReport::kTimeoutMs % 1000) * 1000};
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        std::string line;
        bool closed = false;
        if (!SendAll(fd, payload))
        {
            response = LogReport::kFailureText;
            diagnostic = std::string("Log report: sending failed: ") + std::strerror(errno);
        }
        else if (!ReadLine(fd, line, closed))
        {
            response = LogReport::kFailureText;
            diagnostic = std::string("Log report: no answer: ") + std::strerror(errno);
        }
        else
        {
            response = line; // empty when the server closed without a line: a failed send
        }
        close(fd);
    }
    std::lock_guard<std::mutex> guard(outcome->lock);
    outcome->response = std::move(response);
    outcome->diagnostic = std::move(diagnostic);
    outcome->done = true;
}

bool ParsePort(const std::string& text, int32_t& port)
{
    if (text.empty() || text.size() > 5)
        return false;
    int32_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535)
        return false;
    port = value;
    return true;
}

void AppendLines(std::string& out, const Ref<TextList>& lines)
{
    for (int32_t i = 0; i < lines->Count(); ++i)
        out.append(Utf8(LogReport::MaskTokens((*lines)[i]))).append("\n");
}
} // namespace

LogReport::LogReport()
    : userText(System::String::Empty())
    , extraText(System::String::Empty())
    , response(System::String::Empty())
    , hostName(System::String::Empty())
    , reportText(System::String::Empty())
    , language(System::String::Empty())
    , files(SR::New<LogFiles>())
{
}

Ref<System::String> LogReport::MaskTokens(Ref<System::String> text)
{
    if (text.IsNull())
        return text;
    std::string value = text->ToUTF8();
    static constexpr std::string_view kKey = "token";
    bool changed = false;
    for (size_t at = 0; at + kKey.size() <= value.size(); ++at)
    {
        size_t i = 0;
        while (i < kKey.size() && std::tolower(static_cast<unsigned char>(value[at + i])) == kKey[i])
            ++i;
        if (i < kKey.size())
            continue;
        size_t cursor = at + kKey.size();
        while (cursor < value.size() && value[cursor] == ' ')
            ++cursor;
        if (cursor >= value.size() || (value[cursor] != ':' && value[cursor] != '='))
            continue;
        ++cursor;
        while (cursor < value.size() && value[cursor] == ' ')
            ++cursor;
        size_t end = cursor;
        while (end < value.size() && !std::isspace(static_cast<unsigned char>(value[end])) && value[end] != ',' &&
               value[end] != ';')
            ++end;
        if (end == cursor)
            continue;
        value.replace(cursor, end - cursor, kMaskedValue);
        at = cursor + std::strlen(kMaskedValue) - 1;
        changed = true;
    }
    return changed ? Literal(value) : text;
}

void LogReport::BuildDeviceReport()
{
    kind = LogReportKind::Support;
    language = SR::Box(MirelEngine::Application::get_systemLanguage())->ToString();
    char name[256] = {};
    const bool found = gethostname(name, sizeof(name) - 1) == 0;
    if (found)
        hostName = Literal(name);
    const std::string crlf = "\r\n";
    std::string text;
    text += kReportLabels[0] + Utf8(userText) + crlf;
    text += kReportLabels[1] + Utf8(extraText) + crlf;
    text += kReportLabels[2] + Utf8(SR::Box(kind)->ToString()) + crlf;
    text += kReportLabels[3] + Utf8(MirelEngine::SystemInfo::get_deviceModel()) + crlf;
    text += kReportLabels[4] + Utf8(MirelEngine::SystemInfo::get_deviceName()) + crlf;
    text += kReportLabels[5] + Utf8(MirelEngine::SystemInfo::get_operatingSystem()) + crlf + crlf;
    text += kReportLabels[6] + Utf8(hostName) + crlf;
    text += kReportLabels[7] + Utf8(language);
    reportText = Literal(text);
    if (!found)
        SR::Raise<System::InvalidOperationException>("The host name could not be read: %s", std::strerror(errno));
}

void LogReport::SendToServer(Ref<System::String> host, Ref<System::String> port, Ref<System::String> text,
                             Ref<System::String> extra)
{
    if (IsSending())
        return;
    userText = text;
    extraText = extra;
    response = System::String::Empty();
    int32_t portNumber = 0;
    const std::string hostText = Utf8(host);
    std::string payload;
    try
    {
        if (!ParsePort(Utf8(port), portNumber) || hostText.empty())
            SR::Raise<System::FormatException>("The support server's host or port is not usable.");
        // The stream cannot seek, so the text writer opens it with the byte-order mark.
        payload = "\xEF\xBB\xBF";
        payload.append(Utf8(userText)).append("\n");
        BuildDeviceReport();
        payload.append(Utf8(extraText)).append("\n");
        payload.append(Utf8(reportText)).append("\n");
        payload.append(kPreviousLogMarker).append("\n");
        AppendLines(payload, LogFiles::ReadPreviousLines());
        payload.append(kEndOfLogMarker).append("\n");
        payload.append(Utf8(userText)).append("\n");
        BuildDeviceReport();
        payload.append(Utf8(extraText)).append("\n");
        payload.append(Utf8(reportText)).append("\n");
        payload.append(kCurrentLogMarker).append("\n");
        AppendLines(payload, LogFiles::ReadCurrentLines());
        payload.append(kEndOfLogMarker).append("\n");
    }
    catch (const SR::ManagedException& failure)
    {
        Ref<System::String> message = failure.GetException()->get_Message();
        MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(message));
        response = Literal(kFailureText);
        return;
    }
    auto outcome = std::make_shared<SendOutcome>();
    {
        std::lock_guard<std::mutex> guard(g_SendsLock);
        sendId = ++g_LastSendId;
        if (sendId <= 0)
            sendId = g_LastSendId = 1;
        g_Sends[sendId] = outcome;
    }
    // Detached: a report that is dropped while sending leaves the worker to end within its
    // time-outs; the outcome it writes is shared, never the script object.
    std::thread(&RunSend, outcome, hostText, portNumber, std::move(payload)).detach();
}

bool LogReport::Poll()
{
    if (!IsSending())
        return true;
    std::shared_ptr<SendOutcome> outcome = FindSend(sendId);
    std::string result;
    std::string diagnostic;
    if (outcome != nullptr)
    {
        std::lock_guard<std::mutex> guard(outcome->lock);
        if (!outcome->done)
            return false;
        result = outcome->response;
        diagnostic = outcome->diagnostic;
    }
    {
        std::lock_guard<std::mutex> guard(g_SendsLock);
        g_Sends.erase(sendId);
    }
    sendId = 0;
    response = Literal(result);
    if (!diagnostic.empty())
        MirelEngine::Debug::DebugLogMessage(Ref<System::Object>(Literal(diagnostic)));
    return true;
}

} // namespace Game
