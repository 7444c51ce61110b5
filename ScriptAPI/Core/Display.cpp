#include "ScriptAPI/Core/Display.h"

namespace MirelEngine
{

Display* Display::DisplayCtor()
{
    return Mirel::ScriptRuntime::New<Display>();
}

Display* Display::DisplayCtorNative(System::IntPtr nativeDisplay)
{
    Display* display = Mirel::ScriptRuntime::New<Display>();
    display->nativeDisplay = nativeDisplay;
    return display;
}

void Display::EnsureStaticState()
{
    if (s_StaticStateMade)
        return;
    s_StaticStateMade = true;
    Ref<Displays> list = Displays::New(1);
    (*list)[0] = DisplayCtor();
    displays = list;
    _mainDisplay = (*list)[0];
    onDisplaysUpdated.m_Handlers = nullptr;
}

Ref<Display::Displays> Display::get_displays()
{
    EnsureStaticState();
    return displays;
}

Ref<Display> Display::get_main()
{
    EnsureStaticState();
    return _mainDisplay;
}

void Display::add_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> handler)
{
    EnsureStaticState();
    onDisplaysUpdated += handler.Get();
}

void Display::remove_onDisplaysUpdated(Ref<DisplaysUpdatedDelegate> handler)
{
    EnsureStaticState();
    onDisplaysUpdated -= handler.Get();
}

void Display::RecreateDisplayList(Ref<NativeHandles> nativeDisplay)
{
    EnsureStaticState();
    const int32_t count = nativeDisplay->GetLength();
    Ref<Displays> list = Displays::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*list)[i] = DisplayCtorNative((*nativeDisplay)[i]);
    displays = list;
    _mainDisplay = (*list)[0];
}

void Display::FireDisplaysUpdated()
{
    EnsureStaticState();
    onDisplaysUpdated.Raise();
}

} // namespace MirelEngine
