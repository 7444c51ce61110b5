/*
 * Pairs each attribute class with a template that takes the text as a template argument, so that a
 * note with its text can be named as a type. The template's default constructor makes a managed
 * string of that text and passes it to the base, which stores it.
 */
#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Core/Attributes/AttributeArguments.h"

// Notes on framework members for tools: an obsolete-note with its text, and an editor
// context-menu command with its label. Nothing in the player reads them.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// Each distinct text makes a distinct ObsoleteNote type; this common base is what lets code handle
// them alike and read the message.
class ObsoleteNoteAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ObsoleteNoteAttribute, System::Attribute, "Tarnwell", "ObsoleteNoteAttribute")
    explicit ObsoleteNoteAttribute(Ref<System::String> text) : message(text) {}

    MIREL_FIELD(Ref<System::String>, message);
};

template <MirelEngine::AttributeText Text>
class ObsoleteNote final : public ObsoleteNoteAttribute
{
public:
    ObsoleteNote() : ObsoleteNoteAttribute(System::String::New(Text.text)) {}
};

class ContextMenuCommandAttribute : public System::Attribute
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(ContextMenuCommandAttribute, System::Attribute, "Tarnwell",
                                    "ContextMenuCommandAttribute")
    explicit ContextMenuCommandAttribute(Ref<System::String> label) : menuItem(label) {}

    MIREL_FIELD(Ref<System::String>, menuItem);
};

// Adds no state of its own: the label lives in the base's menuItem, filled anew for each
// constructed instance.
template <MirelEngine::AttributeText Text>
class ContextMenuCommand final : public ContextMenuCommandAttribute
{
public:
    ContextMenuCommand() : ContextMenuCommandAttribute(System::String::New(Text.text)) {}
};

} // namespace Tarnwell
