#pragma once

#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"

#include <cstdint>

// How engine messages reach script components: the generic handler of class 114 and its
// acceptance test, the method-table slot of a message, and the receiver of the native messages
// queued for scripts by name. Main thread.

// The handler registered for class 114: calls the script's method for the message with the
// payload converted to the method's argument.
void HandleScriptComponentMessage(Object& receiver, int32_t messageIndex, MessagePayload& data);
// True when the component has a managed instance and a method for the queried message.
bool ScriptComponentCanHandleMessage(Object& receiver, int32_t messageIndex, MessagePayload& data,
                                     int32_t queriedMessageIndex);

// The method-table slot of a message identifier, or -1 for one outside the identifier list. The
// table holds one slot per identifier in identifier-list order, after the fixed slots.
int32_t ScriptMessageSlotOfIdentifier(const MessageDescriptor& message);
// The same for a message-table index, or -1.
int32_t ScriptMessageSlotOfMessageIndex(int32_t messageIndex);

// The receiver of the queued native messages (ScriptMessageReceiver.h).
void InstallScriptMessageReceiver();
void UninstallScriptMessageReceiver();
