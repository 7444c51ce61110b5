/*
 * Lets scripts draw in immediate mode and steer the device's matrices, culling and plugin events.
 * Most calls forward straight to the current GfxDevice; drawing runs as Begin, then texture
 * coordinates and vertices, then End. The matrix calls share three engine-wide stacks, which stay
 * level because a push adds one entry to each and a pop takes one from each.
 */
#include "Runtime/Mono/InternalCalls/Graphics/GLBindings.h"

#include "Runtime/Camera/Drawing/ImmediateMatrices.h"
#include "Runtime/Core/Diagnostics/Log.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Plugins/NativePlugins.h"

#include <cstdint>

// Kept outside the unnamed namespace, like GL_PopMatrix, because the header offers both to other
// native code. The device's own matrices are only read here, not changed.
void GL_PushMatrix()
{
    GfxDevice& device = GetGfxDevice();
    GetViewMatrixStack().Push(device.GetViewMatrix());
    GetWorldMatrixStack().Push(device.GetWorldMatrix());
    GetProjectionMatrixStack().Push(device.GetProjectionMatrix());
}

void GL_PopMatrix()
{
    GetWorldMatrixStack().Pop();
    GetViewMatrixStack().Pop();
    GetProjectionMatrixStack().Pop();
    GfxDevice& device = GetGfxDevice();
    // The tops are read after all three pops, so the device gets what each stack holds then, not
    // the entries just removed.
    device.SetViewMatrix(GetViewMatrixStack().GetTop());
    device.SetWorldMatrix(GetWorldMatrixStack().GetTop());
    device.SetProjectionMatrix(GetProjectionMatrixStack().GetTop());
}

namespace
{
// Nothing per vertex but the device's own call: scripts send tens of thousands of these.
void GL_Vertex3(float x, float y, float z)
{
    GetGfxDevice().ImmediateVertex(x, y, z);
}

void GL_TexCoord2(float x, float y)
{
    // Scripts give two coordinates; the third is fixed at 0.
    GetGfxDevice().ImmediateTexCoordAll(x, y, 0.0f);
}

// Lines, triangles, triangle strips and quads; the script's values are not the device's.
void GL_Begin(int32_t mode)
{
    int32_t primitive;
    // Translates the script's mode into the device's primitive number: 7, for quads, becomes 2.
    switch (mode)
    {
    case 1:
        primitive = 3;
        break;
    case 4:
        primitive = 0;
        break;
    case 5:
        primitive = 1;
        break;
    case 7:
        primitive = 2;
        break;
    default:
        // Must not return, since primitive has no value on this path.
        RaiseMirelException("Invalid mode for GL.Begin");
    }
    // The pass result comes from the shared immediate-mode state, not from the script's arguments,
    // so it has to be in place before Begin.
    GetGfxDevice().ImmediateBegin(primitive, GetImmediateModeState().passResult);
}

void GL_End()
{
    GetGfxDevice().ImmediateEnd();
}

void GL_LoadOrtho()
{
    LoadOrthoMatrix(false, GetGfxDevice(), -1.0f, 100.0f);
}

void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Turns four edges into a position and a size. Left 0, right 800, bottom 0 and top 600 give a
    // rect of 800 by 600; with bottom 600 and top 0 the height is -600, which keeps the flip.
    LoadPixelMatrix(Rectf(left, bottom, right - left, top - bottom), GetGfxDevice(), true, false);
}

void GL_set_invertCulling(int32_t invert)
{
    GetGfxDevice().SetInvertCulling(ScriptingBoolToBool(invert));
}

// The device forgets its cached state; the script's matrices survive it.
void GL_InvalidateState()
{
    GL_PushMatrix();
    GetGfxDevice().InvalidateState();
    GL_PopMatrix();
}

void GL_IssuePluginEvent(int32_t eventID)
{
    GetGfxDevice().IssuePluginEvent(eventID);
}

// The script hands in an address: only a render-event function that a loaded plugin gave out is
// called; any other address is logged and ignored.
void GL_IssuePluginEventInternal(void* callback, int32_t eventID)
{
    PluginRenderEventFunction function = FindPluginRenderEventFunction(reinterpret_cast<uintptr_t>(callback));
    if (function == nullptr)
    {
        LogMessage("GL.IssuePluginEvent: the callback is not one a loaded native plugin gave; ignored", 0, "", 0,
                   kLogError, 0, 0, 0);
        return;
    }
    // What reaches the device is the function the lookup returned, not the pointer the script
    // passed.
    GetGfxDevice().IssuePluginEventCallback(function, eventID);
}
} // namespace

void RegisterGLBindings()
{
    RegisterInternalCall("MirelEngine.GL::Vertex3", &GL_Vertex3);
    RegisterInternalCall("MirelEngine.GL::TexCoord2", &GL_TexCoord2);
    RegisterInternalCall("MirelEngine.GL::Begin", &GL_Begin);
    RegisterInternalCall("MirelEngine.GL::End", &GL_End);
    RegisterInternalCall("MirelEngine.GL::LoadOrtho", &GL_LoadOrtho);
    RegisterInternalCall("MirelEngine.GL::LoadPixelMatrixArgs", &GL_LoadPixelMatrixArgs);
    RegisterInternalCall("MirelEngine.GL::PushMatrix", &GL_PushMatrix);
    RegisterInternalCall("MirelEngine.GL::PopMatrix", &GL_PopMatrix);
    RegisterInternalCall("MirelEngine.GL::set_invertCulling", &GL_set_invertCulling);
    RegisterInternalCall("MirelEngine.GL::InvalidateState", &GL_InvalidateState);
    RegisterInternalCall("MirelEngine.GL::IssuePluginEvent", &GL_IssuePluginEvent);
    RegisterInternalCall("MirelEngine.GL::IssuePluginEventInternal", &GL_IssuePluginEventInternal);
}
