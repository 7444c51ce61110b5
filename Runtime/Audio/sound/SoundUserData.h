#pragma once

#include "Runtime/Utilities/Hash.h"

#include <cstdint>
#include <cstring>

// The record the sound layer hands the kit as a sound's or a channel's user data: a tag that names
// the wrapped type, the object, and the type's name. The kit gives user data back through its
// callbacks, and what comes back is trusted only when its tag is the expected type's.
struct SoundUserDataGeneric
{
    uint32_t m_Tag = 0;
    void* m_Object = nullptr;
    const char* m_TypeName = nullptr;
};

// The tag of a wrapped type: the CRC-32 of its kSoundUserDataName, worked out once.
template <class T>
uint32_t GetSoundUserDataTag()
{
    static const uint32_t s_Tag =
        CRC32Finish(CRC32Update(CRC32Init(), T::kSoundUserDataName, std::strlen(T::kSoundUserDataName)));
    return s_Tag;
}

template <class T>
SoundUserDataGeneric MakeSoundUserData(T* object)
{
    return {GetSoundUserDataTag<T>(), object, T::kSoundUserDataName};
}

// The object behind user data read back from the kit, or null unless the record is one of T's.
template <class T>
T* GetSoundUserDataObject(const void* userData)
{
    const auto* record = static_cast<const SoundUserDataGeneric*>(userData);
    if (record == nullptr || record->m_Tag != GetSoundUserDataTag<T>() || record->m_Object == nullptr)
        return nullptr;
    return static_cast<T*>(record->m_Object);
}
