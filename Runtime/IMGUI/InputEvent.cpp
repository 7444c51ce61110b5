#include "Runtime/IMGUI/InputEvent.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
char* DuplicateName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // Names come from the platform: a name without its terminator within the bound is cut there.
    const size_t length = strnlen(name, kMaxInputEventCommandNameLength);
    char* copy = static_cast<char*>(MIREL_MALLOC(kMemInput, length + 1));
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    return copy;
}

void FreeName(char*& name)
{
    if (name != nullptr)
        MIREL_FREE(kMemInput, name);
    name = nullptr;
}
} // namespace

InputEvent::InputEvent(int32_t display) : type(kEventIgnore), displayIndex(display)
{
}

InputEvent::InputEvent(const InputEvent& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keyCode(other.keyCode), displayIndex(other.displayIndex), commandName(DuplicateName(other.commandName))
{
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    FreeName(commandName);
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    commandName = DuplicateName(other.commandName);
    return *this;
}

InputEvent::~InputEvent()
{
    FreeName(commandName);
}

void InputEvent::SetCommandName(const char* name)
{
    char* copy = DuplicateName(name);
    FreeName(commandName);
    commandName = copy;
}

void InitInputEvent(InputEvent& record, int32_t displayIndex)
{
    record = InputEvent(displayIndex);
}
