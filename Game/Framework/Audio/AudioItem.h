#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/ManagedArray.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/ManagedString.h"
#include "ScriptAPI/Audio/AudioClip.h"
#include "ScriptAPI/Audio/AudioMixerGroup.h"
#include "ScriptAPI/Audio/AudioSource.h"
#include "ScriptAPI/Core/GameObject.h"

// The audio toolkit's sound data as designers edit it on the controller: a tree of named
// categories, each holding the items that game code plays by audio id, each item holding the
// sub-items (clips or references to other items) one play chooses from. Plain serializable
// records; the controller owns them and the audio objects read them while they play. Main thread.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

class AudioController;
class AudioObject;
class AudioCategory;
class AudioItem;
class AudioSubItem;

// How one play of an item with two or more sub-items chooses among them.
enum class SubItemPickMode : int32_t
{
    None = 0,
    Random = 1,
    RandomNoRepeat = 2,
    Sequential = 3,
    SequentialRandomStart = 4,
    All = 5,
    TwoAtOnce = 6,
    SequentialPerObject = 7,
    RandomAlternating = 8,
};
MIREL_ENUM(SubItemPickMode, "Game", "SubItemPickMode")
MIREL_ENUM_VALUES(SubItemPickMode, {"None", SubItemPickMode::None}, {"Random", SubItemPickMode::Random},
                  {"RandomNoRepeat", SubItemPickMode::RandomNoRepeat}, {"Sequential", SubItemPickMode::Sequential},
                  {"SequentialRandomStart", SubItemPickMode::SequentialRandomStart}, {"All", SubItemPickMode::All},
                  {"TwoAtOnce", SubItemPickMode::TwoAtOnce},
                  {"SequentialPerObject", SubItemPickMode::SequentialPerObject},
                  {"RandomAlternating", SubItemPickMode::RandomAlternating})

// How an item repeats; the audio object carries it out.
enum class ItemLoopMode : int32_t
{
    NoLoop = 0,
    LoopClip = 1,
    LoopSequence = 2,
    // Older data; sequences like LoopSequence and also loops the clip until ResetAfterLoad.
    LoopSequenceLegacy = 3,
    SequenceLoopLast = 4,
    SequenceIntroLoopOutro = 5,
};
MIREL_ENUM(ItemLoopMode, "Game", "ItemLoopMode")
MIREL_ENUM_VALUES(ItemLoopMode, {"NoLoop", ItemLoopMode::NoLoop}, {"LoopClip", ItemLoopMode::LoopClip},
                  {"LoopSequence", ItemLoopMode::LoopSequence},
                  {"LoopSequenceLegacy", ItemLoopMode::LoopSequenceLegacy},
                  {"SequenceLoopLast", ItemLoopMode::SequenceLoopLast},
                  {"SequenceIntroLoopOutro", ItemLoopMode::SequenceIntroLoopOutro})

enum class SubItemKind : int32_t
{
    Clip = 0,
    Item = 1,
};
MIREL_ENUM(SubItemKind, "Game", "SubItemKind")
MIREL_ENUM_VALUES(SubItemKind, {"Clip", SubItemKind::Clip}, {"Item", SubItemKind::Item})

// Chains of parents and of item references are followed at most this deep: designer data can
// loop, and a loop must end in a warning, not in the stack's end.
constexpr int32_t kAudioMaxChainDepth = 16;

