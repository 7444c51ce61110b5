#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Object.h"

// The token replacement of the localized token texts: every occurrence of a token in a translated
// text becomes the token's value (ordinal, left to right, without rescanning what was inserted).
// A token that is null or empty names nothing to replace: the text stays as it is and a warning
// with the context object says so, where the platform's replace would fail the whole refresh.
// Main thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

class TokenReplace final : public System::Object
{
    MIREL_CLASS(TokenReplace, System::Object, "Tarnwell", "TokenReplace")
    static constexpr const char* kEmptyToken = "An empty token cannot be replaced; the text is left as it is.";

    // A null text stays null; a null value removes the token.
    static Ref<System::String> Replace(Ref<System::String> text, Ref<System::String> token, Ref<System::String> value,
                                       Ref<MirelEngine::Object> context);
    MIREL_METHOD(Replace)
};

} // namespace Tarnwell
