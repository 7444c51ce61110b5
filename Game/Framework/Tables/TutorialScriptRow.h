#pragma once

#include "Game/Framework/Utilities/Data/CsvReader.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedString.h"

// A record of the tutorial script table that the CSV table loader reads at start-up: eight texts,
// read by the header names below, in the script's own order. Plain data; main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class TutorialScriptRow final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(TutorialScriptRow, System::Object, "Game", "TutorialScriptRow")
    TutorialScriptRow() = default;

    static constexpr const char* kLabelHeader = "Label";
    static constexpr const char* kActionHeader = "Action";
    static constexpr const char* kArgumentHeader = "Argument";
    static constexpr const char* kDescriptionHeader = "Description";
    static constexpr const char* kTextKeyHeader = "TextKey";
    static constexpr const char* kWaitEventHeader = "WaitEvent";
    static constexpr const char* kConditionsHeader = "Conditions";
    static constexpr const char* kHintTargetHeader = "HintTarget";

    // The fields of the reader's current record; a header without one of the names raises
    // FormatException.
    explicit TutorialScriptRow(Ref<Tarnwell::CsvReader> reader)
        : Label(reader->GetField(kLabelHeader))
        , Action(reader->GetField(kActionHeader))
        , Argument(reader->GetField(kArgumentHeader))
        , Description(reader->GetField(kDescriptionHeader))
        , TextKey(reader->GetField(kTextKeyHeader))
        , WaitEvent(reader->GetField(kWaitEventHeader))
        , Conditions(reader->GetField(kConditionsHeader))
        , HintTarget(reader->GetField(kHintTargetHeader))
    {
    }

    MIREL_FIELD(Ref<System::String>, Label);
    MIREL_FIELD(Ref<System::String>, Action);
    MIREL_FIELD(Ref<System::String>, Argument);
    MIREL_FIELD(Ref<System::String>, Description);
    MIREL_FIELD(Ref<System::String>, TextKey);
    MIREL_FIELD(Ref<System::String>, WaitEvent);
    MIREL_FIELD(Ref<System::String>, Conditions);
    MIREL_FIELD(Ref<System::String>, HintTarget);
};

} // namespace Game
