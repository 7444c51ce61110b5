/*
 * Turns a failed condition into a raised AssertionException. The outer exception carries the fixed
 * kText, so the caller's message has to be read from the inner one.
 */
#include "Game/Framework/Utilities/Diagnostics/Assert.h"

namespace Game
{

AssertionException::AssertionException(Ref<System::Exception> innerException)
    : System::Exception(System::String::New(kText), innerException)
{
}

void Assert::IsTrue(bool condition, Ref<System::String> message)
{
    if (condition)
        return;
    Ref<System::Exception> inner(Mirel::ScriptRuntime::New<System::InvalidOperationException>(message));
    Mirel::ScriptRuntime::RuntimeApiRaiseException(Mirel::ScriptRuntime::New<AssertionException>(inner));
}

} // namespace Game
