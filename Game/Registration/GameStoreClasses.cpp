/*
 * Registers the store's types with the script runtime, together with the shop controls, capture
 * tools and small online components that share this area. The single entry point makes one
 * enumeration call and then 76 class calls, all on the image it is given. Control is a straight
 * line, so the set does not depend on platform, store state or the player's purchases. The classes
 * come from several nested namespaces, and in places the same short name stands for two types,
 * which makes the qualifiers part of the meaning.
 */
#include "Game/Registration/GameClassAreas.h"

#include "Game/Store/GameInAppStore.h"
#include "Game/Store/InAppStore.h"
#include "Game/Online/GameSettings.h"
#include "Game/Store/PaymentPlugin.h"
#include "Game/Store/PurchaseControls.h"
#include "Game/Store/PurchaseHandler.h"
#include "Game/Utilities/PersistedSwitch.h"
#include "Game/Store/StoreBackends.h"
#include "Game/Store/Billing/BillingBridge.h"
#include "Game/Store/Billing/BillingSampleWindows.h"
#include "Game/Online/Ads/AdWhenReadyTrigger.h"
#include "Game/Store/ShopConnectionPrompt.h"
#include "Game/Store/RestorePurchasesControl.h"
#include "Platform/ScriptRuntime/RuntimeApi.h"
#include "Game/Framework/Values/KeyedValues.h"
#include "Game/Online/AnalyticsEventReporter.h"
#include "Game/Online/MoreAppsButton.h"
#include "Game/Online/WebPortalApi.h"
#include "Game/Online/Capture/CaptureTools.h"
#include "Game/LevelState/CaptureSource.h"
#include "Game/Store/ObjectGroupSwitcher.h"
#include "Game/Online/Components/IntValueSetters.h"
#include "Game/Online/Components/EmptyBases.h"
#include "Game/Online/Components/OptionLabels.h"
#include "Game/Online/Components/ThemeColorSetters.h"
#include "Game/Online/Components/ValueEquality.h"
#include "Game/Persistence/PlayerProfile.h"
#include "Game/Persistence/ProfileSerializer.h"
#include "Game/Persistence/ProfileStore.h"

