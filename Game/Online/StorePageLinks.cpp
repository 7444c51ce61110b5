#include "Game/Online/StorePageLinks.h"

#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Online
{
namespace
{
// The rating pages of stores 0 to 6; store 5 has a second one for its bundle-identifier form.
constexpr const char* kRatePrefixes[StorePageLinks::kStoreCount] = {
    "https://store0.mirel.example/rate/",      "https://store1.mirel.example/rate/",
    "https://store2.mirel.example/review/",    "https://store3.mirel.example/review/",
    "https://store4.mirel.example/rate/",      "https://store5.mirel.example/rate/product/",
    "https://store6.mirel.example/rate/",
};
constexpr const char* kStore5BundleRatePrefix = "https://store5.mirel.example/rate/bundle/";
} // namespace

Ref<System::String> StorePageLinks::GetStoreId(int32_t store)
{
    const Ref<System::String> ids[kStoreCount] = {storeId0, storeId1, storeId2, storeId3,
                                                  storeId4, storeId5, storeId6};
    if (store < 0 || store >= kStoreCount || ids[store].IsNull())
        return nullptr;
    return ids[store]->Trim();
}

void StorePageLinks::OpenRatePage()
{
    if (Ref<StorePageLinks> links = get_InstanceIfExists(); !links.IsNull())
        links->OpenRatePageFor(links->selectedStoreKind);
}

void StorePageLinks::OpenRatePageFor(int32_t store)
{
    Ref<System::String> id = GetStoreId(store);
    if (id.IsNull() || id->get_Length() == 0)
        return;
    OpenRateUrl(store, id);
}

void StorePageLinks::OpenRateUrl(int32_t store, Ref<System::String> id)
{
    if (store < 0 || store >= kStoreCount)
    {
        MirelEngine::Debug::DebugLogWarningMessage(Ref<System::Object>(
            System::String::New((std::string(kUnknownStoreWarning) + std::to_string(store)).c_str())));
        return;
    }
    const std::string text = id.IsNull() ? std::string() : id->ToUTF8();
    const char* prefix =
        store == 5 && text.find(kBundleMarker) != std::string::npos ? kStore5BundleRatePrefix : kRatePrefixes[store];
    MirelEngine::Application::OpenURL(Ref<System::String>(System::String::New((prefix + text).c_str())));
}

} // namespace Game::Online
