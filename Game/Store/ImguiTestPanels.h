#pragma once

#include "Game/Store/InAppStore.h"
#include "ScriptAPI/Core/Component.h"

// Testers' panels in the immediate-mode GUI pass that drive the advertisements and the in-app
// store by hand; every button forwards to one operation of those systems. They exist in debug
// builds only: a release player registers none of these classes, so a scene that names one gets
// no live purchase or advertisement button (GameTestPanelClasses.cpp). Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Under a doubled GUI matrix: the untyped request, then a column showing each ad type 0 ... 3 and a
// column requesting each.
class AdTestPanel final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(AdTestPanel, MirelEngine::MonoBehaviour, "Game", "AdTestPanel")
    static constexpr float kScale = 2.0f;
    static constexpr float kSpace = 10.0f;
    static constexpr int32_t kAdTypes = 4;
    static constexpr const char* kRequestUntypedLabel = "Request";
    static constexpr const char* kShowPrefix = "Show ";
    static constexpr const char* kRequestPrefix = "Request ";

    void OnGUI();
    MIREL_METHOD(OnGUI)
};

// Two purchase buttons and the product list with each product's state, drawn only while the debug
// overlay exists and its option is on.
class StoreTestOverlay final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(StoreTestOverlay, MirelEngine::MonoBehaviour, "Game", "StoreTestOverlay")
    static constexpr const char* kFirstProductId = "removeads";
    static constexpr const char* kSecondProductId = "coins500";
    static constexpr const char* kFirstLabel = "Buy removeads";
    static constexpr const char* kSecondLabel = "Buy coins500";
    static constexpr const char* kOwnedSuffix = ": owned";
    static constexpr const char* kNotOwnedSuffix = ": not owned";

    static void InitializeStore() { Store::InAppStore::StartInitialization(); }
    static void RestorePurchases() { Store::InAppStore::RestorePurchases(); }
    // The label of one product row.
    static Ref<System::String> ProductLine(Ref<Store::StoreProduct> product);
    void OnGUI();
    MIREL_METHOD(InitializeStore)
    MIREL_METHOD(RestorePurchases)
    MIREL_METHOD(ProductLine)
    MIREL_METHOD(OnGUI)
};

// Under a tripled GUI matrix: initialise, and two purchase buttons; logs each purchase delivered.
class StoreTestPanel final : public MirelEngine::MonoBehaviour
{
    MIREL_CLASS(StoreTestPanel, MirelEngine::MonoBehaviour, "Game", "StoreTestPanel")
    static constexpr float kScale = 3.0f;
    static constexpr const char* kFirstProductId = "removeads";
    static constexpr const char* kSecondProductId = "coins500";
    static constexpr const char* kInitializeLabel = "Initialize";
    static constexpr const char* kFirstLabel = "Buy removeads";
    static constexpr const char* kSecondLabel = "Buy coins500";
    static constexpr const char* kPurchaseLogPrefix = "Store test panel: purchase delivered ";

    // Subscribed on the first draw of any panel, once, for the life of the store front's static
    // event: more panels or more frames add no second line per purchase.
    MIREL_STATIC_FIELD_F(Ref<Store::InAppStore::ResultHandler>, purchaseLogger, Mirel::ScriptRuntime::kFieldPrivate);

    static void LogPurchase(Ref<Store::StoreProduct> product, Ref<Store::PurchaseResult> result);
    void OnGUI();
    MIREL_METHOD(LogPurchase)
    MIREL_METHOD(OnGUI)
};

// The panels' classes; the game's assembly calls it in a debug build only.
void RegisterGameTestPanelClasses(Mirel::ScriptRuntime::AssemblyImage* image);
// Whether this build's game assembly registers the panels.
bool GameTestPanelsRegistered();

} // namespace Game
