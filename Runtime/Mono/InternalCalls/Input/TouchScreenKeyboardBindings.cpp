/*
 * Connects the scripts' keyboard objects to the native keyboard through a table of functions
 * filled from outside. The constructor helper builds a request, calls open and stores the
 * resulting pointer in the managed object; the other calls on an object read that pointer back
 * through Keyboard and pass it to the matching service. TouchScreenKeyboard_Destroy ends the cycle
 * by clearing the field and handing the pointer to destroy. Each service pointer is tested before
 * use, so a partly filled table only disables the calls it lacks.
 */
#include "Runtime/Mono/InternalCalls/Input/TouchScreenKeyboardBindings.h"

#include "Platform/ScriptRuntime/Bindings/BindingValueTypes.h"
#include "Runtime/Mono/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptingBindings.h"

#include <string>

namespace
{
using ScriptingKeyboardArguments = Mirel::ScriptRuntime::BindingTouchScreenKeyboardArguments;

// Shared by all managed keyboards. A pointer made by one table's open goes to the destroy of
// whichever table is set at that time, so both have to belong together.
TouchScreenKeyboardServices s_Services;

// The receiver's native keyboard, or null for a null receiver or one without a keyboard.
void* Keyboard(ManagedObject* self)
{
    return GetPointerHolderField(self);
}

// Without a receiver, arguments or an open service it returns before touching the field. It
// expects an object that holds no keyboard yet, since the field is simply overwritten.
void TouchScreenKeyboard_InternalConstructorHelper(ManagedObject* self, ScriptingKeyboardArguments* arguments,
                                                    ManagedString* text, ManagedString* textPlaceholder)
{
    if (self == nullptr || arguments == nullptr || s_Services.open == nullptr)
        return;
    TouchScreenKeyboardRequest request;
    // The kind passes through as its 32-bit value; the keyboard opens the default one for a kind
    // it does not know.
    request.keyboardType = static_cast<int32_t>(arguments->keyboardType);
    // Flags arrive as numbers; any value other than 0 counts as true.
    request.autocorrection = arguments->autocorrection != 0;
    request.multiline = arguments->multiline != 0;
    request.secure = arguments->secure != 0;
    request.alert = arguments->alert != 0;
    // Both texts are held in locals so that their c_str() pointers last through open. A service
    // that needs them later has to copy them.
    const std::string utf8Text = ScriptingStringToUTF8(text);
    const std::string utf8Placeholder = ScriptingStringToUTF8(textPlaceholder);
    // A null from open is stored like any other result and leaves the object without a keyboard,
    // which the other calls handle.
    SetPointerHolderField(self, s_Services.open(utf8Text.c_str(), request, utf8Placeholder.c_str()));
}

// Called directly and by the managed finaliser; a second call finds the field clear.
void TouchScreenKeyboard_Destroy(ManagedObject* self)
{
    void* keyboard = Keyboard(self);
    if (keyboard == nullptr)
        return;
    // Cleared before the service runs, so a call that reaches this object during destroy already
    // finds no keyboard. It is cleared even when there is no destroy service.
    SetPointerHolderField(self, nullptr);
    if (s_Services.destroy != nullptr)
        s_Services.destroy(keyboard);
}

ManagedString* TouchScreenKeyboard_get_text(ManagedObject* self)
{
    void* keyboard = Keyboard(self);
    if (keyboard == nullptr || s_Services.getText == nullptr)
        return ScriptingStringFromText({});
    // The service returns the text by value; the local keeps its bytes alive while the managed
    // string is made from the view.
    const core::string text = s_Services.getText(keyboard);
    return ScriptingStringFromText(std::string_view(text.data(), text.size()));
}

void TouchScreenKeyboard_set_text(ManagedObject* self, ManagedString* value)
{
    void* keyboard = Keyboard(self);
    if (keyboard == nullptr || s_Services.setText == nullptr)
        return;
    // The converted text is a temporary that ends with this statement, so setText must not keep
    // the pointer.
    s_Services.setText(keyboard, ScriptingStringToUTF8(value).c_str());
}

// Takes no receiver, so it can be set before any keyboard is opened. Without the service the value
// is dropped, not remembered for later.
void TouchScreenKeyboard_set_hideInput(int32_t value)
{
    if (s_Services.setInputHidden != nullptr)
        s_Services.setInputHidden(ScriptingBoolToBool(value));
}

// The tests run left to right: the service is called only once both the keyboard and the function
// are known to exist.
int32_t TouchScreenKeyboard_get_active(ManagedObject* self)
{
    void* keyboard = Keyboard(self);
    return BoolToScriptingBool(keyboard != nullptr && s_Services.isActive != nullptr && s_Services.isActive(keyboard));
}

void TouchScreenKeyboard_set_active(ManagedObject* self, int32_t value)
{
    void* keyboard = Keyboard(self);
    if (keyboard != nullptr && s_Services.setActive != nullptr)
        s_Services.setActive(keyboard, ScriptingBoolToBool(value));
}

// A missing keyboard reads as not done, so a script that waits for this alone would wait forever
// when open made none.
int32_t TouchScreenKeyboard_get_done(ManagedObject* self)
{
    void* keyboard = Keyboard(self);
    return BoolToScriptingBool(keyboard != nullptr && s_Services.isDone != nullptr && s_Services.isDone(keyboard));
}

int32_t TouchScreenKeyboard_get_wasCanceled(ManagedObject* self)
{
    void* keyboard = Keyboard(self);
    return BoolToScriptingBool(keyboard != nullptr && s_Services.wasCanceled != nullptr &&
                               s_Services.wasCanceled(keyboard));
}

int32_t TouchScreenKeyboard_get_wasSubmitted(ManagedObject* self)
{
    void* keyboard = Keyboard(self);
    return BoolToScriptingBool(keyboard != nullptr && s_Services.wasSubmitted != nullptr &&
                               s_Services.wasSubmitted(keyboard));
}
} // namespace

// Copies the whole table over the old one; entries left null turn their calls off.
void SetTouchScreenKeyboardServices(const TouchScreenKeyboardServices& services)
{
    s_Services = services;
}

void RegisterTouchScreenKeyboardBindings()
{
    // The class name appears twice because the managed method's own name begins with it.
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::TouchScreenKeyboard_InternalConstructorHelper",
                         &TouchScreenKeyboard_InternalConstructorHelper);
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::Destroy", &TouchScreenKeyboard_Destroy);
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::get_text", &TouchScreenKeyboard_get_text);
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::set_text", &TouchScreenKeyboard_set_text);
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::set_hideInput", &TouchScreenKeyboard_set_hideInput);
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::get_active", &TouchScreenKeyboard_get_active);
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::set_active", &TouchScreenKeyboard_set_active);
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::get_done", &TouchScreenKeyboard_get_done);
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::get_wasCanceled", &TouchScreenKeyboard_get_wasCanceled);
    RegisterInternalCall("MirelEngine.TouchScreenKeyboard::get_wasSubmitted", &TouchScreenKeyboard_get_wasSubmitted);
}
