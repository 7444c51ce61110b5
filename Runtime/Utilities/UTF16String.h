#pragma once

#include <cstdint>

// A UTF-16 text for text rendering: a pointer to code units and their count. It either owns its
// buffer (allocated under kMemUTF16String, freed with the object) or refers to units kept alive by
// someone else. Not synchronised: one thread at a time owns an instance.
class UTF16String
{
public:
    UTF16String() = default;
    // Converted from UTF-8; an empty or ill-formed text gives the empty string.
    explicit UTF16String(const char* utf8);
    UTF16String(const UTF16String& other);
    UTF16String& operator=(const UTF16String& other);
    ~UTF16String();

    const uint16_t* GetText() const { return m_Text; }
    uint32_t GetLength() const { return m_Length; }
    bool IsOwned() const { return m_Owns; }

    // Refers to units that someone else keeps alive; an owned buffer is freed first.
    void BorrowUnits(const uint16_t* units, uint32_t length);

private:
    void Release();
    void CopyFrom(const uint16_t* units, uint32_t length);

    uint16_t* m_Text = nullptr;
    uint32_t m_Length = 0;
    bool m_Owns = false;
};
