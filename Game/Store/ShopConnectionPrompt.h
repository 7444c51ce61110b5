#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Game/UI/Dialogs/ImguiDialogs.h"

// The shop's answer to a store that is not ready when the shop opens: the wait dialog ("Connect",
// then a wait of its own length), closed early as soon as the store is ready; a wait that ends
// without a ready store asks with the message dialog whether to wait again (left) or to go back to
// the screen named by backScreen (right). Leaving the shop closes both dialogs. Main thread.
namespace Tarnwell
{
class KeyedValues;
} // namespace Tarnwell

namespace Game::Store
{
using Mirel::ScriptRuntime::Ref;

class ShopConnectionPrompt final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ShopConnectionPrompt, Tarnwell::InjectableBehaviour, "Game.Store",
                                    "ShopConnectionPrompt")
    ShopConnectionPrompt() : InjectableBehaviour() {}

    static constexpr const char* kScreenKey = "Screen";
    static constexpr int32_t kWaitAgain = 0;

    MIREL_FIELD(Ref<ImguiWaitDialog>, waitDialog);
    MIREL_FIELD(Ref<ImguiMessageDialog>, messageDialog);
    MIREL_FIELD(Ref<System::String>, backScreen);
    MIREL_FIELD_F(Ref<Tarnwell::KeyedValues>, screens, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD_F(Ref<DialogDoneHolder>, waitDone, Mirel::ScriptRuntime::kFieldPrivate) =
        Mirel::ScriptRuntime::New<DialogDoneHolder>();
    MIREL_FIELD_F(Ref<DialogResultHolder>, answer, Mirel::ScriptRuntime::kFieldPrivate) =
        Mirel::ScriptRuntime::New<DialogResultHolder>();
    MIREL_FIELD_F(Ref<DialogDoneHolder>, answered, Mirel::ScriptRuntime::kFieldPrivate) =
        Mirel::ScriptRuntime::New<DialogDoneHolder>();

    static bool StoreReady();
    MIREL_METHOD(StoreReady)

    void Update();
    MIREL_METHOD(Update)

    Ref<Tarnwell::DependencySet> DeclareDependencies() override;
    void OnEnableEx() override;
    void OnDisableEx() override;
    MIREL_METHOD(DeclareDependencies)
    MIREL_METHOD(OnEnableEx)
    MIREL_METHOD(OnDisableEx)

private:
    void ShowWait();
    void CloseDialogs();
};

} // namespace Game::Store
