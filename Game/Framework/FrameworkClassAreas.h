#pragma once

// The framework's script classes by area, for RegisterFrameworkClasses only, which calls them in
// this order: a class's bases are registered in its own area or an earlier one. Each area is a
// unit of its own, so that the registrations' template instances compile in parallel.
namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

namespace Tarnwell
{
void RegisterFrameworkRoutineClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterFrameworkInjectionClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterFrameworkUtilityClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterFrameworkValueClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterFrameworkObjectClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterFrameworkApplicationClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterFrameworkPoolClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterFrameworkViewClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterFrameworkComponentClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace Tarnwell
