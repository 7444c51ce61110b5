#include "ScriptAPI/ScriptAPIAssembly.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "ScriptAPI/ScriptAPIClassAreas.h"

namespace MirelEngine
{
namespace
{
// The one list of the assembly's classes, area by area (ScriptAPIClassAreas.h), bases before the
// classes that derive from them.
void RegisterScriptAPIClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // Objects, components, transforms and game objects.
    RegisterScriptAPICoreClasses(image);
    // Bodies, colliders, queries, collisions and joints.
    RegisterScriptAPIPhysicsClasses(image);
    // Meshes, textures, sprites, fonts and the text generator.
    RegisterScriptAPIGraphicsClasses(image);
    // Coroutines, the attributes and the serializable events.
    RegisterScriptAPIScriptingClasses(image);
    // The math values and time.
    RegisterScriptAPIMathClasses(image);
    // Logging, the application, the screen and the device.
    RegisterScriptAPIApplicationClasses(image);
    // Preferences, resources, assets, web requests, scenes and input.
    RegisterScriptAPIAssetsClasses(image);
    // The canvas UI's containers, rebuild pass, tweens, layout and scaler.
    RegisterScriptAPIUIClasses(image);
    // The canvas UI's drawn elements, effects and masks.
    RegisterScriptAPIUIGraphicClasses(image);
    // The selectable base, buttons and the input field.
    RegisterScriptAPIUISelectableClasses(image);
    // The UI event system, its raycasters and input modules.
    RegisterScriptAPIEventSystemClasses(image);
    // Cameras, canvases, shaders, materials, renderers, the immediate-mode GUI, audio, animation
    // and the tween kit.
    RegisterScriptAPIRenderingClasses(image);
    // Toggles, scrollbars, sliders, dropdowns, the control factory and scroll rects; static
    // batching last.
    RegisterScriptAPIUIControlClasses(image);
}
} // namespace

void RegisterScriptAPIAssembly()
{
    Mirel::ScriptRuntime::RuntimeApiRegisterAssembly("MirelEngine.dll", &RegisterScriptAPIClasses);
}

} // namespace MirelEngine
