#pragma once

#include "Game/Framework/Injection/CachedComponentBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "ScriptAPI/Core/Component.h"

// The back key: the engine's "Cancel" button (the keyboard's Escape, the phone's back key) presses
// the button of the screen's way back, as a tap on it would. Each screen and dialog marks its Back
// (or Cancel, Resume, Pause) with a BackKeyButton beside the button. Of the marked buttons enabled,
// the one enabled last acts, since a screen or dialog that comes up over another is enabled after
// the one below it; it presses its button only while the button is active and interactable (a
// restricted or faded button takes no key either), and one press acts once. Beside it, the button
// action that ends the game. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class BackKeyButton final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(BackKeyButton, MirelEngine::MonoBehaviour, "Game", "BackKeyButton")
    using ButtonList = System::Collections::Generic::List<Ref<BackKeyButton>>;

    // The engine's button the key drives.
    static constexpr const char* kCancelButton = "Cancel";

    // The enabled ones, in the order they were enabled; made on first use.
    MIREL_STATIC_FIELD_F(Ref<ButtonList>, enabledButtons, Mirel::ScriptRuntime::kFieldPrivate);
    // The frame whose press has been handled, so that the other marked buttons' updates pass it by.
    MIREL_STATIC_FIELD_F(int32_t, handledFrame, Mirel::ScriptRuntime::kFieldPrivate) = -1;

    void OnEnable();
    void OnDisable();
    void Update();
    MIREL_METHOD(OnEnable)
    MIREL_METHOD(OnDisable)
    MIREL_METHOD(Update)

    // The marked button the key presses now: the last enabled one that is still alive; null for
    // none.
    static Ref<BackKeyButton> Current();
    // Presses the sibling button as a submit does (the click, then its pressed look); nothing
    // without a button or while it is inactive or not interactable.
    void Press();
    MIREL_METHOD(Current)
    MIREL_METHOD(Press)
};

// A button that ends the game: the application is asked to quit, which ends the player.
class QuitGameButton final : public Tarnwell::CachedComponentBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(QuitGameButton, Tarnwell::CachedComponentBehaviour, "Game", "QuitGameButton")
    QuitGameButton() : CachedComponentBehaviour() {}

    void OnClick() override;
    MIREL_METHOD(OnClick)
};

} // namespace Game
