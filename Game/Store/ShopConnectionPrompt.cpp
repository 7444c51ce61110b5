/*
 * Polls the store and leads the player round two dialogs that answer through shared holders.
 * Enabling starts a wait if the store is not ready; Update turns a finished wait into the
 * question, and the answer into another wait or a screen change. A ready store ends the round at
 * any point.
 */
#include "Game/Store/ShopConnectionPrompt.h"

#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Store/InAppStore.h"

namespace Game::Store
{
namespace SR = Mirel::ScriptRuntime;

bool ShopConnectionPrompt::StoreReady()
{
    return InAppStore::GetState() == StoreState::Ready;
}

Ref<Tarnwell::DependencySet> ShopConnectionPrompt::DeclareDependencies()
{
    return Combine1(Inject<Tarnwell::KeyedValues>(Ref<InjectableBehaviour>(this), screens));
}

void ShopConnectionPrompt::OnEnableEx()
{
    InjectableBehaviour::OnEnableEx();
    if (!StoreReady())
        ShowWait();
}

void ShopConnectionPrompt::OnDisableEx()
{
    CloseDialogs();
    InjectableBehaviour::OnDisableEx();
}

void ShopConnectionPrompt::ShowWait()
{
    if (waitDialog.IsNull() || waitDone.IsNull())
        return;
    // The holder is reused by each wait, so a leftover true would make the next Update ask at
    // once.
    waitDone->value = false;
    waitDialog->Show(waitDone);
}

void ShopConnectionPrompt::CloseDialogs()
{
    if (!waitDialog.IsNull())
    {
        waitDialog->visible = false;
        waitDialog->waiting = false;
    }
    if (!messageDialog.IsNull())
        messageDialog->visible = false;
}

void ShopConnectionPrompt::Update()
{
    if (waitDialog.IsNull() || messageDialog.IsNull() || waitDone.IsNull())
        return;
    if (StoreReady())
    {
        // Nothing left to wait for or to ask.
        CloseDialogs();
        return;
    }
    if (waitDone->value)
    {
        // Taking the flag back opens the question once; later frames fall through to the check for
        // an answer.
        waitDone->value = false;
        answered->value = false;
        messageDialog->Show(answer, answered);
        return;
    }
    if (!answered->value)
        return;
    answered->value = false;
    if (answer->value == kWaitAgain)
        ShowWait();
    else if (!screens.IsNull() && !backScreen.IsNull())
        screens->SetValue(SR::Ref<System::String>(System::String::New(kScreenKey)), backScreen);
}

} // namespace Game::Store
