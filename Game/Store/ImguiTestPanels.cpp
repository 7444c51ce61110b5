/*
 * Draws the testers' panels and turns each button press into a call on AdScheduler or InAppStore.
 * The panels keep no store state of their own: StoreTestOverlay reads the product list anew on
 * each pass, and StoreTestPanel logs deliveries through a handler on the store front's event. A
 * purchase button does nothing until the store is ready, because InAppStore::Purchase then just
 * returns false.
 */
#include "Game/Store/ImguiTestPanels.h"

#include "Game/Online/Ads/AdScheduler.h"
#include "Game/Utilities/DebugOverlay.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/IMGUI/GUI.h"
#include "ScriptAPI/IMGUI/GUILayout.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Rect.h"

#include <string>

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
namespace ME = MirelEngine;
using ME::GUILayout;
using Online::AdScheduler;
using Store::InAppStore;

namespace
{
Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str()));
}

// Scales about the GUI origin, the top left corner, so positions grow along with sizes.
ME::Matrix4x4 Scaled(float scale)
{
    return ME::Matrix4x4::TRS(ME::Vector3{0.0f, 0.0f, 0.0f}, ME::QuaternionIdentity(), ME::Vector3{scale, scale, scale});
}
} // namespace

void AdTestPanel::OnGUI()
{
    // The matrix is shared by all GUI code of the pass; without the restore at the end, whatever
    // draws next would be scaled too.
    const ME::Matrix4x4 saved = ME::GUI::get_matrix();
    ME::GUI::set_matrix(Scaled(kScale));
    GUILayout::Gap(kSpace);
    GUILayout::BeginRow();
    if (GUILayout::Button(Text(kRequestUntypedLabel)))
        AdScheduler::CacheMoreApps();
    GUILayout::BeginColumn();
    GUILayout::Gap(kSpace);
    for (int32_t type = 0; type < kAdTypes; ++type)
        if (GUILayout::Button(Text(kShowPrefix + std::to_string(type))))
            AdScheduler::ShowAd(type);
    GUILayout::EndColumn();
    GUILayout::BeginColumn();
    GUILayout::Gap(kSpace);
    for (int32_t type = 0; type < kAdTypes; ++type)
        if (GUILayout::Button(Text(kRequestPrefix + std::to_string(type))))
            AdScheduler::CacheForType(type);
    GUILayout::EndColumn();
    GUILayout::EndRow();
    ME::GUI::set_matrix(saved);
}

Ref<System::String> StoreTestOverlay::ProductLine(Ref<Store::StoreProduct> product)
{
    const std::string id = product->Id.IsNull() ? std::string() : product->Id->ToUTF8();
    return Text(id + (product->get_IsPurchased() ? kOwnedSuffix : kNotOwnedSuffix));
}

void StoreTestOverlay::OnGUI()
{
    if (!DebugOverlay::IsOptionOn())
        return;
    if (ME::GUI::Button(ME::RectCtor(30.0f, 30.0f, 150.0f, 100.0f), Text(kFirstLabel)))
        InAppStore::Purchase(Text(kFirstProductId));
    if (ME::GUI::Button(ME::RectCtor(200.0f, 30.0f, 150.0f, 100.0f), Text(kSecondLabel)))
        InAppStore::Purchase(Text(kSecondProductId));
    // Null while no store exists or it has no product list; the two buttons above are drawn all
    // the same.
    Ref<InAppStore::ProductArray> products = InAppStore::GetProducts();
    if (products.IsNull())
        return;
    for (int32_t i = 0; i < products->GetLength(); ++i)
    {
        Ref<Store::StoreProduct> product = (*products)[i];
        if (product.IsNull())
            continue;
        // The row follows the array index, so index 2 sits at 150 + 60 = 210 and a null entry
        // leaves a gap.
        ME::GUI::Label(ME::RectCtor(30.0f, 150.0f + 30.0f * float(i), 150.0f, 30.0f), ProductLine(product));
    }
}

// Static, so the handler is bound to no panel and still works after the panel that added it is
// gone.
void StoreTestPanel::LogPurchase(Ref<Store::StoreProduct> product, Ref<Store::PurchaseResult>)
{
    const std::string id = product.IsNull() || product->Id.IsNull() ? std::string() : product->Id->ToUTF8();
    ME::Debug::DebugLogMessage(Ref<System::Object>(Text(kPurchaseLogPrefix + id).GetObject()));
}

void StoreTestPanel::OnGUI()
{
    GUILayout::BeginColumn();
    const ME::Matrix4x4 saved = ME::GUI::get_matrix();
    ME::GUI::set_matrix(Scaled(kScale));
    // The handler field is static and doubles as the mark that the subscription has been made.
    if (purchaseLogger.IsNull())
    {
        purchaseLogger = InAppStore::ResultHandler::Bind<&StoreTestPanel::LogPurchase>();
        InAppStore::add_PurchaseDelivered(purchaseLogger);
    }
    if (GUILayout::Button(Text(kInitializeLabel)))
        InAppStore::StartInitialization();
    if (GUILayout::Button(Text(kFirstLabel)))
        InAppStore::Purchase(Text(kFirstProductId));
    if (GUILayout::Button(Text(kSecondLabel)))
        InAppStore::Purchase(Text(kSecondProductId));
    GUILayout::EndColumn();
    ME::GUI::set_matrix(saved);
}

} // namespace Game
