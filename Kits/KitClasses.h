#pragma once

// The script kits' classes, registered into the game's assembly after the framework's.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

namespace Kits
{
void RegisterKitClasses(Mirel::ScriptRuntime::AssemblyImage* image);
}
