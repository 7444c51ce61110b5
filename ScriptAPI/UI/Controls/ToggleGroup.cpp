/*
 * Keeps an ordered list of toggles, compared by object identity, and keeps them exclusive by
 * writing to their isOn setters. A toggle has to be added before it may report that it turned on.
 * Those setters run toggle code and listeners in the middle of a walk, so the loops go by index
 * and read the count again at every step.
 */
#include "ScriptAPI/UI/Controls/ToggleGroup.h"

#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/UI/Controls/Toggle.h"

#include <string>

namespace MirelEngine::UI
{

int32_t ToggleGroup::IndexOf(const Ref<Toggle>& toggle)
{
    for (int32_t i = 0; i < m_Members->Count(); ++i)
    {
        if ((*m_Members)[i].Get() == toggle.Get())
            return i;
    }
    return -1;
}

void ToggleGroup::AddMember(Ref<Toggle> toggle)
{
    // Adding a toggle twice keeps one entry, so a single RemoveMember takes it out.
    if (IndexOf(toggle) < 0)
        m_Members->Add(toggle);
}

void ToggleGroup::RemoveMember(Ref<Toggle> toggle)
{
    const int32_t index = IndexOf(toggle);
    if (index >= 0)
        m_Members->RemoveAt(index);
}

void ToggleGroup::CheckMember(Ref<Toggle> toggle)
{
    if (toggle.IsNull() || IndexOf(toggle) < 0)
    {
        const std::string toggleName = toggle.IsNull() ? std::string("null") : toggle->ToString()->ToUTF8();
        const std::string groupName = ToString()->ToUTF8();
        Mirel::ScriptRuntime::Raise<System::ArgumentException>(kNotAMemberFormat, toggleName.c_str(),
                                                               groupName.c_str());
    }
}

void ToggleGroup::OnMemberTurnedOn(Ref<Toggle> toggle)
{
    // Checked before the loop, so a toggle from outside the group raises while the members are
    // still unchanged.
    CheckMember(toggle);
    for (int32_t i = 0; i < m_Members->Count(); ++i)
    {
        Ref<Toggle> member = (*m_Members)[i];
        if (member.Get() == toggle.Get())
            continue;
        member->set_isOn(false);
    }
}

bool ToggleGroup::AnyMemberOn()
{
    for (int32_t i = 0; i < m_Members->Count(); ++i)
    {
        if ((*m_Members)[i]->get_isOn())
            return true;
    }
    return false;
}

// A static coroutine that takes the group by value: the parameter is copied into the coroutine's
// frame, so the walk does not rest on a this pointer. A member's state is tested when the walk
// reaches it.
Ref<ToggleGroup::Enumerator> ToggleGroup::WalkMembersOn(Ref<ToggleGroup> group)
{
    for (int32_t i = 0; i < group->m_Members->Count(); ++i)
    {
        Ref<Toggle> member = (*group->m_Members)[i];
        if (member->get_isOn())
            co_yield Ref<System::Object>(member);
    }
}

Ref<ToggleGroup::Enumerator> ToggleGroup::MembersOn()
{
    return WalkMembersOn(Ref<ToggleGroup>(this));
}

void ToggleGroup::TurnAllOff()
{
    const bool oldAllowAllOff = m_AllowAllOff;
    // While all-off is forbidden, the last member that is on would refuse to turn off, so the rule
    // is lifted for the loop.
    m_AllowAllOff = true;
    for (int32_t i = 0; i < m_Members->Count(); ++i)
        (*m_Members)[i]->set_isOn(false);
    m_AllowAllOff = oldAllowAllOff;
}

} // namespace MirelEngine::UI
