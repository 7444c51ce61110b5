#pragma once

#include "Game/Utilities/Logging/LogStore.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"

#include <cstdint>

// The support report: the player's text, a short device report and both log files, sent as UTF-8
// lines over TCP to the support server the log console names, whose one-line answer becomes
// `response`. The send runs on a worker thread (at most kTimeoutMs to connect, the same for each
// write and the read) and the console polls it each frame, so no frame waits on the network.
// Values the logs mark as tokens ("token: <value>", "token=<value>") leave masked. Main thread,
// apart from the worker, which touches no script object.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

enum class LogReportKind : int32_t
{
    Support = 0,
};
MIREL_ENUM(LogReportKind, "Game", "LogReportKind")
MIREL_ENUM_VALUES(LogReportKind, {"Support", LogReportKind::Support})

class LogReport final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(LogReport, System::Object, "Game", "LogReport")
    LogReport();

    static constexpr int32_t kTimeoutMs = 5000;
    static constexpr const char* kTimeoutText = "The support server did not answer in time.";
    static constexpr const char* kFailureText = "The log could not be sent.";
    static constexpr const char* kPreviousLogMarker = "----- previous log -----";
    static constexpr const char* kCurrentLogMarker = "----- current log -----";
    static constexpr const char* kEndOfLogMarker = "----- end of log -----";
    static constexpr const char* kMaskedValue = "********";

    MIREL_FIELD(Ref<System::String>, userText);
    MIREL_FIELD(Ref<System::String>, extraText);
    // The last send's outcome: the server's line, the timeout or failure text; empty while a send
    // runs and when the server closed without a line.
    MIREL_FIELD(Ref<System::String>, response);
    MIREL_FIELD(LogReportKind, kind) = LogReportKind::Support;
    MIREL_FIELD(Ref<System::String>, hostName);
    MIREL_FIELD(Ref<System::String>, reportText);
    MIREL_FIELD(Ref<System::String>, language);
    MIREL_FIELD(Ref<LogFiles>, files);
    // The send under way, 0 for none.
    MIREL_FIELD_F(int32_t, sendId, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    // Starts a send and returns at once; a port that is not a decimal number, or no host, fails at
    // once without a connection. A send already under way is left to finish and this one refused.
    void SendToServer(Ref<System::String> host, Ref<System::String> port, Ref<System::String> text,
                      Ref<System::String> extra);
    // True once the last send has ended (its `response` set), false while it runs.
    bool Poll();
    bool IsSending() const { return sendId != 0; }
    void BuildDeviceReport();
    MIREL_METHOD(SendToServer)
    MIREL_METHOD(Poll)
    MIREL_METHOD(BuildDeviceReport)

    // The text with every value a "token" key marks replaced by kMaskedValue.
    static Ref<System::String> MaskTokens(Ref<System::String> text);
    MIREL_METHOD(MaskTokens)
};

} // namespace Game
