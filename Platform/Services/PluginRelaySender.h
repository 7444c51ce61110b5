#pragma once

#include <string_view>

// The stand-in for the outside sender that drives the game's plugin event relay: what it is told
// to send reaches the relay's notification entries, addressed by the relay's fixed object name,
// a frame later (ServiceAnswers.h). Only those entries are sent to; any other method name is
// refused, so the stand-in can reach no other script method. Every call is journalled, refusals
// included. Any thread.
namespace Mirel::Services
{
// The relay's fixed object name, which the relay takes when it wakes.
constexpr const char* kPluginRelayObjectName = "PluginEventRelay";
constexpr const char* kPluginRelayServiceName = "PluginRelaySender";

// Whether the method name is one of the relay's notification entries: OnRunStarted, OnRunEnded,
// OnResult, OnClosed, OnNoticeA, OnNoticeB.
bool IsPluginRelayEntry(std::string_view methodName);

// Sends the text (passed on as it is; the entries without a text ignore it) to the entry; false,
// and nothing sent, for a method that is not an entry.
bool SendToPluginRelay(std::string_view methodName, std::string_view text);
} // namespace Mirel::Services
