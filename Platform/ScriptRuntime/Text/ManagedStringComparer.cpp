/*
 * Supplies the two shared string comparers and the one class behind both, where a flag picks exact
 * or case-blind comparison. A getter stores its instance in a static field, so later calls return
 * the same object. Equals and GetHashCode must apply the flag alike, or equal keys would get
 * different hashes.
 */
#include "Platform/ScriptRuntime/Text/ManagedStringComparer.h"

namespace System
{
namespace SR = Mirel::ScriptRuntime;

Ref<StringComparer> StringComparer::get_Ordinal()
{
    Ref<StringComparer> shared = s_Ordinal;
    if (shared.IsNull())
    {
        shared = Ref<StringComparer>(SR::New<OrdinalComparer>(false));
        s_Ordinal = shared;
    }
    return shared;
}

Ref<StringComparer> StringComparer::get_OrdinalIgnoreCase()
{
    Ref<StringComparer> shared = s_OrdinalIgnoreCase;
    if (shared.IsNull())
    {
        shared = Ref<StringComparer>(SR::New<OrdinalComparer>(true));
        s_OrdinalIgnoreCase = shared;
    }
    return shared;
}

bool OrdinalComparer::Equals(Ref<String> x, Ref<String> y)
{
    return String::Equals(x, y, _ignoreCase ? StringComparison::OrdinalIgnoreCase : StringComparison::Ordinal);
}

int32_t OrdinalComparer::GetHashCode(Ref<String> text)
{
    if (text.IsNull())
        return 0;
    return _ignoreCase ? text->ToUpperInvariant()->GetHashCode() : text->GetHashCode();
}

} // namespace System

namespace Mirel::ScriptRuntime
{
void RegisterStringComparerClasses(AssemblyImage* image)
{
    // The base class goes in before OrdinalComparer, which derives from it.
    RegisterClass<System::StringComparer>(image);
    RegisterClass<System::OrdinalComparer>(image);
}
} // namespace Mirel::ScriptRuntime
