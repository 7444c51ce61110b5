#pragma once

// The script API's classes by area, for the assembly's registration only, which calls them in this
// order: a class's bases are registered in its own area or an earlier one, and the order of the
// class records is the order of these calls. Each area is a unit of its own, so that the
// registrations' template instances compile in parallel.
namespace Mirel::ScriptRuntime
{
struct AssemblyImage;
}

namespace MirelEngine
{
void RegisterScriptAPICoreClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIPhysicsClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIGraphicsClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIScriptingClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIMathClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIApplicationClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIAssetsClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIUIClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIUIGraphicClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIUISelectableClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIEventSystemClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIRenderingClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The rendering area's immediate-mode GUI part, which RegisterScriptAPIRenderingClasses calls in its place.
void RegisterScriptAPIIMGUIClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// The rendering area's second part, which RegisterScriptAPIRenderingClasses calls in its place.
void RegisterScriptAPIAudioAndAnimationClasses(Mirel::ScriptRuntime::AssemblyImage* image);
void RegisterScriptAPIUIControlClasses(Mirel::ScriptRuntime::AssemblyImage* image);
} // namespace MirelEngine
