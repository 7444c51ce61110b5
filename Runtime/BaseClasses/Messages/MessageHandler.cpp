/*
 * Routes messages to per-class handler functions through tables built once at start-up.
 * Registering the messages sorts them by name and gives each an index; classes then store handlers
 * under those indices, and the build step spreads them down the class tree and condenses the
 * result into one bit per class and message. A send tests that bit and calls the handler found in
 * the class's row. The order is fixed: messages, class registrations, build; until the build
 * nothing is delivered. The free functions forward to the one process-wide instance.
 */
#include "Runtime/BaseClasses/Messages/MessageHandler.h"

#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Diagnostics/Assert.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
constexpr ClassID kComponentClassID = 2;

MessageRegistry* s_MessageHandler = nullptr;
// Negative means not computed yet.
ClassID s_MaxComponentClassId = -1;

void LogMessageError(const char* text)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogError, 0, 0, 0);
}

void LogConflict(const char* prefix, const char* name, const char* suffix)
{
    core::string text(prefix);
    text += name;
    text += suffix;
    LogMessageError(text.c_str());
}

// The sort of the message table and the binary search in FindMessageIndex both use this order; if
// they differed, lookups would miss existing names.
bool NameLess(const char* a, const char* b)
{
    return std::strcmp(a, b) < 0;
}
}

void MessageRegistry::Initialize()
{
    const dynamic_array<MessageDescriptor*>* identifiers = GetMessageIdentifierList();
    MIREL_ASSERT(identifiers != nullptr);
    // A repeated call keeps the existing instance and only registers the messages again. Without
    // an identifier list the instance still exists, with an empty message table.
    if (s_MessageHandler == nullptr)
        s_MessageHandler = MIREL_NEW(MessageRegistry, kMemNewDelete);
    if (identifiers != nullptr)
        s_MessageHandler->RegisterMessages(*identifiers);
}

void MessageRegistry::Cleanup()
{
    MIREL_DELETE(s_MessageHandler, kMemNewDelete);
    s_MessageHandler = nullptr;
}

MessageRegistry::MessageRegistry() = default;

// Entries are owned through raw pointers. BuildTables moves them from one table to the other, so
// an entry is in only one of the two and is deleted once.
MessageRegistry::~MessageRegistry()
{
    DestroyEntries(m_Classes);
    DestroyEntries(m_Registrations);
}

void MessageRegistry::DestroyEntries(dynamic_array<ClassEntry*>& entries)
{
    for (ClassEntry* entry : entries)
        MIREL_DELETE(entry, kMemNewDelete);
    entries.clear();
}

void MessageRegistry::RegisterMessages(const dynamic_array<MessageDescriptor*>& identifiers)
{
    // The first identifier met with a name defines the entry; later ones are only checked.
    dynamic_array<MessageDescriptor> entries(kMemNewDelete);
    for (const MessageDescriptor* identifier : identifiers)
    {
        // Skipped identifiers still take part in the last loop below, which looks up their index
        // by name.
        if ((identifier->options & kMessageDontAddToTable) != 0)
            continue;
        const MessageDescriptor* first = nullptr;
        for (const MessageDescriptor& entry : entries)
        {
            if (std::strcmp(entry.name, identifier->name) == 0)
            {
                first = &entry;
                break;
            }
        }
        if (first == nullptr)
        {
            entries.push_back(*identifier);
            continue;
        }
        // The script type name is compared by identity: every definition names the same literal.
        if (first->parameterClassId != identifier->parameterClassId ||
            first->scriptParameterName != identifier->scriptParameterName)
            LogConflict("There are conflicting definitions of the message: ", identifier->name,
                        ". The parameter of one message has to be the same across all definitions of that message.");
        // Only logged: the entry keeps the options of the first definition.
        if (first->options != identifier->options)
            LogConflict("There are conflicting options of the message: ", identifier->name, "");
    }

    // The position after sorting becomes the message index, so indices depend on the whole set of
    // names and not on declaration order. With the declared messages, "ForceRecreateCollider" gets
    // 0 because every other name starts with "On", and "OnAnimatorIK" gets 1.
    std::sort(entries.begin(), entries.end(),
              [](const MessageDescriptor& a, const MessageDescriptor& b) { return NameLess(a.name, b.name); });

    m_MessageTable.clear();
    m_NameMap.clear();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        MessageDescriptor entry = entries[i];
        entry.messageIndex = int32_t(i);
        m_MessageTable.push_back(entry);
        // Filled in the same sorted order as the table, which the binary search depends on. Only
        // the name pointer is stored, so the string has to outlive the registry.
        m_NameMap.push_back(NameMapEntry{entry.name, entry.messageIndex});
    }
    m_MessageCount = int32_t(m_MessageTable.size());

    // Written back by name, so several identifiers sharing a name end up with the same index.
    // Class registrations read this index and therefore have to come later.
    for (MessageDescriptor* identifier : identifiers)
        identifier->messageIndex = FindMessageIndex(identifier->name);
}

