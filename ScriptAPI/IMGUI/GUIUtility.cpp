#include "ScriptAPI/IMGUI/GUIUtility.h"

#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUIContent.h"
#include "ScriptAPI/IMGUI/GUILayoutUtility.h"
#include "ScriptAPI/IMGUI/GUISkin.h"

namespace MirelEngine
{

// --- GUIStateStore ------------------------------------------------------------------------------

void GUIStateStore::MakeTables()
{
    if (s_Objects.IsNull())
    {
        s_Objects = ObjectTable::New();
        s_Owners = OwnerTable::New();
    }
}

Ref<System::Object> GUIStateStore::GetStateObject(Mirel::ScriptRuntime::RuntimeClass* klass, int32_t controlID,
                                                  Ref<System::Object> (*make)())
{
    MakeTables();
    Ref<System::Object> stored;
    if (s_Objects->TryGetValue(controlID, stored) && !stored.IsNull() && stored->GetRuntimeClass() == klass)
        return stored;
    // An id that a control of another class used is taken over: callers rely on the replacement.
    Ref<System::Object> made = make();
    s_Objects->Set(controlID, made);
    s_Owners->Set(controlID, int32_t(GUIUtility::s_OwnerID));
    return made;
}

int32_t GUIStateStore::ForgetDestroyedOwners()
{
    if (s_Objects.IsNull())
        return 0;
    // The ids to drop first, then the drops: the tables are not changed while walked.
    Ref<System::Collections::Generic::List<int32_t>> dropped =
        Mirel::ScriptRuntime::New<System::Collections::Generic::List<int32_t>>();
    Ref<System::Collections::Generic::Dictionary<int32_t, bool>> alive =
        System::Collections::Generic::Dictionary<int32_t, bool>::New();
    s_Owners->ForEach([&](const int32_t& id, const int32_t& owner) {
        if (owner == 0)
            return;
        bool exists = false;
        if (!alive->TryGetValue(owner, exists))
        {
            exists = MirelEngine::Object::DoesObjectWithInstanceIDExist(owner);
            alive->Set(owner, exists);
        }
        if (!exists)
            dropped->Add(id);
    });
    const int32_t count = dropped->Count();
    for (int32_t i = 0; i < count; ++i)
    {
        s_Objects->Remove((*dropped)[i]);
        s_Owners->Remove((*dropped)[i]);
    }
    s_CountAtSweep = s_Objects->Count();
    return count;
}

int32_t GUIStateStore::Count()
{
    return s_Objects.IsNull() ? 0 : s_Objects->Count();
}

// --- GUIUtility ---------------------------------------------------------------------------------

Ref<GUISkin> GUIUtility::GetDefaultSkin()
{
    return TypedResults::CastTo<GUISkin>(Internal_GetDefaultSkin(s_SkinMode));
}

void GUIUtility::CheckOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        Mirel::ScriptRuntime::Raise<System::ArgumentException>("You can only call GUI functions from inside OnGUI.");
}

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    s_SkinMode = skinMode;
    s_OwnerID = instanceID;
    // Sweeps are spread out: one whenever the store has doubled since the last.
    const int32_t count = GUIStateStore::Count();
    if (count >= 64 && count >= 2 * GUIStateStore::s_CountAtSweep)
        GUIStateStore::ForgetDestroyedOwners();
    // A GUI function that raised leaves its scroll views open; they belong to no later function.
    if (!GUI::s_ScrollViewStates.IsNull())
        GUI::s_ScrollViewStates->Clear();
    GUI::set_skin(nullptr);
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectRecord(instanceID, false);
        GUILayoutUtility::BeginRecord(instanceID);
    }
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        if (GUILayoutUtility::CurrentEventType() == GUILayoutUtility::kLayoutEvent)
        {
            if (layoutType == 1)
                GUILayoutUtility::LayoutWindowOrScreen();
            else if (layoutType == 2)
                GUILayoutUtility::LayoutScreen();
        }
        GUILayoutUtility::SelectRecord(s_OwnerID, false);
        GUIContent::ResetTemporaries();
    }
    catch (...)
    {
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

bool GUIUtility::EndGUIFromException(Ref<System::Exception> exception)
{
    if (exception.IsNull())
        return false;
    Mirel::ScriptRuntime::RuntimeClass* exit = GUIExitException::StaticClass();
    Ref<System::Exception> inner = exception->get_InnerException();
    if (exception->GetRuntimeClass() != exit && (inner.IsNull() || inner->GetRuntimeClass() != exit))
        return false;
    Internal_ExitGUI();
    return true;
}

} // namespace MirelEngine