// One choice of an item: a clip with its settings, or the id of another item to play instead.
class AudioSubItem final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioSubItem, System::Object, "Game", "AudioSubItem")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    AudioSubItem() = default;
    // Copies every setting; the run-time fields start afresh, item set to the owner.
    AudioSubItem(const AudioSubItem& source, Ref<AudioItem> owner);

    MIREL_FIELD(SubItemKind, kind) = SubItemKind::Clip;
    MIREL_FIELD(float, weight) = 1.0f;
    MIREL_FIELD(bool, exclusive) = false;
    MIREL_FIELD(Ref<System::String>, itemId);
    MIREL_FIELD(Ref<MirelEngine::AudioClip>, clip);
    MIREL_FIELD(float, volume) = 1.0f;
    // Semitones.
    MIREL_FIELD(float, pitch) = 0.0f;
    MIREL_FIELD(float, pan) = 0.0f;
    MIREL_FIELD(float, delay) = 0.0f;
    MIREL_FIELD(float, pitchJitter) = 0.0f;
    MIREL_FIELD(float, volumeJitter) = 0.0f;
    MIREL_FIELD(float, delayJitter) = 0.0f;
    MIREL_FIELD(float, clipEnd) = 0.0f;
    MIREL_FIELD(float, clipStart) = 0.0f;
    MIREL_FIELD(float, fadeIn) = 0.0f;
    MIREL_FIELD(float, fadeOut) = 0.0f;
    MIREL_FIELD(bool, randomStart) = false;
    MIREL_FIELD_F(float, cumulativeWeight, Mirel::ScriptRuntime::kFieldPrivate) = -1.0f;
    MIREL_FIELD_F(int32_t, index, Mirel::ScriptRuntime::kFieldPrivate) = 0;
    MIREL_FIELD_F(Ref<AudioItem>, item, Mirel::ScriptRuntime::kFieldPrivate);

    // A clip sub-item with a clip, or a reference with an id.
    static bool IsValid(Ref<AudioSubItem> subItem);
    Ref<System::String> ToString();
    MIREL_METHOD(IsValid)
    MIREL_METHOD(ToString)
};

// What game code plays by its id.
class AudioItem final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioItem, System::Object, "Game", "AudioItem")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    AudioItem() = default;
    // Copies every setting from id to spatialBlend and deep-copies the sub-items.
    explicit AudioItem(const AudioItem& source);

    using SubItemArray = Mirel::ScriptRuntime::ManagedArray<Ref<AudioSubItem>>;

    MIREL_FIELD(Ref<System::String>, id);
    MIREL_FIELD(ItemLoopMode, loopMode) = ItemLoopMode::NoLoop;
    MIREL_FIELD(int32_t, sequenceLength) = 0;
    MIREL_FIELD(float, sequenceOverlap) = 0.0f;
    MIREL_FIELD(float, sequenceRandomGap) = 0.0f;
    MIREL_FIELD(float, pitchJitter) = 0.0f;
    MIREL_FIELD(float, volumeJitter) = 0.0f;
    MIREL_FIELD(bool, destroyWithScene) = true;
    MIREL_FIELD(float, volume) = 1.0f;
    MIREL_FIELD(SubItemPickMode, pickMode) = SubItemPickMode::RandomNoRepeat;
    MIREL_FIELD(float, minReplayInterval) = 0.1f;
    MIREL_FIELD(int32_t, maxInstances) = 0;
    MIREL_FIELD(float, delay) = 0.0f;
    MIREL_FIELD(bool, overrideSpatial) = false;
    MIREL_FIELD(float, minDistance) = 1.0f;
    MIREL_FIELD(float, maxDistance) = 500.0f;
    MIREL_FIELD(float, spatialBlend) = 0.0f;
    MIREL_FIELD(Ref<SubItemArray>, subItems);
    MIREL_FIELD_F(int32_t, lastPicked, Mirel::ScriptRuntime::kFieldPrivate) = -1;
    MIREL_FIELD_F(double, lastPlayTime, Mirel::ScriptRuntime::kFieldPrivate) = -1.0;
    MIREL_FIELD_F(Ref<AudioCategory>, category, Mirel::ScriptRuntime::kFieldPrivate);

    Ref<AudioCategory> get_Category() const { return category; }
    void set_Category(Ref<AudioCategory> value) { category = value; }
    void SetCategoryAndNormalize(Ref<AudioCategory> value);
    // Loop mode 3 becomes 2; the pick starts afresh.
    void ResetAfterLoad();
    void ResetPick() { lastPicked = -1; }
    void NormalizeWeights();
    // Releases the sample data of the clips that do not preload theirs.
    void UnloadClipData();
    MIREL_METHOD(get_Category)
    MIREL_METHOD(set_Category)
    MIREL_METHOD(SetCategoryAndNormalize)
    MIREL_METHOD(ResetAfterLoad)
    MIREL_METHOD(ResetPick)
    MIREL_METHOD(NormalizeWeights)
    MIREL_METHOD(UnloadClipData)

    // The sub-items one play uses, by the pick mode; the last index is the object's when one is
    // given, else the item's, and the choice is stored back there. Null for nothing.
    static Ref<SubItemArray> ChooseSubItems(Ref<AudioItem> item, SubItemPickMode mode, Ref<AudioObject> object);
    static Ref<AudioSubItem> ChooseSingleSubItem(Ref<AudioItem> item, SubItemPickMode mode, Ref<AudioObject> object);
    MIREL_METHOD(ChooseSubItems)
    MIREL_METHOD(ChooseSingleSubItem)

