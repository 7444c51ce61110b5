#include "Game/Online/StorePageLinks.h"

#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/Debug.h"

#include <string>

namespace Game::Online
{
namespace
{
// A store's page prefix and warning, for the rating or the product page.
struct PageKind
{
    const char* const* prefixes;
    const char* store5BundlePrefix;
    const char* warning;
};
constexpr PageKind kRatePage = {OnlineNames::kRatePagePrefixes, OnlineNames::kStore5BundleRatePrefix,
                                OnlineNames::kUnknownRateStoreWarning};
constexpr PageKind kProductPage = {OnlineNames::kProductPagePrefixes, OnlineNames::kStore5BundleProductPrefix,
                                   OnlineNames::kUnknownProductStoreWarning};

void OpenPage(const PageKind& page, int32_t store, const Ref<System::String>& id)
{
    if (store < 0 || store >= StorePageLinks::kStoreCount)
    {
        MirelEngine::Debug::DebugLogWarningMessage(
            Ref<System::Object>(System::String::New((std::string(page.warning) + std::to_string(store)).c_str())));
        return;
    }
    const std::string text = id.IsNull() ? std::string() : id->ToUTF8();
    const char* prefix = store == 5 && text.find(StorePageLinks::kBundleMarker) != std::string::npos
                             ? page.store5BundlePrefix
                             : page.prefixes[store];
    const std::string url = prefix + StorePageLinks::EscapeId(text);
    MirelEngine::Application::OpenURL(Ref<System::String>(System::String::New(url.c_str())));
}
} // namespace

std::string StorePageLinks::EscapeId(const std::string& id)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(id.size());
    for (const char c : id)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (plain)
        {
            escaped.push_back(c);
            continue;
        }
        escaped.push_back('%');
        escaped.push_back(kHex[byte >> 4]);
        escaped.push_back(kHex[byte & 15]);
    }
    return escaped;
}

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
    OpenPage(kRatePage, store, id);
}

void StorePageLinks::OpenStorePage()
{
    if (Ref<StorePageLinks> links = get_InstanceIfExists(); !links.IsNull())
        links->OpenStorePageFor(links->selectedStoreKind);
}

void StorePageLinks::OpenStorePageFor(int32_t store)
{
    Ref<System::String> id = GetStoreId(store);
    if (id.IsNull() || id->get_Length() == 0)
        return;
    OpenStoreUrl(store, id);
}

void StorePageLinks::OpenStoreUrl(int32_t store, Ref<System::String> id)
{
    OpenPage(kProductPage, store, id);
}

} // namespace Game::Online
