/*
 * Compares a method name with a fixed list, journals the outcome and, for a listed name, queues a
 * message to the relay object through AnswerNextFrame, so the caller returns before the relay
 * hears anything.
 */
#include "Platform/Services/PluginRelaySender.h"

#include "Platform/Services/ServiceAnswers.h"
#include "Platform/Services/ServiceJournal.h"

#include <string>

namespace Mirel::Services
{
namespace
{
constexpr std::string_view kEntries[] = {"OnRunStarted", "OnRunEnded", "OnResult", "OnClosed", "OnNoticeA", "OnNoticeB"};
} // namespace

bool IsPluginRelayEntry(std::string_view methodName)
{
    // Whole names are compared with case, so "onresult" or an empty name finds no entry.
    for (std::string_view entry : kEntries)
    {
        if (methodName == entry)
            return true;
    }
    return false;
}

bool SendToPluginRelay(std::string_view methodName, std::string_view text)
{
    if (!IsPluginRelayEntry(methodName))
    {
        JournalCall(kPluginRelayServiceName, "Refused", {{"entry", methodName}, {"text", text}});
        return false;
    }
    JournalCall(kPluginRelayServiceName, "Send", {{"entry", methodName}, {"text", text}});
    // The queue's texts end at their first zero byte, as a platform string would.
    AnswerNextFrame(kPluginRelayObjectName, std::string(methodName), std::string(text));
    return true;
}
} // namespace Mirel::Services
