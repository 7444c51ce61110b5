/*
 * Converts the managed value to the plain struct a plugin call takes and back, and compares and
 * hashes it by its number alone. ToNative allocates the two text buffers and FreeNative releases
 * them, so each ToNative needs its FreeNative; FromNative only reads the struct and leaves its
 * buffers to their holder.
 */
#include "Game/Online/PluginValue.h"

#include "Platform/ScriptRuntime/RuntimeApi.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace Game::Online
{
namespace
{
// Aborts when memory runs out, so a null result can only mean a null text. An empty text still
// gets a one-byte buffer holding the terminator.
char* CopyOf(const Ref<System::String>& text)
{
    if (text.IsNull())
        return nullptr;
    const std::string bytes = text->ToUTF8();
    char* copy = static_cast<char*>(std::malloc(bytes.size() + 1));
    if (copy == nullptr)
        std::abort();
    // The extra byte is the terminator: "abc" copies 4 bytes.
    std::memcpy(copy, bytes.c_str(), bytes.size() + 1);
    return copy;
}

Ref<System::String> TextOf(const char* bytes)
{
    return bytes == nullptr ? Ref<System::String>() : Ref<System::String>(System::String::New(bytes));
}
} // namespace

bool PluginValue::Equals(System::Object* other)
{
    Ref<PluginValue> value = Mirel::ScriptRuntime::RefCast<PluginValue>(Ref<System::Object>(other));
    return !value.IsNull() && value->number == number;
}

int32_t PluginValue::GetHashCode()
{
    // Equal values must hash alike, so the texts stay out of the hash. The high 32 bits are folded
    // into the low ones, so both halves count in the narrower result.
    const size_t hash = std::hash<double>{}(number);
    return int32_t(uint32_t(hash ^ (hash >> 32)));
}

bool PluginValue::op_Equality(Ref<PluginValue> a, Ref<PluginValue> b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    return a->number == b->number;
}

PluginValueNative PluginValue::ToNative() const
{
    PluginValueNative native;
    native.number = number;
    native.firstText = CopyOf(firstText);
    native.secondText = CopyOf(secondText);
    return native;
}

Ref<PluginValue> PluginValue::FromNative(const PluginValueNative& native)
{
    return Mirel::ScriptRuntime::New<PluginValue>(native.number, TextOf(native.firstText), TextOf(native.secondText));
}

void PluginValue::FreeNative(PluginValueNative& native)
{
    std::free(native.firstText);
    std::free(native.secondText);
    native.firstText = nullptr;
    native.secondText = nullptr;
}

} // namespace Game::Online
