#pragma once

// The registration of the wire format's classes into an assembly.

namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

namespace Mirel::ProtoWire
{
// Registers the wire's classes (the writer, the reader, their exception) into an assembly.
void RegisterProtoWireClasses(ScriptRuntime::AssemblyImage* image);
} // namespace Mirel::ProtoWire
