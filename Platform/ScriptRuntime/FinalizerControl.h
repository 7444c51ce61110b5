#pragma once

// Taking back an object's finaliser, as a disposed object asks the runtime: the collector frees the
// object without running it. Any thread.
namespace System
{
class Object;
}

namespace Mirel::ScriptRuntime
{

// Nothing for null or for an object whose class has no finaliser.
void RuntimeApiSuppressFinalize(System::Object* object);

} // namespace Mirel::ScriptRuntime
