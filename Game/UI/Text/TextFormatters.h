#pragma once

#include "Game/Framework/Values/SourceValues.h"
#include "Platform/ScriptRuntime/Collections/ManagedCollections.h"
#include "Platform/ScriptRuntime/System/ManagedDateTime.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// Formatters: computed texts made from one value source each, for the text variables and labels
// to show. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// Its source's text, upper-cased (invariant rules) while upperCase is set.
class UpperCaseTextFormatter : public Tarnwell::SourceValue<Ref<System::String>, Ref<System::String>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::String>, Ref<System::String>>;
    MIREL_CLASS(UpperCaseTextFormatter, SourceBase, "Game", "UpperCaseTextFormatter")

    MIREL_FIELD(bool, upperCase) = false;

    Ref<System::String> Convert(Ref<System::String> text) override
    {
        return upperCase && !text.IsNull() ? text->ToUpperInvariant() : text;
    }
    MIREL_METHOD(Convert)
};

// The text of its source's value as the value shows itself; kNoValueText while the source has no
// value.
class DisplayTextFormatter : public Tarnwell::SourceValue<Ref<System::String>, Ref<System::Object>>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::String>, Ref<System::Object>>;
    MIREL_CLASS(DisplayTextFormatter, SourceBase, "Game", "DisplayTextFormatter")

    static constexpr const char* kNoValueText = "-";

    Ref<System::String> Convert(Ref<System::Object> value) override
    {
        return value.IsNull() ? Ref<System::String>() : value->ToString();
    }
    Ref<System::String> Compute() override
    {
        Ref<System::String> text = SourceBase::Compute();
        return text.IsNull() ? Ref<System::String>(System::String::New(kNoValueText)) : text;
    }
    MIREL_METHOD(Convert)
    MIREL_METHOD(Compute)
};

// Its source's date and time in local time, in the invariant general form; kNoValueText while the
// source has no value.
class DateTextFormatter : public Tarnwell::SourceValue<Ref<System::String>, System::DateTime>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::String>, System::DateTime>;
    MIREL_CLASS(DateTextFormatter, SourceBase, "Game", "DateTextFormatter")

    Ref<System::String> Convert(System::DateTime value) override { return value.ToLocalTime().ToString(); }
    Ref<System::String> Compute() override
    {
        Ref<System::String> text = SourceBase::Compute();
        return text.IsNull() ? Ref<System::String>(System::String::New(DisplayTextFormatter::kNoValueText)) : text;
    }
    MIREL_METHOD(Convert)
    MIREL_METHOD(Compute)
};

// The two numeric formatters: their source's number as the number writes itself.
class IntTextFormatter : public Tarnwell::SourceValue<Ref<System::String>, int32_t>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::String>, int32_t>;
    MIREL_CLASS(IntTextFormatter, SourceBase, "Game", "IntTextFormatter")

    Ref<System::String> Convert(int32_t value) override { return Mirel::ScriptRuntime::Box(value)->ToString(); }
    MIREL_METHOD(Convert)
};

class FloatTextFormatter : public Tarnwell::SourceValue<Ref<System::String>, float>
{
    using SourceBase = Tarnwell::SourceValue<Ref<System::String>, float>;
    MIREL_CLASS(FloatTextFormatter, SourceBase, "Game", "FloatTextFormatter")

    Ref<System::String> Convert(float value) override { return Mirel::ScriptRuntime::Box(value)->ToString(); }
    MIREL_METHOD(Convert)
};

} // namespace Game
