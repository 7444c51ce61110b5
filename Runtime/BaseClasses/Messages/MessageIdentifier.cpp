/*
 * Defines one global descriptor per message and a process-wide list of pointers to them, both
 * expanded from the same macro list so that they stay in step. The start-up callback creates the
 * list and the shut-down callback frees it, while the descriptors themselves are static and
 * outlive it.
 */
#include "Runtime/BaseClasses/Messages/MessageIdentifier.h"

#include "Runtime/Core/Initialization/RuntimeCallbackRegistry.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <iterator>

// The -1 marks a message without a table index until one is assigned through the list's pointers.
#define MIREL_DEFINE_MESSAGE_IDENTIFIER(identifier, name, scriptParameterName, parameterClassId, options) \
    MessageDescriptor identifier = {name, scriptParameterName, -1, parameterClassId, options};
MIREL_MESSAGE_IDENTIFIERS(MIREL_DEFINE_MESSAGE_IDENTIFIER)
#undef MIREL_DEFINE_MESSAGE_IDENTIFIER

namespace
{
#define MIREL_LIST_MESSAGE_IDENTIFIER(identifier, name, scriptParameterName, parameterClassId, options) &identifier,
MessageDescriptor* const kDeclaredIdentifiers[] = {MIREL_MESSAGE_IDENTIFIERS(MIREL_LIST_MESSAGE_IDENTIFIER)};
#undef MIREL_LIST_MESSAGE_IDENTIFIER

dynamic_array<MessageDescriptor*>* s_IdentifierList = nullptr;

void CreateIdentifierList(void*)
{
    // A repeated start-up keeps the existing list, so no identifier is entered twice.
    if (s_IdentifierList != nullptr)
        return;
    s_IdentifierList = MIREL_NEW(dynamic_array<MessageDescriptor*>, kMemNewDelete, kMemNewDelete);
    for (MessageDescriptor* identifier : kDeclaredIdentifiers)
        s_IdentifierList->push_back(identifier);
}

void DestroyIdentifierList(void*)
{
    MIREL_DELETE(s_IdentifierList, kMemNewDelete);
    s_IdentifierList = nullptr;
}
}

void RegisterMessageIdentifierModule(RuntimeCallbackRegistry& registry)
{
    registry.Register(&CreateIdentifierList, &DestroyIdentifierList, 0, nullptr);
}

// Counts OnDestroyedComponent too, which its option keeps out of the message table.
const int32_t kMessageIdentifierCount = int32_t(std::size(kDeclaredIdentifiers));

const dynamic_array<MessageDescriptor*>* GetMessageIdentifierList()
{
    return s_IdentifierList;
}