private:
    // The index a weighted choice wins, given the last index; the last sub-item when none wins.
    int32_t ChooseWeighted(bool allowRepeat, int32_t last, bool alternateParity);
};

// A named node of the category tree; its volume multiplies down the tree.
class AudioCategory final : public System::Object
{
    MIREL_CLASS_CUSTOM_CONSTRUCTORS(AudioCategory, System::Object, "Game", "AudioCategory")
    MIREL_TYPE_FLAGS(Mirel::ScriptRuntime::kTypeSerializable)
    AudioCategory() = default;
    explicit AudioCategory(Ref<AudioController> ownerController) : owner(ownerController) {}

    using ItemArray = Mirel::ScriptRuntime::ManagedArray<Ref<AudioItem>>;
    using ItemTable = System::Collections::Generic::Dictionary<Ref<System::String>, Ref<AudioItem>>;

    MIREL_FIELD(Ref<System::String>, name);
    MIREL_FIELD_F(Ref<AudioCategory>, parent, Mirel::ScriptRuntime::kFieldPrivate);
    MIREL_FIELD(Ref<System::String>, parentName);
    MIREL_FIELD(Ref<MirelEngine::GameObject>, audioObjectTemplate);
    MIREL_FIELD(Ref<ItemArray>, items);
    MIREL_FIELD(float, volume) = 1.0f;
    MIREL_FIELD(Ref<MirelEngine::AudioMixerGroup>, mixerGroup);
    MIREL_FIELD_F(Ref<AudioController>, owner, Mirel::ScriptRuntime::kFieldPrivate);

    float get_Volume() const { return volume; }
    // Stores, then re-applies the volume of the playing objects of this category and below.
    void set_Volume(float value);
    float get_EffectiveVolume();
    // The parent by parentName in the owner's categories, cached once found; null for none, and
    // for a chain that loops (reported once).
    Ref<AudioCategory> get_Parent();
    void set_Parent(Ref<AudioCategory> value);
    Ref<AudioController> get_Owner() const { return owner; }
    void set_Owner(Ref<AudioController> value) { owner = value; }
    // The first template up the chain, else the root's owner's default template.
    Ref<MirelEngine::GameObject> GetAudioObjectTemplate();
    Ref<MirelEngine::AudioMixerGroup> GetMixerGroup();
    // Sets each item's category, normalises it and enters its id (the first of equal ids stays).
    void RegisterItems(Ref<ItemTable> table);
    int32_t IndexOfItem(Ref<AudioItem> item);
    // Whether b is a or one of a's ancestors.
    static bool IsSelfOrDescendant(Ref<AudioCategory> a, Ref<AudioCategory> b);
    void UnloadClipData();
    MIREL_METHOD(get_Volume)
    MIREL_METHOD(set_Volume)
    MIREL_METHOD(get_EffectiveVolume)
    MIREL_METHOD(get_Parent)
    MIREL_METHOD(set_Parent)
    MIREL_METHOD(get_Owner)
    MIREL_METHOD(set_Owner)
    MIREL_METHOD(GetAudioObjectTemplate)
    MIREL_METHOD(GetMixerGroup)
    MIREL_METHOD(RegisterItems)
    MIREL_METHOD(IndexOfItem)
    MIREL_METHOD(IsSelfOrDescendant)
    MIREL_METHOD(UnloadClipData)

private:
    // The root of the chain, at most kAudioMaxChainDepth steps up.
    Ref<AudioCategory> Root();
    // The parent by name, without the loop check.
    Ref<AudioCategory> ResolveParent();
    // Whether the parent chain runs deeper than the limit, which only a loop does; reported once.
    bool ChainLoops();
    MIREL_FIELD_F(bool, parentLoopReported, Mirel::ScriptRuntime::kFieldPrivate) = false;
};

} // namespace Game

// The records hold the controller by reference, and their field records need its full class.
#include "Game/Framework/Audio/AudioController.h"