int32_t MessageRegistry::FindMessageIndex(const char* name) const
{
    const NameMapEntry* found = std::lower_bound(
        m_NameMap.begin(), m_NameMap.end(), name,
        [](const NameMapEntry& entry, const char* key) { return NameLess(entry.name, key); });
    // The search yields the first name not less than the key, which may be a different name or the
    // end.
    if (found == m_NameMap.end() || std::strcmp(found->name, name) != 0)
        return -1;
    return found->messageIndex;
}

const char* MessageRegistry::GetMessageName(int32_t messageIndex) const
{
    MIREL_ASSERT(messageIndex >= 0 && messageIndex < m_MessageCount);
    return m_MessageTable[size_t(messageIndex)].name;
}

int32_t MessageRegistry::GetMessageParameterClass(int32_t messageIndex) const
{
    MIREL_ASSERT(messageIndex >= 0 && messageIndex < m_MessageCount);
    return m_MessageTable[size_t(messageIndex)].parameterClassId;
}

MessageDescriptor MessageRegistry::GetMessageByIndex(int32_t messageIndex) const
{
    MIREL_ASSERT(messageIndex >= 0 && messageIndex < m_MessageCount);
    return m_MessageTable[size_t(messageIndex)];
}

// Returns the class's entry in the registration table, creating it on first use. The table holds
// pointers, so a returned reference stays valid when the table grows later. The class id must not
// be negative.
MessageRegistry::ClassEntry& MessageRegistry::RegistrationEntry(ClassID classID)
{
    // Sized to cover every component class at once, so the table rarely grows while the init
    // callbacks run.
    const size_t length = size_t(std::max(classID, GetMaxComponentClassId())) + 1;
    if (m_Registrations.size() < length)
        m_Registrations.resize(length, nullptr);
    ClassEntry*& entry = m_Registrations[size_t(classID)];
    if (entry == nullptr)
        entry = MIREL_NEW(ClassEntry, kMemNewDelete);
    return *entry;
}

void MessageRegistry::RegisterClassMessageHandler(ClassID classID, const MessageDescriptor& identifier,
                                                  MessageHandlerFunction handler, int32_t parameterClassId)
{
    MIREL_ASSERT(classID >= 0 && classID < kClassIdCount);
    // An identifier that was never given an index, or was left out of the table, still has -1 and
    // is dropped here without a log entry.
    if (classID < 0 || classID >= kClassIdCount || identifier.messageIndex < 0)
        return;
    ClassEntry& entry = RegistrationEntry(classID);
    const size_t index = size_t(identifier.messageIndex);
    // Both arrays grow together, so a slot valid in one is valid in the other. Index 5 needs a
    // length of 6; new slots mean no handler and no stated parameter class.
    if (entry.handlers.size() < index + 1)
    {
        entry.handlers.resize(index + 1, nullptr);
        entry.parameterClasses.resize(index + 1, 0);
    }
    // A second registration for the same class and message replaces the first.
    entry.handlers[index] = handler;
    entry.parameterClasses[index] = parameterClassId;
}

void MessageRegistry::RegisterAllMessagesHandler(ClassID classID, MessageHandlerFunction genericHandler,
                                                 MessageCanHandleFunction canHandle)
{
    MIREL_ASSERT(classID >= 0 && classID < kClassIdCount);
    if (classID < 0 || classID >= kClassIdCount)
        return;
    // No message index is involved. Which messages the generic handler gets is decided in
    // BuildTables from their options.
    ClassEntry& entry = RegistrationEntry(classID);
    entry.genericHandler = genericHandler;
    entry.canHandle = canHandle;
}

