#pragma once

#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Interop/BoundMember.h"
#include "ScriptAPI/Math/Rect.h"

// MirelEngine.GUIUtility: the script side of the shared native GUI state (control ids, the hot and
// keyboard controls, the mouse-used and text-field flags, points to pixels, the copy buffer), the
// begin and end the native pass runs around every behaviour's OnGUI, the guard every control runs
// first, and the per-control state objects. The copy buffer is the player's own string: nothing
// reaches the desktop's clipboard, and it starts empty. Main thread, inside GUI passes.
namespace MirelEngine
{
class GUISkin;

// How a control takes keyboard focus.
struct FocusType
{
    // Never takes keyboard focus.
    static constexpr int32_t kNative = 0;
    // Takes focus and joins tab cycling.
    static constexpr int32_t kKeyboard = 1;
    // Never takes focus.
    static constexpr int32_t kPassive = 2;
};

// Raised to leave a GUI pass at once; the pass ends quietly.
class GUIExitException : public System::Exception
{
    MIREL_CLASS(GUIExitException, System::Exception, "MirelEngine", "GUIExitException")
};

// The state objects of controls, one per control id, for the whole run. Each entry remembers the
// behaviour whose GUI made it, and the entries of destroyed behaviours are dropped (ids only grow,
// so a store that never forgot would grow without bound).
class GUIStateStore final : public System::Object
{
    MIREL_CLASS(GUIStateStore, System::Object, "MirelEngine", "GUIStateStore")

public:
    using ObjectTable = System::Collections::Generic::Dictionary<int32_t, Ref<System::Object>>;
    using OwnerTable = System::Collections::Generic::Dictionary<int32_t, int32_t>;

    // The object of exactly class klass stored for the id, or a new one made with make (which
    // replaces whatever was stored for the id before, even an object of another class).
    static Ref<System::Object> GetStateObject(Mirel::ScriptRuntime::RuntimeClass* klass, int32_t controlID,
                                              Ref<System::Object> (*make)());
    // Drops the entries whose owner is an engine object that no longer exists; returns how many.
    static int32_t ForgetDestroyedOwners();
    static int32_t Count();

    MIREL_STATIC_FIELD_F(Ref<ObjectTable>, s_Objects, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_STATIC_FIELD_F(Ref<OwnerTable>, s_Owners, Mirel::ScriptRuntime::kFieldPrivate);
    // The count after the last sweep; the next sweep waits until the store has doubled.
    MIREL_STATIC_FIELD_F(int32_t, s_CountAtSweep, Mirel::ScriptRuntime::kFieldPrivate) = 0;

private:
    static void MakeTables();
};

class GUIUtility final : public System::Object
{
    MIREL_CLASS(GUIUtility, System::Object, "MirelEngine", "GUIUtility")

public:
    static Ref<System::String> get_systemCopyBuffer() { return Ref<System::String>(s_GetCopyBuffer()); }
    // Null stores the empty string.
    static void set_systemCopyBuffer(Ref<System::String> value) { s_SetCopyBuffer(value.Get()); }
    MIREL_METHOD(get_systemCopyBuffer)
    MIREL_METHOD(set_systemCopyBuffer)

    // The next control id for the hint in the current owner's list; -1 for every request of a used
    // event.
    static int32_t GetControlID(int32_t hint, int32_t focus) { return s_GetControlID(hint, focus); }
    // The same, also recording the rectangle of a focusable control.
    static int32_t GetControlID(int32_t hint, int32_t focus, Rect position)
    {
        return s_GetNextControlID2(hint, focus, BindingOf<Mirel::ScriptRuntime::BindingRect>(position));
    }
    static int32_t GetControlID(int32_t focus) { return GetControlID(0, focus); }
    static int32_t GetControlID(int32_t focus, Rect position) { return GetControlID(0, focus, position); }

    static int32_t get_hotControl() { return s_GetHotControl(); }
    static void set_hotControl(int32_t value) { s_SetHotControl(value); }
    static int32_t get_keyboardControl() { return s_GetKeyboardControl(); }
    static void set_keyboardControl(int32_t value) { s_SetKeyboardControl(value); }
    static bool get_mouseUsed() { return s_GetMouseUsed() != 0; }
    static void set_mouseUsed(bool value) { s_SetMouseUsed(value ? 1 : 0); }
    static void set_textFieldInput(bool value) { s_SetTextFieldInput(value ? 1 : 0); }
    static float get_pixelsPerPoint() { return s_GetPixelsPerPoint(); }
    MIREL_METHOD(get_hotControl)
    MIREL_METHOD(set_hotControl)
    MIREL_METHOD(get_keyboardControl)
    MIREL_METHOD(set_keyboardControl)
    MIREL_METHOD(get_mouseUsed)
    MIREL_METHOD(set_mouseUsed)
    MIREL_METHOD(set_textFieldInput)
    MIREL_METHOD(get_pixelsPerPoint)

