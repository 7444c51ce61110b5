#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedException.h"

// The utilities' assertion: a broken expectation of script code raises AssertionException, whose
// inner exception is an InvalidOperationException carrying the caller's message. Any thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class AssertionException final : public System::Exception
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AssertionException, System::Exception, "Game", "AssertionException")

    static constexpr const char* kText = "Assertion failed";

    AssertionException() = default;
    explicit AssertionException(Ref<System::Exception> innerException);
};

class Assert final : public System::Object
{
    MIREL_CLASS(Assert, System::Object, "Game", "Assert")

    // Returns when the condition holds.
    static void IsTrue(bool condition, Ref<System::String> message);
    MIREL_METHOD(IsTrue)
};

} // namespace Game