void MessageRegistry::BuildTables()
{
    // Every registered class gets a row, so any object's class id can be tested.
    ClassID largestRegistered = -1;
    // Searching downwards, the first id with a class record is the largest.
    for (ClassID classID = kClassIdCount - 1; classID >= 0; --classID)
    {
        if (FindClassRecord(classID) != nullptr)
        {
            largestRegistered = classID;
            break;
        }
    }
    if (m_Registrations.size() < size_t(largestRegistered + 1))
        m_Registrations.resize(size_t(largestRegistered + 1), nullptr);

    // Inheritance, nearest base first: a class's own registrations win over its bases', a nearer
    // base's over a farther one's. The can-handle query is not inherited.
    const ClassID tableLength = ClassID(m_Registrations.size());
    for (ClassID classID = 0; classID < tableLength; ++classID)
    {
        if (FindClassRecord(classID) == nullptr)
            continue;
        // The walk ends at id 0, so handlers registered for class 0 itself are not inherited.
        // Whether a base has already been filled from its own bases makes no difference: only
        // empty slots are filled, and the nearest handler is found either way.
        for (ClassID base = GetSuperClassId(classID); base != 0; base = GetSuperClassId(base))
        {
            if (base >= tableLength || m_Registrations[size_t(base)] == nullptr)
                continue;
            const ClassEntry& from = *m_Registrations[size_t(base)];
            const size_t baseLength = from.handlers.size();
            // A base that offers no handler is passed over before RegistrationEntry is called, so
            // a class with nothing to inherit keeps its null row.
            bool hasBaseHandler = from.genericHandler != nullptr;
            for (size_t m = 0; m < baseLength && !hasBaseHandler; ++m)
                hasBaseHandler = from.handlers[m] != nullptr;
            if (!hasBaseHandler)
                continue;

            // This may grow the registration table, but the base entry referenced above is a
            // separate allocation and does not move.
            ClassEntry& to = RegistrationEntry(classID);
            if (to.handlers.size() < baseLength)
            {
                to.handlers.resize(baseLength, nullptr);
                to.parameterClasses.resize(baseLength, 0);
            }
            for (size_t m = 0; m < baseLength; ++m)
            {
                if (to.handlers[m] == nullptr && from.handlers[m] != nullptr)
                {
                    to.handlers[m] = from.handlers[m];
                    // The stated parameter class travels with its handler, so the type check below
                    // tests the inherited handler against what it was registered with.
                    to.parameterClasses[m] = from.parameterClasses[m];
                }
            }
            if (to.genericHandler == nullptr)
                to.genericHandler = from.genericHandler;
        }
    }

    // The handler takes the registrations over; the registration table is left empty.
    DestroyEntries(m_Classes);
    m_Classes = std::move(m_Registrations);
    m_Registrations = dynamic_array<ClassEntry*>(kMemNewDelete);
    m_ClassCount = int32_t(m_Classes.size());
    m_MessageCount = int32_t(m_MessageTable.size());

    const size_t bitCount = size_t(m_ClassCount) * size_t(m_MessageCount);
    m_SupportMatrix.clear();
    // Rounds up to whole 32-bit words: 10 classes and 7 messages need 70 bits, and (70 + 31) / 32
    // = 3 words.
    m_SupportMatrix.resize((bitCount + 31) / 32, 0u);

    for (ClassID classID = 0; classID < m_ClassCount; ++classID)
    {
        const ClassEntry* entry = m_Classes[size_t(classID)];
        if (entry == nullptr)
            continue;
        for (int32_t m = 0; m < m_MessageCount; ++m)
        {
            const MessageDescriptor& message = m_MessageTable[size_t(m)];
            const bool hasHandler = size_t(m) < entry->handlers.size() && entry->handlers[size_t(m)] != nullptr;
            // A generic handler alone covers only messages with the script option. Options 5 (1 +
            // 4) include it, so OnPreCull qualifies; OnDidVelocityChange with 4 and
            // OnTransformChanged with 0 need a specific handler.
            bool supported =
                hasHandler || (entry->genericHandler != nullptr && (message.options & kMessageSendToScripts) != 0);
            if (supported && size_t(m) < entry->parameterClasses.size())
            {
                const int32_t stated = entry->parameterClasses[size_t(m)];
                // A stated type has to match exactly, and 0 skips the check. A handler stating 56
                // for OnTriggerEnter2D, whose parameter class is 53, is logged and its bit stays
                // clear, so it is never called with a payload of another type.
                if (stated != 0 && stated != message.parameterClassId)
                {
                    char text[4096];
                    std::snprintf(text, sizeof(text),
                                  "The message: %s in the class with classID: %d uses a parameter type that is "
                                  "different from the message's parameter type: %d != %d.",
                                  message.name, classID, stated, message.parameterClassId);
                    LogMessageError(text);
                    supported = false;
                }
            }
            if (supported)
            {
                // Bits are grouped by message, one run of all classes each. With 300 classes,
                // class 4 and message 2 give 4 + 600 = 604, which is word 18, bit 28.
                // HasMessageCallback and SetMessageEnabled compute the same position, so the three
                // must change together.
                const uint32_t bit = uint32_t(classID) + uint32_t(m_ClassCount) * uint32_t(m);
                m_SupportMatrix[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }
    m_BuiltSupportMatrix = m_SupportMatrix;
}

void MessageRegistry::SetMessageEnabled(ClassID classID, int32_t messageIndex, bool enabled)
{
    if (classID < 0 || classID >= m_ClassCount || messageIndex < 0 || messageIndex >= m_MessageCount)
        return;
    const uint32_t bit = uint32_t(classID) + uint32_t(m_ClassCount) * uint32_t(messageIndex);
    const uint32_t mask = 1u << (bit & 31);
    uint32_t& word = m_SupportMatrix[bit >> 5];
    // Enabling copies the built bit instead of setting it to 1. A message the class has no handler
    // for thus stays off, and GetSupportedHandler is never led to a missing row or handler.
    word = enabled ? ((word & ~mask) | (m_BuiltSupportMatrix[bit >> 5] & mask)) : (word & ~mask);
}

// Null both for an id outside the table and for a class without any handlers.
const MessageRegistry::ClassEntry* MessageRegistry::BuiltEntry(ClassID classID) const
{
    if (classID < 0 || classID >= m_ClassCount)
        return nullptr;
    return m_Classes[size_t(classID)];
}

bool MessageRegistry::SendMessageToObject(Object& receiver, int32_t messageIndex, MessagePayload& data) const
{
    const ClassID classID = receiver.GetClassID();
    // This test has to come first, because GetSupportedHandler uses the class's row without
    // checking it.
    if (!HasMessageCallback(classID, messageIndex))
        return false;
    GetSupportedHandler(classID, messageIndex)(receiver, messageIndex, data);
    return true;
}

bool MessageRegistry::WillHandleMessage(Object& receiver, int32_t messageIndex) const
{
    const ClassID classID = receiver.GetClassID();
    if (!HasMessageCallback(classID, messageIndex))
        return false;
    // Not null here: a support bit is only set for a class that has a row.
    const ClassEntry* entry = BuiltEntry(classID);
    if (size_t(messageIndex) < entry->handlers.size() && entry->handlers[size_t(messageIndex)] != nullptr)
        return true;
    // The generic handler alone is no promise. Without a can-handle query the answer is no.
    if (entry->genericHandler == nullptr || entry->canHandle == nullptr ||
        (m_MessageTable[size_t(messageIndex)].options & kMessageSendToScripts) == 0)
        return false;
    // No send is taking place, so the query gets a payload without a parameter.
    MessagePayload empty;
    return entry->canHandle(receiver, messageIndex, empty, messageIndex);
}

MessageRegistry* GetMessageHandler()
{
    return s_MessageHandler;
}

void RegisterClassMessageHandler(ClassID classID, const MessageDescriptor& identifier, MessageHandlerFunction handler,
                                 int32_t parameterClassId)
{
    // Initialize has to run before the class init callbacks; with no instance the registration is
    // dropped.
    MIREL_ASSERT(s_MessageHandler != nullptr);
    if (s_MessageHandler != nullptr)
        s_MessageHandler->RegisterClassMessageHandler(classID, identifier, handler, parameterClassId);
}

void RegisterAllMessagesHandler(ClassID classID, MessageHandlerFunction genericHandler,
                                MessageCanHandleFunction canHandle)
{
    MIREL_ASSERT(s_MessageHandler != nullptr);
    if (s_MessageHandler != nullptr)
        s_MessageHandler->RegisterAllMessagesHandler(classID, genericHandler, canHandle);
}

ClassID GetMaxComponentClassId()
{
    if (s_MaxComponentClassId < 0)
    {
        dynamic_array<ClassID> components(kMemTempAlloc);
        FindAllDerivedClasses(kComponentClassID, components, false);
        // Relies on the list ending with the largest id. If no class is found the value stays
        // negative, and the next call searches again.
        if (!components.empty())
            s_MaxComponentClassId = components[components.size() - 1];
    }
    return s_MaxComponentClassId;
}

void SendMessageToComponent(Object& component, const MessageDescriptor& identifier, MessagePayload& data)
{
    // Whether a handler ran is not reported; callers that need to know use SendMessageToObject.
    if (s_MessageHandler != nullptr && identifier.messageIndex >= 0)
        s_MessageHandler->SendMessageToObject(component, identifier.messageIndex, data);
}
