#include "ScriptAPI/Animation/HumanBone.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace MirelEngine
{

namespace
{
char* NewUTF8(const Ref<System::String>& text)
{
    if (text.IsNull())
        return nullptr;
    const std::string bytes = text->ToUTF8();
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (copy == nullptr)
        std::abort();
    std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
    return copy;
}

Ref<System::String> FromUTF8(const char* text)
{
    return text != nullptr ? System::String::New(text) : Ref<System::String>();
}
} // namespace

HumanBonePlatformRecord HumanBone::ToPlatformRecord() const
{
    return {NewUTF8(m_BoneName), NewUTF8(m_HumanName), limit};
}

HumanBone HumanBone::FromPlatformRecord(const HumanBonePlatformRecord& record)
{
    HumanBone bone{};
    bone.m_BoneName = FromUTF8(record.boneName);
    bone.m_HumanName = FromUTF8(record.humanName);
    bone.limit = record.limit;
    return bone;
}

void HumanBone::CleanupPlatformRecord(HumanBonePlatformRecord& record)
{
    std::free(record.boneName);
    std::free(record.humanName);
    record.boneName = nullptr;
    record.humanName = nullptr;
}

} // namespace MirelEngine
