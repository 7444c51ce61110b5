/*
 * Wraps the runtime's string replace with guards for unusable arguments; the token is checked
 * first, so a bad token is warned about even when the text is null.
 */
#include "Game/Framework/Values/TokenReplace.h"

#include "ScriptAPI/Core/Debug.h"

namespace Tarnwell
{

Ref<System::String> TokenReplace::Replace(Ref<System::String> text, Ref<System::String> token,
                                          Ref<System::String> value, Ref<MirelEngine::Object> context)
{
    if (token.IsNull() || token->get_Length() == 0)
    {
        MirelEngine::Debug::DebugLogWarningWithContext(System::String::New(kEmptyToken), context);
        return text;
    }
    if (text.IsNull())
        return text;
    return text->Replace(token, value);
}

} // namespace Tarnwell
