#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// System.Text.RegularExpressions for the patterns script code matches paths and names with: a
// compiled Regex and the Match it finds, over ICU's regular expressions (whose syntax agrees with
// the class library's for classes, quantifiers, anchors, groups and alternation). Positions count
// UTF-16 units. A pattern that does not compile raises ArgumentException; a null pattern or input
// ArgumentNullException. Any thread: each match compiles the pattern and makes its own matcher.
namespace System::Text::RegularExpressions
{

class Match final : public Object
{
    MIREL_CLASS(Match, Object, "System.Text.RegularExpressions", "Match")

    MIREL_FIELD_F(bool, success, Mirel::ScriptRuntime::kFieldPrivate) = false;
    MIREL_FIELD_F(int32_t, index, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(int32_t, length, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<String>, value, Mirel::ScriptRuntime::kFieldPrivate);

    bool get_Success() { return success; }
    int32_t get_Index() { return index; }
    int32_t get_Length() { return length; }
    // The matched text; empty for a failed match.
    Ref<String> get_Value() { return value; }
    MIREL_METHOD(get_Success)
    MIREL_METHOD(get_Index)
    MIREL_METHOD(get_Length)
    MIREL_METHOD(get_Value)
};

class Regex final : public Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(Regex, Object, "System.Text.RegularExpressions", "Regex")
    explicit Regex(Ref<String> pattern);

    // Checked when the Regex is made, compiled again for each match: a compiled pattern held by a
    // managed object would live on outside the collector's sight until a finalizer that may never
    // run.
    MIREL_FIELD_F(Ref<String>, pattern, Mirel::ScriptRuntime::kFieldPrivate);

    bool IsMatch(Ref<String> input);
    // The first match at or after the start, or a failed match.
    Ref<RegularExpressions::Match> Match(Ref<String> input);
    Ref<String> ToString() override { return pattern; }
    MIREL_METHOD_SIG(IsMatch, bool (Regex::*)(Ref<String>))
    MIREL_METHOD_SIG(Match, Ref<RegularExpressions::Match> (Regex::*)(Ref<String>))
    MIREL_METHOD(ToString)

    // The same with a pattern compiled for the one call.
    static bool IsMatch(Ref<String> input, Ref<String> pattern);
    static Ref<RegularExpressions::Match> Match(Ref<String> input, Ref<String> pattern);
    MIREL_METHOD_SIG(IsMatch, bool (*)(Ref<String>, Ref<String>))
    MIREL_METHOD_SIG(Match, Ref<RegularExpressions::Match> (*)(Ref<String>, Ref<String>))
};

} // namespace System::Text::RegularExpressions

namespace Mirel::ScriptRuntime
{
void RegisterRegexClasses(AssemblyImage* image);
} // namespace Mirel::ScriptRuntime
