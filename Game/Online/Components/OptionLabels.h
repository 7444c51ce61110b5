#pragma once

#include "Game/Framework/Injection/InjectableBehaviour.h"
#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedList.h"
#include "Platform/ScriptRuntime/ManagedString.h"

#include <cstdint>

// Selectable entries with their options, and the labels of the selection lists built from them:
// the fixed first label, then one label per entry or option whose repeated names are kept apart by
// fillers (the n-th entry gets n - 1 of them), so every label of a list is unique. Beside them the
// label of an item that may be unavailable. Main thread.
namespace Game::Online
{
using Mirel::ScriptRuntime::Ref;

class OptionEntry final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(OptionEntry, System::Object, "Game.Online", "OptionEntry")
    using TextList = System::Collections::Generic::List<Ref<System::String>>;

    OptionEntry() = default;
    OptionEntry(Ref<System::String> entryName, Ref<TextList> entryOptions, int32_t entryDefault,
                Ref<System::String> entryTag)
        : name(entryName), options(entryOptions), defaultOption(entryDefault), tag(entryTag)
    {
    }

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD(Ref<TextList>, options);
    // The option chosen when nothing else is, and a free text of the entry's owner.
    MIREL_FIELD(int32_t, defaultOption) = 0;
    MIREL_FIELD(Ref<System::String>, tag);

    Ref<System::String> get_Name() { return name; }
    void set_Name(Ref<System::String> text) { name = text; }
    Ref<TextList> get_Options() { return options; }
    void set_Options(Ref<TextList> list) { options = list; }
    int32_t get_DefaultOption() { return defaultOption; }
    void set_DefaultOption(int32_t index) { defaultOption = index; }
    Ref<System::String> get_Tag() { return tag; }
    void set_Tag(Ref<System::String> text) { tag = text; }
    MIREL_METHOD(get_Name)
    MIREL_METHOD(set_Name)
    MIREL_METHOD(get_Options)
    MIREL_METHOD(set_Options)
    MIREL_METHOD(get_DefaultOption)
    MIREL_METHOD(set_DefaultOption)
    MIREL_METHOD(get_Tag)
    MIREL_METHOD(set_Tag)
};

class OptionLabels final : public System::Object
{
    MIREL_CLASS(OptionLabels, System::Object, "Game.Online", "OptionLabels")
    using EntryList = System::Collections::Generic::List<Ref<OptionEntry>>;
    using TextArray = Mirel::ScriptRuntime::ManagedArray<Ref<System::String>>;

    // The first label, then the entries' names; only the first label for no list.
    static Ref<TextArray> EntryLabels(Ref<EntryList> entries);
    // The first label, then the options of entry index; only the first label for no list or an
    // entry without options. An index outside the list raises.
    static Ref<TextArray> EntryOptionLabels(int32_t index, Ref<EntryList> entries);
    MIREL_METHOD(EntryLabels)
    MIREL_METHOD(EntryOptionLabels)
};

// What an item tells of itself: whether it can be chosen now, and its display text.
class IAvailableItem
{
    MIREL_INTERFACE(IAvailableItem, "Game.Online", "IAvailableItem")
    virtual bool IsAvailable() = 0;
    MIREL_METHOD(IsAvailable)

protected:
    ~IAvailableItem() = default;
};

class IDisplayTextItem
{
    MIREL_INTERFACE(IDisplayTextItem, "Game.Online", "IDisplayTextItem")
    virtual Ref<System::String> GetDisplayText() = 0;
    MIREL_METHOD(GetDisplayText)

protected:
    ~IDisplayTextItem() = default;
};

class AvailabilityLabel final : public Tarnwell::InjectableBehaviour
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AvailabilityLabel, Tarnwell::InjectableBehaviour, "Game.Online",
                                    "AvailabilityLabel")
    AvailabilityLabel() : InjectableBehaviour() {}

    Ref<Tarnwell::DependencySet> DeclareDependencies() override { return Empty(); }
    MIREL_METHOD(DeclareDependencies)

    // The unavailable text when the item says it is not available, else its display text.
    static Ref<System::String> LabelOf(Ref<System::Object> item);
    MIREL_METHOD(LabelOf)
};

} // namespace Game::Online
