#pragma once

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstdint>

// MirelEngine.GL: immediate drawing from scripts: primitives of vertices and texture coordinates
// with the pass the script set, the matrix stack, the ortho and pixel projections, culling and
// plug-in render events. All static; every member is one internal call and the state lives with
// the graphics device. Begin takes modes 1 (lines), 4 (triangles), 5 (triangle strip) and 7
// (quads); another raises MirelException "Invalid mode for GL.Begin" from the native side. Main
// thread.
namespace MirelEngine
{

class GL final : public System::Object
{
    MIREL_CLASS(GL, System::Object, "MirelEngine", "GL")

    static constexpr int32_t LINES = 1;
    static constexpr int32_t TRIANGLES = 4;
    static constexpr int32_t TRIANGLE_STRIP = 5;
    static constexpr int32_t QUADS = 7;

    static void Vertex3(float x, float y, float z) { s_Vertex3(x, y, z); }
    static void TexCoord2(float x, float y) { s_TexCoord2(x, y); }
    static void Begin(int32_t mode) { s_Begin(mode); }
    static void End() { s_End(); }
    static void LoadOrtho() { s_LoadOrtho(); }
    static void LoadPixelMatrix(float left, float right, float bottom, float top)
    {
        s_LoadPixelMatrixArgs(left, right, bottom, top);
    }
    static void PushMatrix() { s_PushMatrix(); }
    static void PopMatrix() { s_PopMatrix(); }
    static void set_invertCulling(bool value) { s_SetInvertCulling(value ? 1 : 0); }
    static void InvalidateState() { s_InvalidateState(); }
    static void IssuePluginEvent(int32_t eventID) { s_IssuePluginEvent(eventID); }
    // A zero callback raises ArgumentException and reaches nothing.
    static void IssuePluginEvent(System::IntPtr callback, int32_t eventID)
    {
        if (callback.value == nullptr)
            Mirel::ScriptRuntime::Raise<System::ArgumentException>("Null callback specified.");
        s_IssuePluginEventInternal(callback.value, eventID);
    }
    MIREL_METHOD(Vertex3)
    MIREL_METHOD(TexCoord2)
    MIREL_METHOD(Begin)
    MIREL_METHOD(End)
    MIREL_METHOD(LoadOrtho)
    MIREL_METHOD(LoadPixelMatrix)
    MIREL_METHOD(PushMatrix)
    MIREL_METHOD(PopMatrix)
    MIREL_METHOD(set_invertCulling)
    MIREL_METHOD(InvalidateState)
    MIREL_METHOD_SIG(IssuePluginEvent, void (*)(System::IntPtr, int32_t))

    MIREL_BOUND_MEMBER(s_Vertex3, void(float, float, float), "MirelEngine.GL::Vertex3(System.Single,System.Single,System.Single)");
    MIREL_BOUND_MEMBER(s_TexCoord2, void(float, float), "MirelEngine.GL::TexCoord2(System.Single,System.Single)");
    MIREL_BOUND_MEMBER(s_Begin, void(int32_t), "MirelEngine.GL::Begin(System.Int32)");
    MIREL_BOUND_MEMBER(s_End, void(), "MirelEngine.GL::End()");
    MIREL_BOUND_MEMBER(s_LoadOrtho, void(), "MirelEngine.GL::LoadOrtho()");
    MIREL_BOUND_MEMBER(s_LoadPixelMatrixArgs, void(float, float, float, float),
                       "MirelEngine.GL::LoadPixelMatrixArgs(System.Single,System.Single,System.Single,System.Single)");
    MIREL_BOUND_MEMBER(s_PushMatrix, void(), "MirelEngine.GL::PushMatrix()");
    MIREL_BOUND_MEMBER(s_PopMatrix, void(), "MirelEngine.GL::PopMatrix()");
    MIREL_BOUND_MEMBER(s_SetInvertCulling, void(int32_t), "MirelEngine.GL::set_invertCulling(System.Boolean)");
    MIREL_BOUND_MEMBER(s_InvalidateState, void(), "MirelEngine.GL::InvalidateState()");
    MIREL_BOUND_MEMBER(s_IssuePluginEvent, void(int32_t), "MirelEngine.GL::IssuePluginEvent(System.Int32)");
    MIREL_BOUND_MEMBER(s_IssuePluginEventInternal, void(void*, int32_t),
                       "MirelEngine.GL::IssuePluginEventInternal(System.IntPtr,System.Int32)");
};

} // namespace MirelEngine
