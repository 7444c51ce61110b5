#include "Game/Utilities/Logging/LogMask.h"

#include <cstring>

namespace Game
{

Ref<System::String> LogMask::MaskToken(Ref<System::String> token)
{
    if (token.IsNull())
        return nullptr;
    const int32_t length = token->m_Length;
    if (length <= 4)
        return System::String::New(kHidden);
    char16_t units[8] = {u'*', u'*', u'*', u'*'};
    std::memcpy(units + 4, token->GetChars() + length - 4, 4 * sizeof(char16_t));
    return System::String::NewUTF16(units, 8);
}

} // namespace Game
