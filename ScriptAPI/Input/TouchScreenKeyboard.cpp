/*
 * Opens the on-screen keyboard and manages its script-side handle. Every TouchScreenKeyboardOpen
 * form ends in the seven-argument one, which allocates the object and so runs the constructor.
 * That packs the options into one argument block and passes it, with the two strings, to the bound
 * native helper. The finaliser releases the native side through Destroy before the base class
 * finishes.
 */
#include "ScriptAPI/Input/TouchScreenKeyboard.h"

#include "ScriptAPI/Core/Application.h"

namespace MirelEngine
{

// The native side reads and writes the keyboard pointer right after the object header.
static_assert(offsetof(TouchScreenKeyboard, m_Ptr) == 16);

TouchScreenKeyboard::TouchScreenKeyboard(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                         bool autocorrection, bool multiline, bool secure, bool alert,
                                         Ref<System::String> textPlaceholder)
{
    // A stack block: the native helper gets its address, so that pointer is good only until the
    // call returns.
    TouchScreenKeyboard_InternalConstructorHelperArguments arguments{};
    arguments.keyboardType = static_cast<uint32_t>(keyboardType);
    arguments.autocorrection = autocorrection ? 1u : 0u;
    arguments.multiline = multiline ? 1u : 0u;
    arguments.secure = secure ? 1u : 0u;
    arguments.alert = alert ? 1u : 0u;
    s_InternalConstructorHelper(this, BindingOf<Mirel::ScriptRuntime::BindingTouchScreenKeyboardArguments>(arguments),
                                text.Get(), textPlaceholder.Get());
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::TouchScreenKeyboardOpen(Ref<System::String> text,
                                                                      TouchScreenKeyboardType keyboardType,
                                                                      bool autocorrection, bool multiline, bool secure,
                                                                      bool alert, Ref<System::String> textPlaceholder)
{
    // New forwards these arguments to the constructor, so the keyboard is already requested when
    // the handle comes back.
    return Mirel::ScriptRuntime::New<TouchScreenKeyboard>(text, keyboardType, autocorrection, multiline, secure, alert,
                                                          textPlaceholder);
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::TouchScreenKeyboardOpen(Ref<System::String> text,
                                                                      TouchScreenKeyboardType keyboardType,
                                                                      bool autocorrection, bool multiline, bool secure)
{
    // Seven arguments select the full overload, so this call does not recurse.
    return TouchScreenKeyboardOpen(text, keyboardType, autocorrection, multiline, secure, false, System::String::New(""));
}

Ref<TouchScreenKeyboard> TouchScreenKeyboard::TouchScreenKeyboardOpen(Ref<System::String> text,
                                                                      TouchScreenKeyboardType keyboardType,
                                                                      bool autocorrection, bool multiline)
{
    return TouchScreenKeyboardOpen(text, keyboardType, autocorrection, multiline, false, false, System::String::New(""));
}

bool TouchScreenKeyboard::TouchScreenKeyboardIsSupported()
{
    // The phone and tablet platforms with an on-screen keyboard.
    switch (int32_t(Application::get_platform()))
    {
    // Raw platform values are compared; a value not listed here falls to default and counts as
    // unsupported.
    case 8:
    case 11:
    case 21:
    case 22:
    case 23:
    case 26:
    case 30:
    case 31: return true;
    default: return false;
    }
}

void TouchScreenKeyboard::Finalize()
{
    try
    {
        Destroy();
    }
    catch (...)
    {
        // The rethrow below skips the call after the try block, so the base finaliser runs once on
        // either path.
        System::Object::Finalize();
        throw;
    }
    System::Object::Finalize();
}

} // namespace MirelEngine
