#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// Hides secrets that log lines would carry: a token shows only its last four characters, behind
// kHidden; a token of four characters or fewer is hidden whole. Any thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class LogMask final : public System::Object
{
    MIREL_CLASS(LogMask, System::Object, "Game", "LogMask")

    static constexpr const char* kHidden = "****";

    // Null stays null.
    static Ref<System::String> MaskToken(Ref<System::String> token);
    MIREL_METHOD(MaskToken)
};

} // namespace Game
