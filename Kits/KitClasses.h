#pragma once

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

// The script kits' classes, registered into the game's assembly after the framework's.
namespace Kits
{
void RegisterKitClasses(Mirel::ScriptRuntime::AssemblyImage* image);
}
