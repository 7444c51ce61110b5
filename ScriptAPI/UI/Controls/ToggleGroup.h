#pragma once

#include "Platform/ScriptRuntime/ManagedCoroutine.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Attributes/ScriptAttributes.h"
#include "ScriptAPI/UI/UIBehaviour.h"

// MirelEngine.UI.ToggleGroup ("UI/Toggle Group"): keeps its member toggles mutually exclusive.
// When one turns on, every other member turns off; unless all-off is allowed, the last member
// that is on cannot be turned off. Members register themselves while enabled; the group itself
// acts only when a member's state or group changes. Main thread only.
namespace MirelEngine::UI
{

class Toggle;

class ToggleGroup : public UIBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ToggleGroup, UIBehaviour, "MirelEngine.UI", "ToggleGroup")
    MIREL_CLASS_ATTRIBUTE(ComponentMenu<"UI/Toggle Group", 32>)
    using ToggleList = System::Collections::Generic::List<Ref<Toggle>>;
    using Enumerator = System::Collections::IEnumerator;
    ToggleGroup() { m_Members = ToggleList::New(); }

    static constexpr const char* kNotAMemberFormat = "Toggle %s is not part of ToggleGroup %s";

    MIREL_FIELD_F(bool, m_AllowAllOff, Mirel::ScriptRuntime::kFieldPrivate, SerializeField) = false;
    MIREL_FIELD_F(Ref<ToggleList>, m_Members, Mirel::ScriptRuntime::kFieldPrivate, System::NonSerializedAttribute);

    bool get_allowAllOff() { return m_AllowAllOff; }
    void set_allowAllOff(bool value) { m_AllowAllOff = value; }
    MIREL_METHOD(get_allowAllOff)
    MIREL_METHOD(set_allowAllOff)

    void AddMember(Ref<Toggle> toggle);
    void RemoveMember(Ref<Toggle> toggle);
    // Every other member is turned off through its isOn setter, in member order, so each fires
    // its own event. Raises ArgumentException for a toggle that is none or not a member.
    void OnMemberTurnedOn(Ref<Toggle> toggle);
    bool AnyMemberOn();
    // The members that are on, in member order, read as the sequence is walked.
    Ref<Enumerator> MembersOn();
    // Every member off, callbacks firing, whatever allowAllOff says; the setting is kept.
    void TurnAllOff();
    MIREL_METHOD(AddMember)
    MIREL_METHOD(RemoveMember)
    MIREL_METHOD(OnMemberTurnedOn)
    MIREL_METHOD(AnyMemberOn)
    MIREL_METHOD(MembersOn)
    MIREL_METHOD(TurnAllOff)

private:
    void CheckMember(Ref<Toggle> toggle);
    int32_t IndexOf(const Ref<Toggle>& toggle);
    static Ref<Enumerator> WalkMembersOn(Ref<ToggleGroup> group);
};

} // namespace MirelEngine::UI
