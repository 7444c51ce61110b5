#pragma once

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

// A class's handler for one message, called with the receiving component.
using MessageHandlerFunction = void (*)(Object& receiver, int32_t messageIndex, MessagePayload& data);
// Asked when only a class's generic handler would answer a message: does this receiver really
// take it (for script components: does the script have a method of the message's name)?
using MessageCanHandleFunction = bool (*)(Object& receiver, int32_t messageIndex, MessagePayload& data,
                                          int32_t queriedMessageIndex);

// The message handler: the message table with its name map, every class's handlers and the
// support matrix (class x message bits) that makes "does this class take message m" one bit test.
// The process has one (GetMessageHandler), created by Initialize from the identifier list and
// destroyed by Cleanup; tests make their own. Main thread only: written during start-up (messages,
// then class registrations, then BuildTables) and only read afterwards.
class MessageRegistry
{
public:
    // What one class contributes. Arrays are indexed by message index and may be shorter than the
    // message table (missing slots: no handler, parameter class 0).
    struct ClassEntry
    {
        dynamic_array<MessageHandlerFunction> handlers{kMemNewDelete};
        // 0 = not stated.
        dynamic_array<int32_t> parameterClasses{kMemNewDelete};
        // Called for messages without a specific handler; only the script component has one.
        MessageHandlerFunction genericHandler = nullptr;
        MessageCanHandleFunction canHandle = nullptr;
    };

    // Creates the process's handler and registers the messages of the identifier list. Engine
    // start-up calls it after the class registry is filled and before the class init callbacks.
    static void Initialize();
    // Destroys the process's handler; GetMessageHandler is null afterwards.
    static void Cleanup();

    MessageRegistry();
    ~MessageRegistry();
    MessageRegistry(const MessageRegistry&) = delete;
    MessageRegistry& operator=(const MessageRegistry&) = delete;

    // Builds the message table from the identifiers (those with kMessageDontAddToTable left out)
    // in byte-wise name order and writes every identifier's index; -1 for those left out.
    // Conflicting definitions of one name are logged; the first definition wins.
    void RegisterMessages(const dynamic_array<MessageDescriptor*>& identifiers);

    // Stores the class's handler and the parameter class it expects (0: not stated) for the
    // message. A message without index changes nothing.
    void RegisterClassMessageHandler(ClassID classID, const MessageDescriptor& identifier,
                                     MessageHandlerFunction handler, int32_t parameterClassId);
    void RegisterAllMessagesHandler(ClassID classID, MessageHandlerFunction genericHandler,
                                    MessageCanHandleFunction canHandle);

    // Once every class has registered: inherits handlers along the class tree (nearest base
    // first, own registrations win), takes over the registrations and fills the support matrix.
    void BuildTables();

    // The support bit; false for a class or message outside the tables, and for every message
    // before BuildTables.
    bool HasMessageCallback(ClassID classID, int32_t messageIndex) const
    {
        if (classID < 0 || classID >= m_ClassCount || messageIndex < 0 || messageIndex >= m_MessageCount)
            return false;
        const uint32_t bit = uint32_t(classID) + uint32_t(m_ClassCount) * uint32_t(messageIndex);
        return (m_SupportMatrix[bit >> 5] >> (bit & 31)) & 1u;
    }

    // The handler that answers a supported message: the class's own or inherited one, else its
    // generic handler. Only for a class and message whose support bit is set.
    MessageHandlerFunction GetSupportedHandler(ClassID classID, int32_t messageIndex) const
    {
        const ClassEntry& entry = *m_Classes[size_t(classID)];
        if (size_t(messageIndex) < entry.handlers.size())
        {
            if (MessageHandlerFunction handler = entry.handlers[size_t(messageIndex)])
                return handler;
        }
        return entry.genericHandler;
    }

    // Calls the receiver's class handler for the message (its generic handler when it has no
    // specific one) when the class supports it; returns whether a handler ran.
    bool SendMessageToObject(Object& receiver, int32_t messageIndex, MessagePayload& data) const;
    // One component's share of GameObject::WillHandleMessage: supported, and either a specific
    // handler or a generic one whose can-handle query agrees (option-1 messages only).
    bool WillHandleMessage(Object& receiver, int32_t messageIndex) const;

    // Turns delivery of one message to one class off, or back to what the tables say. A module
    // silences a message for a whole class this way instead of filtering every call.
    void SetMessageEnabled(ClassID classID, int32_t messageIndex, bool enabled);

    int32_t GetClassCount() const { return m_ClassCount; }
    int32_t GetMessageCount() const { return m_MessageCount; }
    // -1 for a name not in the table.
    int32_t FindMessageIndex(const char* name) const;
    // The index must be below GetMessageCount.
    const char* GetMessageName(int32_t messageIndex) const;
    int32_t GetMessageParameterClass(int32_t messageIndex) const;
    MessageDescriptor GetMessageByIndex(int32_t messageIndex) const;

private:
    struct NameMapEntry
    {
        const char* name;
        int32_t messageIndex;
    };

    ClassEntry& RegistrationEntry(ClassID classID);
    const ClassEntry* BuiltEntry(ClassID classID) const;
    static void DestroyEntries(dynamic_array<ClassEntry*>& entries);

    dynamic_array<uint32_t> m_SupportMatrix{kMemPermanent};
    // The matrix as BuildTables made it, before any message was turned off.
    dynamic_array<uint32_t> m_BuiltSupportMatrix{kMemPermanent};
    // Indexed by class id; null for a class that registered nothing.
    dynamic_array<ClassEntry*> m_Classes{kMemNewDelete};
    int32_t m_ClassCount = 0;
    int32_t m_MessageCount = 0;
    dynamic_array<MessageDescriptor> m_MessageTable{kMemNewDelete};
    dynamic_array<NameMapEntry> m_NameMap{kMemNewDelete};
    // The registration table: filled by the class init callbacks, emptied by BuildTables.
    dynamic_array<ClassEntry*> m_Registrations{kMemNewDelete};
};

// The process's handler; null before MessageRegistry::Initialize and after Cleanup.
MessageRegistry* GetMessageHandler();

// The process-wide registrations, called by class init callbacks.
void RegisterClassMessageHandler(ClassID classID, const MessageDescriptor& identifier, MessageHandlerFunction handler,
                                 int32_t parameterClassId);
void RegisterAllMessagesHandler(ClassID classID, MessageHandlerFunction genericHandler,
                                MessageCanHandleFunction canHandle);

// The largest id among the classes derived from Component, abstract ones included; computed on
// first use once the class registry is initialised, then cached.
ClassID GetMaxComponentClassId();

// Delivers the message to one component through the process's handler when the component's
// class supports it; nothing for a message without index or before the tables are built.
void SendMessageToComponent(Object& component, const MessageDescriptor& identifier, MessagePayload& data);
