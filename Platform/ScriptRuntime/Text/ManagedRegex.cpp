/*
 * Searches text with ICU regular expressions for script code. The instance methods pass their
 * stored pattern to the static ones, which compile it, run one search and copy the outcome into a
 * managed Match. The compiled pattern and the matcher are native objects freed before the call
 * returns, so a Regex keeps only its pattern text.
 */
#include "Platform/ScriptRuntime/Text/ManagedRegex.h"

#include "Platform/ScriptRuntime/ManagedException.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>

namespace System::Text::RegularExpressions
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
icu::UnicodeString Units(const Ref<String>& text)
{
    // Read-only aliasing: the managed string outlives the matcher, which lives for one call.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(&text->m_FirstChar), text->get_Length());
}

// Returns a pattern the caller owns; both callers put it straight into a unique_ptr.
icu::RegexPattern* Compile(const Ref<String>& pattern)
{
    if (pattern.IsNull())
        SR::Raise<ArgumentNullException>("pattern");
    UParseError where{};
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexPattern* compiled = icu::RegexPattern::compile(Units(pattern), 0, where, status);
    if (U_FAILURE(status))
    {
        // Freed before the raise, because no smart pointer holds it yet; deleting a null pointer
        // does nothing.
        delete compiled;
        SR::Raise<ArgumentException>("Invalid pattern '%s' at offset %d: %s.", pattern->ToUTF8().c_str(),
                                     static_cast<int>(where.offset), u_errorName(status));
    }
    return compiled;
}

Ref<RegularExpressions::Match> Find(const icu::RegexPattern& compiled, const Ref<String>& input)
{
    if (input.IsNull())
        SR::Raise<ArgumentNullException>("input");
    // Declared before the matcher, which refers to this string instead of copying it, so it must
    // be destroyed after it.
    const icu::UnicodeString units = Units(input);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled.matcher(units, status));
    Ref<RegularExpressions::Match> result = SR::New<RegularExpressions::Match>();
    // Set before the search so that each early return hands back a failed match with empty,
    // non-null text.
    result->value = String::Empty();
    if (U_FAILURE(status) || !matcher->find(status) || U_FAILURE(status))
        return result;
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status))
        return result;
    result->success = true;
    result->index = start;
    // ICU's end is exclusive: "[0-9]+" on "ab12c" gives start 2 and end 4, so index 2, length 2
    // and value "12".
    result->length = end - start;
    result->value = input->Substring(start, end - start);
    return result;
}
} // namespace

Regex::Regex(Ref<String> pattern)
{
    // Compiled only to raise on a null or malformed pattern before the field is set; the result is
    // dropped at the end of the constructor.
    std::unique_ptr<icu::RegexPattern> checked(Compile(pattern));
    this->pattern = pattern;
}

bool Regex::IsMatch(Ref<String> input)
{
    return Match(input)->get_Success();
}

Ref<RegularExpressions::Match> Regex::Match(Ref<String> input)
{
    return Match(input, pattern);
}

bool Regex::IsMatch(Ref<String> input, Ref<String> pattern)
{
    return Match(input, pattern)->get_Success();
}

Ref<RegularExpressions::Match> Regex::Match(Ref<String> input, Ref<String> pattern)
{
    std::unique_ptr<icu::RegexPattern> compiled(Compile(pattern));
    return Find(*compiled, input);
}

} // namespace System::Text::RegularExpressions

namespace Mirel::ScriptRuntime
{
void RegisterRegexClasses(AssemblyImage* image)
{
    RegisterClass<System::Text::RegularExpressions::Match>(image);
    RegisterClass<System::Text::RegularExpressions::Regex>(image);
}
} // namespace Mirel::ScriptRuntime
