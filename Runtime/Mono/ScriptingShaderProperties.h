#pragma once

#include <cstdint>

// Shader property ids for the names scripts pass.

namespace System
{
class String;
}

// The property id of a name a script passes ("MirelEngine.Shader::PropertyToID" and the material
// calls that take a property name): interned when new; a null or empty string gives -1 and
// interns nothing.
// Main thread, after start-up.
int32_t ScriptingStringToPropertyID(const System::String* name);