    // The object of exactly class T kept for the control id; another object (of any other class) is
    // replaced by a new T.
    template <class T>
    static Ref<T> GetStateObject(int32_t controlID)
    {
        return Ref<T>(
            static_cast<T*>(GUIStateStore::GetStateObject(T::StaticClass(), controlID, &MakeStateObject<T>).Get()));
    }

    // The built-in skin's script object for the skin mode; null when there is no skin.
    static Ref<System::Object> Internal_GetDefaultSkin(int32_t skinMode)
    {
        return Ref<System::Object>(s_GetDefaultSkin(skinMode));
    }
    MIREL_METHOD(Internal_GetDefaultSkin)
    // The built-in skin for the current skin mode.
    static Ref<GUISkin> GetDefaultSkin();

    // Raises ArgumentException outside a GUI pass.
    static void CheckOnGUI();
    MIREL_METHOD(CheckOnGUI)

    // Run by the native pass around every behaviour's OnGUI.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    // Whether the exception raised out of OnGUI was the exit exception (or wraps one); the pass
    // then ends quietly.
    static bool EndGUIFromException(Ref<System::Exception> exception);
    MIREL_METHOD(BeginGUI)
    MIREL_METHOD(EndGUI)
    MIREL_METHOD(EndGUIFromException)

    static void Internal_ExitGUI() { s_ExitGUI(); }
    static int32_t Internal_GetGUIDepth() { return s_GetGUIDepth(); }

    MIREL_STATIC_FIELD_F(int32_t, s_SkinMode, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_STATIC_FIELD_F(int32_t, s_OwnerID, Mirel::ScriptRuntime::kFieldPrivate) = 0;

    using BRect = Mirel::ScriptRuntime::BindingRect;
    MIREL_BOUND_MEMBER(s_GetCopyBuffer, System::String*(), "MirelEngine.GUIUtility::get_systemCopyBuffer()");
    MIREL_BOUND_MEMBER(s_GetDefaultSkin, System::Object*(int32_t),
                       "MirelEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)");
    MIREL_BOUND_MEMBER(s_SetCopyBuffer, void(System::String*),
                       "MirelEngine.GUIUtility::set_systemCopyBuffer(System.String)");
    MIREL_BOUND_MEMBER(s_GetControlID, int32_t(int32_t, int32_t),
                       "MirelEngine.GUIUtility::GetControlID(System.Int32,MirelEngine.FocusType)");
    MIREL_BOUND_MEMBER(s_GetNextControlID2, int32_t(int32_t, int32_t, const BRect*),
                       "MirelEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,MirelEngine."
                       "FocusType,MirelEngine.Rect&)");
    MIREL_BOUND_MEMBER(s_GetHotControl, int32_t(), "MirelEngine.GUIUtility::Internal_GetHotControl()");
    MIREL_BOUND_MEMBER(s_SetHotControl, void(int32_t), "MirelEngine.GUIUtility::Internal_SetHotControl(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetKeyboardControl, int32_t(), "MirelEngine.GUIUtility::get_keyboardControl()");
    MIREL_BOUND_MEMBER(s_SetKeyboardControl, void(int32_t),
                       "MirelEngine.GUIUtility::set_keyboardControl(System.Int32)");
    MIREL_BOUND_MEMBER(s_GetMouseUsed, int32_t(), "MirelEngine.GUIUtility::get_mouseUsed()");
    MIREL_BOUND_MEMBER(s_SetMouseUsed, void(int32_t), "MirelEngine.GUIUtility::set_mouseUsed(System.Boolean)");
    MIREL_BOUND_MEMBER(s_SetTextFieldInput, void(int32_t),
                       "MirelEngine.GUIUtility::set_textFieldInput(System.Boolean)");
    MIREL_BOUND_MEMBER(s_GetPixelsPerPoint, float(), "MirelEngine.GUIUtility::Internal_GetPixelsPerPoint()");
    MIREL_BOUND_MEMBER(s_ExitGUI, void(), "MirelEngine.GUIUtility::Internal_ExitGUI()");
    MIREL_BOUND_MEMBER(s_GetGUIDepth, int32_t(), "MirelEngine.GUIUtility::Internal_GetGUIDepth()");

private:
    template <class T>
    static Ref<System::Object> MakeStateObject()
    {
        return Ref<System::Object>(Mirel::ScriptRuntime::New<T>());
    }
};

} // namespace MirelEngine
