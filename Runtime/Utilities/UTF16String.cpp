#include "Runtime/Utilities/UTF16String.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Utilities/TextConversion.h"

#include <cstring>

UTF16String::UTF16String(const char* utf8)
{
    const size_t byteCount = std::strlen(utf8);
    if (byteCount == 0)
        return;
    // Every byte gives at most one unit.
    m_Text = static_cast<uint16_t*>(
        MallocWithLabel(byteCount * sizeof(uint16_t), kMemUTF16String, kDefaultMemoryAlignment, __FILE__, __LINE__));
    m_Owns = true;
    size_t produced = 0;
    ConvertUTF8ToUTF16(utf8, byteCount, m_Text, &produced);
    m_Length = uint32_t(produced);
}

UTF16String::UTF16String(const UTF16String& other)
{
    CopyFrom(other.m_Text, other.m_Length);
}

UTF16String& UTF16String::operator=(const UTF16String& other)
{
    if (this != &other)
    {
        Release();
        CopyFrom(other.m_Text, other.m_Length);
    }
    return *this;
}

UTF16String::~UTF16String()
{
    Release();
}

void UTF16String::BorrowUnits(const uint16_t* units, uint32_t length)
{
    Release();
    if (units == nullptr || length == 0)
        return;
    // Borrowed units are never written through: the pointer is only non-const to share the field.
    m_Text = const_cast<uint16_t*>(units);
    m_Length = length;
}

void UTF16String::Release()
{
    if (m_Owns)
        FreeWithLabel(m_Text, kMemUTF16String);
    m_Text = nullptr;
    m_Length = 0;
    m_Owns = false;
}

void UTF16String::CopyFrom(const uint16_t* units, uint32_t length)
{
    if (units == nullptr || length == 0)
        return;
    m_Text = static_cast<uint16_t*>(
        MallocWithLabel(size_t(length) * sizeof(uint16_t), kMemUTF16String, kDefaultMemoryAlignment, __FILE__, __LINE__));
    std::memcpy(m_Text, units, size_t(length) * sizeof(uint16_t));
    m_Length = length;
    m_Owns = true;
}