namespace Game
{
// Headers included above do not decide what is registered. The profile headers are among them, for
// instance, yet ProfileStore and PlayerProfile get their calls in
// RegisterGameStartupServicesClasses. In the other direction, the start-up sources include the
// in-app store header while InAppStore is registered here. Before adding a line, search the
// sibling functions for the type, because nothing here detects a repeat.
void RegisterGameStoreClasses(Mirel::ScriptRuntime::AssemblyImage* image)
{
    // An enumeration goes through its own template, RegisterEnum, and not through RegisterClass.
    // It runs before the 76 class calls, so StoreState has been handed over by the time the first
    // store class is.
    Mirel::ScriptRuntime::RegisterEnum<Store::StoreState>(image);
    // The store front, its records, the tax table, the price parser and the owned-product marks.
    Mirel::ScriptRuntime::RegisterClass<Store::StoreProductInfo>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::StoreProduct>(image);
    // This is the store's own PurchaseResult. The billing bridge has a second type with the same
    // short name in Store::Billing, registered further down, and the two are unrelated as far as
    // C++ type identity goes.
    Mirel::ScriptRuntime::RegisterClass<Store::PurchaseResult>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PendingPurchase>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::TaxTable>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PriceTextParser>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::InAppStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::GameInAppStore>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::OwnedProductsPrefs>(image);
    // The back ends, the payment plugin's script layer and the main-thread queues.
    Mirel::ScriptRuntime::RegisterClass<Store::StoreCapabilities>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::StoreBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PendingProductSource>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::StoreJournalBindings>(image);
    // Simulated, null and URL back ends are registered next to the Android one, without a
    // condition. The list offers all of them to the runtime and selects none, so removing a back
    // end's line is not the way to switch it off for one platform.
    Mirel::ScriptRuntime::RegisterClass<Store::SimulatedStoreBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::NullStoreBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::UrlStoreBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PaymentRequest>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PaymentResult>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PaymentPlugin>(image);
    // No preprocessor guard encloses this Android type, so its declaration must compile for each
    // target that builds this function.
    Mirel::ScriptRuntime::RegisterClass<Store::AndroidPaymentPluginBackend>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::QueuedCall>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::CallbackQueue>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::ActionQueue>(image);
    // The billing plug-in's bridge, its host and sample windows, and the ad shown once ads are ready.
    Mirel::ScriptRuntime::RegisterClass<Store::Billing::PurchaseRequest>(image);
    // The Billing:: part is essential. Without it the name would resolve to Store::PurchaseResult,
    // which compiles, registers the store's type a second time and leaves the billing type out.
    Mirel::ScriptRuntime::RegisterClass<Store::Billing::PurchaseResult>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::Billing::BillingHost>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::Billing::BillingBridge>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::Billing::BillingSampleWindow>(image);
    // The sample windows are registered like the other types, with no debug condition around them.
    // Their headers are therefore needed in release builds as well.
    Mirel::ScriptRuntime::RegisterClass<Store::Billing::BillingSampleWindowLite>(image);
    // Placed among the billing types although it lives in Online. The position affects only the
    // call order, as each line stands on its own.
    Mirel::ScriptRuntime::RegisterClass<Online::AdWhenReadyTrigger>(image);
    // The shop catalogue, the persisted switch, the purchase handler and the shop's controls.
    Mirel::ScriptRuntime::RegisterClass<CurrencyPackRecord>(image);
    Mirel::ScriptRuntime::RegisterClass<UnlockRecord>(image);
    // This type, like the two records before it and PersistedSwitch after it, is found by lookup
    // starting in Game. The purchase handler and the controls below need Store::, so moving a name
    // between the two groups does not change the qualifier it needs.
    Mirel::ScriptRuntime::RegisterClass<GameSettings>(image);
    Mirel::ScriptRuntime::RegisterClass<PersistedSwitch>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PurchaseHandler>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::ShopItemSource>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::ShopCatalogueItem>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::ShopItemPriceText>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::ProductPurchaseButton>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::ShopConnectionPrompt>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::RestorePurchasesControl>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::AdFreePurchaseButton>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PurchaseErrorDismissButton>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PurchaseStateSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PurchaseErrorState>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PurchaseBusyState>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PurchaseErrorText>(image);
    // The entry type has its own call just ahead of PurchaseDeliveredState. The registration of
    // the state names only the state, so this line has to stay if the runtime is to be given the
    // entry type too.
    Mirel::ScriptRuntime::RegisterClass<Store::DeliveredStateEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::PurchaseDeliveredState>(image);
    // The more-apps button and its view, and the web game portal's API.
    Mirel::ScriptRuntime::RegisterClass<Online::MoreAppsButton>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::MoreAppsButtonView>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::WebPortalApi>(image);
    // The scene's movie capture and the tools over it.
    Mirel::ScriptRuntime::RegisterClass<CaptureSource>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::CaptureUploader>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::CaptureConverterLauncher>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::CapturePathLogger>(image);
    // The object group switcher and its groups.
    Mirel::ScriptRuntime::RegisterClass<Store::ObjectGroup>(image);
    Mirel::ScriptRuntime::RegisterClass<Store::ObjectGroupSwitcher>(image);
    // The small components beside the online services.
    Mirel::ScriptRuntime::RegisterClass<Online::InitialIntValue>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::IntValueSetter>(image);
    // The four integer components differ by a word in their names and are independent types. A
    // copied line whose name was not changed would compile, register one of them twice and leave
    // another out.
    Mirel::ScriptRuntime::RegisterClass<Online::IntValueToggleSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::CachedIntValueSetter>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::StateOneView>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::ValueEquality>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::OptionEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::OptionLabels>(image);
    // IAvailableItem and IDisplayTextItem take the same path as concrete components. Each call
    // receives a type and the image, with no object of that type among its arguments.
    Mirel::ScriptRuntime::RegisterClass<Online::IAvailableItem>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::IDisplayTextItem>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::AvailabilityLabel>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::PlainBase>(image);
    // The base-named type and RestJsonInterface are listed separately, because a call states one
    // type and makes no mention of any other.
    Mirel::ScriptRuntime::RegisterClass<Online::RestJsonInterfaceBase>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::RestJsonInterface>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::ThemeColorEntry>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::ColorTheme>(image);
    Mirel::ScriptRuntime::RegisterClass<Online::ThemeColorSetter>(image);
    // The last of the 76 class calls. Control then returns with no result, so reaching the end
    // without an exception is all the caller can observe from this function.
    Mirel::ScriptRuntime::RegisterClass<Online::ThemeColorBlockSetter>(image);
}
} // namespace Game
