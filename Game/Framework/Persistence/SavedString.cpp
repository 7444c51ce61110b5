/*
 * Caches a text preference and converts the record to and from its native form. A null value marks
 * an unfilled cache, so Get and Set replace a null text before keeping it.
 */
#include "Game/Framework/Persistence/SavedString.h"

#include "ScriptAPI/Core/Application.h"
#include "ScriptAPI/Core/PlayerPrefs.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace Tarnwell
{
namespace
{
// The size includes the closing zero byte, so two bytes of text take three. The memory comes from
// malloc because FreePlatformForm releases it with free.
char* NativeText(const Ref<System::String>& text)
{
    if (text.IsNull())
        return nullptr;
    const std::string utf8 = text->ToUTF8();
    char* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (copy == nullptr)
        throw std::bad_alloc();
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}

Ref<System::String> ManagedText(const char* text)
{
    return text == nullptr ? Ref<System::String>() : Ref<System::String>(System::String::New(text));
}
} // namespace

Ref<System::String> SavedString::Get(Ref<System::String> defaultValue)
{
    if (!value.IsNull() || MirelEngine::Application::get_isEditor())
        return value;
    if (defaultValue.IsNull())
        defaultValue = System::String::Empty();
    value = MirelEngine::PlayerPrefs::GetString(key, defaultValue);
    return value;
}

void SavedString::Set(Ref<System::String> newValue)
{
    // Only a cached text is compared: a Set before any Get stores even none (as the empty text).
    if (!value.IsNull() && System::String::Equals(value, newValue))
        return;
    value = newValue.IsNull() ? Ref<System::String>(System::String::Empty()) : newValue;
    if (MirelEngine::Application::get_isEditor())
        return;
    MirelEngine::PlayerPrefs::SetString(key, value);
    MirelEngine::PlayerPrefs::Save();
}

SavedStringNative SavedString::MarshalToPlatform() const
{
    SavedStringNative native;
    native.value = NativeText(value);
    try
    {
        // If this second allocation fails, the caller never receives the struct, so the first text
        // has to be released here before the exception goes on.
        native.key = NativeText(key);
    }
    catch (...)
    {
        FreePlatformForm(native);
        throw;
    }
    return native;
}

SavedString SavedString::MarshalFromPlatform(const SavedStringNative& native)
{
    SavedString record(ManagedText(native.key));
    // Fills the cache directly instead of through Set, so nothing is written to the preferences.
    // The native texts remain the caller's to release.
    record.value = ManagedText(native.value);
    return record;
}

void SavedString::FreePlatformForm(SavedStringNative& native)
{
    std::free(native.value);
    std::free(native.key);
    // Nulling both pointers makes a repeated call harmless, as free accepts null.
    native = SavedStringNative{};
}

} // namespace Tarnwell
