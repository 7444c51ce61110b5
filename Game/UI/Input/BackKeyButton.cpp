/*
 * Keeps a shared list of enabled buttons and routes one cancel press per frame to the last live
 * one. Whichever instance's Update sees the press first handles it for all, so the button pressed
 * is often not the one updating.
 */
#include "Game/UI/Input/BackKeyButton.h"

#include "Game/Framework/Utilities/Scene/ApplicationBehaviour.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Time.h"
#include "ScriptAPI/Input/Input.h"
#include "ScriptAPI/UI/Controls/Button.h"

namespace Game
{
namespace ME = MirelEngine;

namespace
{
Ref<BackKeyButton::ButtonList> EnabledButtons()
{
    if (BackKeyButton::enabledButtons.IsNull())
        BackKeyButton::enabledButtons = BackKeyButton::ButtonList::New();
    return BackKeyButton::enabledButtons;
}

// Walks backwards so that RemoveAt does not shift entries still to be visited.
void RemoveButton(const Ref<BackKeyButton::ButtonList>& buttons, BackKeyButton* button)
{
    for (int32_t i = buttons->Count() - 1; i >= 0; --i)
        if ((*buttons)[i].Get() == button)
            buttons->RemoveAt(i);
}
} // namespace

void BackKeyButton::OnEnable()
{
    Ref<ButtonList> buttons = EnabledButtons();
    // Removing first prevents duplicates and moves a re-enabled button to the end: with A, B in
    // the list, enabling A again gives B, A.
    RemoveButton(buttons, this);
    buttons->Add(Ref<BackKeyButton>(this));
}

void BackKeyButton::OnDisable()
{
    RemoveButton(EnabledButtons(), this);
}

Ref<BackKeyButton> BackKeyButton::Current()
{
    Ref<ButtonList> buttons = EnabledButtons();
    // A destroyed one (its scene unloaded) that did not see its disable goes first.
    for (int32_t i = buttons->Count() - 1; i >= 0; --i)
    {
        Ref<BackKeyButton> button = (*buttons)[i];
        if (ME::EngineObjectIsAlive(Ref<ME::Object>(button.Get())))
            return button;
        buttons->RemoveAt(i);
    }
    return nullptr;
}

void BackKeyButton::Update()
{
    const int32_t frame = ME::Time::get_frameCount();
    if (handledFrame == frame || !ME::Input::GetButtonDown(Ref<System::String>(System::String::New(kCancelButton))))
        return;
    // Set before the press, because pressing may enable another marked button whose Update runs in
    // this same frame and would otherwise act on the same key press.
    handledFrame = frame;
    Ref<BackKeyButton> current = Current();
    if (!current.IsNull())
        current->Press();
}

void BackKeyButton::Press()
{
    Ref<ME::UI::Button> button = get_gameObject()->GetComponent<ME::UI::Button>();
    if (!ME::EngineObjectIsAlive(Ref<ME::Object>(button.Get())))
        return;
    button->OnSubmit(nullptr);
}

void QuitGameButton::OnClick()
{
    Tarnwell::ApplicationDetail::Quit();
}

} // namespace Game
