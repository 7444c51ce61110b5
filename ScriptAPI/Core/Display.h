#pragma once

#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDelegate.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

// MirelEngine.Display: one connected screen as scripts see it, and the list of them. The engine
// calls the two static members by name: RecreateDisplayList when the screens change (with their
// native handles, in order) and FireDisplaysUpdated in the next frame, which tells the subscribed
// handlers. Main thread.
namespace MirelEngine
{

class Display : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Display, System::Object, "MirelEngine", "Display")
    // DisplayCtor: a display with a zero native handle.
    Display() = default;

    using Displays = Mirel::ScriptRuntime::ManagedArray<Ref<Display>>;
    using NativeHandles = Mirel::ScriptRuntime::ManagedArray<System::IntPtr>;
    // DisplaysUpdatedDelegate: no arguments, no result.
    using DisplaysUpdatedDelegate = Mirel::ScriptRuntime::Delegate<void()>;

    // The native display handle; zero for the display made before the engine reports any.
    MIREL_FIELD_F(System::IntPtr, nativeDisplay, Mirel::ScriptRuntime::kFieldAssembly);

    // The class's static state, made by the static initialiser on first use: one display with a
    // zero handle in the array, the main display that one, no handlers.
    MIREL_STATIC_FIELD(Ref<Displays>, displays);
    MIREL_STATIC_FIELD_F(Ref<Display>, _mainDisplay, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD(Mirel::ScriptRuntime::Event<void()>, onDisplaysUpdated);

    static Display* DisplayCtor();
    static Display* DisplayCtorNative(System::IntPtr nativeDisplay);

    static Ref<Displays> get_displays();
    static Ref<Display> get_main();
    static void add_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> handler);
    static void remove_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> handler);

    // DisplayRecreateDisplayList: a new array with one display per handle, in order; the main
    // display becomes the first. An empty array raises IndexOutOfRangeException after the new
    // array was stored.
    static void RecreateDisplayList(Ref<NativeHandles> nativeDisplay);
    // DisplayFireDisplaysUpdated: invokes the handlers when any are subscribed.
    static void FireDisplaysUpdated();
    MIREL_METHOD(RecreateDisplayList)
    MIREL_METHOD(FireDisplaysUpdated)

private:
    // The static initialiser, run once before the first use of the static state.
    static void EnsureStaticState();
    static inline bool s_StaticStateMade = false;
};

} // namespace MirelEngine
