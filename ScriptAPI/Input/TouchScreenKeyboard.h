#pragma once

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"

#include <cstddef>
#include <cstdint>

// MirelEngine.TouchScreenKeyboard: a handle on the platform's on-screen keyboard, opened with a
// text, a keyboard kind and a few flags, then polled for its text and its done and cancelled
// states. The platform has one keyboard: every handle asks the shell's single keyboard, and a
// handle only decides whether it is asked. A destroyed handle (Destroy, or its finaliser) answers
// the empty string or false and ignores what it is told. No member raises. Main thread.
namespace MirelEngine
{

// Passed to the shell as its value; a kind the shell does not know opens the default keyboard.
enum class TouchScreenKeyboardType : int32_t
{
    Default = 0,
    ASCIICapable = 1,
    NumbersAndPunctuation = 2,
    URL = 3,
    NumberPad = 4,
    PhonePad = 5,
    NamePhonePad = 6,
    EmailAddress = 7,
};
MIREL_ENUM(TouchScreenKeyboardType, "MirelEngine", "TouchScreenKeyboardType")

// The open request the constructor hands to the native side by reference: the kind, then each
// flag as 1 or 0.
struct TouchScreenKeyboard_InternalConstructorHelperArguments
{
    MIREL_VALUE_TYPE(TouchScreenKeyboard_InternalConstructorHelperArguments, "MirelEngine",
                     "TouchScreenKeyboard_InternalConstructorHelperArguments")
    MIREL_FIELD(uint32_t, keyboardType);
    MIREL_FIELD(uint32_t, autocorrection);
    MIREL_FIELD(uint32_t, multiline);
    MIREL_FIELD(uint32_t, secure);
    MIREL_FIELD(uint32_t, alert);
};
MIREL_BINDING_SAME_SIZE(TouchScreenKeyboard_InternalConstructorHelperArguments,
                        Mirel::ScriptRuntime::BindingTouchScreenKeyboardArguments);
MIREL_BINDING_SAME_FIELD(TouchScreenKeyboard_InternalConstructorHelperArguments, keyboardType,
                         Mirel::ScriptRuntime::BindingTouchScreenKeyboardArguments, keyboardType);
MIREL_BINDING_SAME_FIELD(TouchScreenKeyboard_InternalConstructorHelperArguments, autocorrection,
                         Mirel::ScriptRuntime::BindingTouchScreenKeyboardArguments, autocorrection);
MIREL_BINDING_SAME_FIELD(TouchScreenKeyboard_InternalConstructorHelperArguments, multiline,
                         Mirel::ScriptRuntime::BindingTouchScreenKeyboardArguments, multiline);
MIREL_BINDING_SAME_FIELD(TouchScreenKeyboard_InternalConstructorHelperArguments, secure,
                         Mirel::ScriptRuntime::BindingTouchScreenKeyboardArguments, secure);
MIREL_BINDING_SAME_FIELD(TouchScreenKeyboard_InternalConstructorHelperArguments, alert,
                         Mirel::ScriptRuntime::BindingTouchScreenKeyboardArguments, alert);

class TouchScreenKeyboard final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TouchScreenKeyboard, System::Object, "MirelEngine", "TouchScreenKeyboard")

    // Opens the keyboard: the native side makes the native keyboard, opens the shell's keyboard
    // with these values (it shows at the shell's next repaint) and keeps it in m_Ptr.
    TouchScreenKeyboard(Ref<System::String> text, TouchScreenKeyboardType keyboardType, bool autocorrection,
                        bool multiline, bool secure, bool alert, Ref<System::String> textPlaceholder);

    // A new keyboard made by the constructor. The shorter forms leave secure and alert false and
    // the placeholder empty. The full form's defaults (the default kind, autocorrection, one line,
    // not secure, no alert, no placeholder) are the four-argument form's, which C++ cannot also
    // give the full form without making the calls ambiguous.
    static Ref<TouchScreenKeyboard> TouchScreenKeyboardOpen(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                            bool autocorrection, bool multiline, bool secure, bool alert,
                                                            Ref<System::String> textPlaceholder);
    static Ref<TouchScreenKeyboard> TouchScreenKeyboardOpen(Ref<System::String> text, TouchScreenKeyboardType keyboardType,
                                                            bool autocorrection, bool multiline, bool secure);
    static Ref<TouchScreenKeyboard> TouchScreenKeyboardOpen(
        Ref<System::String> text, TouchScreenKeyboardType keyboardType = TouchScreenKeyboardType::Default,
        bool autocorrection = true, bool multiline = false);
    // Whether the platform has an on-screen keyboard, by the application's platform value; true
    // in this player.
    static bool TouchScreenKeyboardIsSupported();

    // Deletes the native keyboard and clears the field; nothing without one.
    void Destroy() { s_Destroy(this); }
    // Destroy, then always the base finaliser; an exception of the first is raised again after the
    // second.
    void Finalize() override;

    Ref<System::String> get_text() { return s_GetText(this); }
    void set_text(Ref<System::String> value) { s_SetText(this, value.Get()); }
    // Whether the shell hides the keyboard's own text field; for every keyboard opened later.
    static void set_hideInput(bool value) { s_SetHideInput(value ? 1 : 0); }
    // Whether the keyboard is shown; setting shows or hides it.
    bool get_active() { return s_GetActive(this) != 0; }
    void set_active(bool value) { s_SetActive(this, value ? 1 : 0); }
    // The user finished the input (Done, return, or cancelled).
    bool get_done() { return s_GetDone(this) != 0; }
    bool get_wasCanceled() { return s_GetWasCanceled(this) != 0; }
    // Finished by the return key or the Done button, rather than dismissed or cancelled.
    bool get_wasSubmitted() { return s_GetWasSubmitted(this) != 0; }

    // Null until the constructor made the native keyboard, and again after Destroy.
    MIREL_FIELD_F(System::IntPtr, m_Ptr, Mirel::ScriptRuntime::kFieldPrivate);

    MIREL_BOUND_MEMBER(s_InternalConstructorHelper,
                       void(System::Object*, Mirel::ScriptRuntime::BindingTouchScreenKeyboardArguments*, System::String*,
                            System::String*),
                       "MirelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper("
                       "MirelEngine.TouchScreenKeyboard_InternalConstructorHelperArguments&,System.String,System.String)");
    MIREL_BOUND_MEMBER(s_Destroy, void(System::Object*), "MirelEngine.TouchScreenKeyboard::Destroy()");
    MIREL_BOUND_MEMBER(s_GetText, System::String*(System::Object*), "MirelEngine.TouchScreenKeyboard::get_text()");
    MIREL_BOUND_MEMBER(s_SetText, void(System::Object*, System::String*),
                       "MirelEngine.TouchScreenKeyboard::set_text(System.String)");
    MIREL_BOUND_MEMBER(s_SetHideInput, void(int32_t), "MirelEngine.TouchScreenKeyboard::set_hideInput(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetActive, int32_t(System::Object*), "MirelEngine.TouchScreenKeyboard::get_active()");
    MIREL_BOUND_MEMBER(s_SetActive, void(System::Object*, int32_t),
                       "MirelEngine.TouchScreenKeyboard::set_active(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetDone, int32_t(System::Object*), "MirelEngine.TouchScreenKeyboard::get_done()");
    MIREL_BOUND_MEMBER(s_GetWasCanceled, int32_t(System::Object*), "MirelEngine.TouchScreenKeyboard::get_wasCanceled()");
    MIREL_BOUND_MEMBER(s_GetWasSubmitted, int32_t(System::Object*),
                       "MirelEngine.TouchScreenKeyboard::get_wasSubmitted()");
};

} // namespace MirelEngine
