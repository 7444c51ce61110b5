#pragma once

#include "Game/Framework/Tables/ConfigRowFields.h"
#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A record of the user interface's text table ("ui-texts.csv") that the CSV table loader reads at
// start-up: eight texts, read by the header names below. Plain data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class UiTextRow final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(UiTextRow, System::Object, "Game", "UiTextRow")

    static constexpr const char* kKeyHeader = "Key";
    static constexpr const char* kScreenHeader = "Screen";
    static constexpr const char* kLabelHeader = "Label";
    static constexpr const char* kHintHeader = "Hint";
    static constexpr const char* kFontHeader = "Font";
    static constexpr const char* kSizeHeader = "Size";
    static constexpr const char* kColourHeader = "Colour";
    static constexpr const char* kStyleHeader = "Style";

    // The fields of the reader's current record; a column the header lacks reads as null.
    explicit UiTextRow(Ref<Tarnwell::CsvReader> reader)
    {
        ConfigRowFields::TryGetText(reader, kKeyHeader, key);
        ConfigRowFields::TryGetText(reader, kScreenHeader, screen);
        ConfigRowFields::TryGetText(reader, kLabelHeader, label);
        ConfigRowFields::TryGetText(reader, kHintHeader, hint);
        ConfigRowFields::TryGetText(reader, kFontHeader, font);
        ConfigRowFields::TryGetText(reader, kSizeHeader, size);
        ConfigRowFields::TryGetText(reader, kColourHeader, colour);
        ConfigRowFields::TryGetText(reader, kStyleHeader, style);
    }

    MIREL_FIELD(Ref<System::String>, key);
    MIREL_FIELD(Ref<System::String>, screen);
    MIREL_FIELD(Ref<System::String>, label);
    MIREL_FIELD(Ref<System::String>, hint);
    MIREL_FIELD(Ref<System::String>, font);
    MIREL_FIELD(Ref<System::String>, size);
    MIREL_FIELD(Ref<System::String>, colour);
    MIREL_FIELD(Ref<System::String>, style);
};

} // namespace Game
