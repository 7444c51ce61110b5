/*
 * Decides which sub-items one play of an item uses, and which volume, template and mixer group a
 * category yields. Weighted picks need normalised weights first: RegisterItems reaches
 * NormalizeWeights through SetCategoryAndNormalize, and that writes the cumulative values
 * ChooseWeighted later compares with a random number. A pick that ends in one sub-item stores its
 * index on the audio object or the item, so later plays depend on earlier ones. Categories find
 * their parents by name on demand; walks up the tree start with get_Parent, which checks for a
 * loop, and go on with ResolveParent, which does not.
 */
#include "Game/Framework/Audio/AudioItem.h"

#include "Game/Framework/Audio/AudioController.h"
#include "Game/Framework/Audio/AudioLog.h"
#include "Game/Framework/Audio/AudioObject.h"
#include "Platform/ScriptRuntime/ManagedException.h"
#include "ScriptAPI/Core/Debug.h"
#include "ScriptAPI/Math/Random.h"

namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using System::String;

namespace
{
using namespace AudioLog;

constexpr const char* kClipPrefix = "Clip: ";
constexpr const char* kItemPrefix = "Item: ";
constexpr const char* kNoOwnerText = "AudioCategory: no owner to find the parent of ";
constexpr const char* kParentLoopText = "AudioCategory: the parent chain loops at ";
constexpr const char* kDuplicateIdText = "AudioController: duplicate audio id ";

} // namespace

// --- AudioSubItem -------------------------------------------------------------------------------

AudioSubItem::AudioSubItem(const AudioSubItem& source, Ref<AudioItem> owner)
    : kind(source.kind), weight(source.weight), exclusive(source.exclusive),
      itemId(source.kind == SubItemKind::Item ? source.itemId : Ref<String>()), clip(source.clip),
      volume(source.volume), pitch(source.pitch), pan(source.pan), delay(source.delay),
      pitchJitter(source.pitchJitter), volumeJitter(source.volumeJitter), delayJitter(source.delayJitter),
      clipEnd(source.clipEnd), clipStart(source.clipStart), fadeIn(source.fadeIn), fadeOut(source.fadeOut),
      randomStart(source.randomStart), item(owner)
{
}

// Throws on null, so callers that loop over an array test each entry first. For an item reference
// only the presence of an id is checked, not whether any item carries it.
bool AudioSubItem::IsValid(Ref<AudioSubItem> subItem)
{
    if (subItem.IsNull())
        SR::ThrowNullReference();
    switch (subItem->kind)
    {
    case SubItemKind::Clip:
        return IsAliveObject(Ref<MirelEngine::Object>(subItem->clip.Get()));
    case SubItemKind::Item:
        return !String::IsNullOrEmpty(subItem->itemId);
    }
    // Reached only by a kind outside the enum, for instance from stored data; it counts as
    // invalid.
    return false;
}

Ref<String> AudioSubItem::ToString()
{
    if (kind == SubItemKind::Item)
        return String::Concat(Text(kItemPrefix), OrNull(itemId));
    Ref<String> clipName = IsAliveObject(Ref<MirelEngine::Object>(clip.Get())) ? clip->get_name() : Text("(none)");
    return String::Concat(Text(kClipPrefix), clipName);
}

// --- AudioItem ----------------------------------------------------------------------------------

AudioItem::AudioItem(const AudioItem& source)
    : System::Object(), id(source.id), loopMode(source.loopMode), sequenceLength(source.sequenceLength),
      sequenceOverlap(source.sequenceOverlap), sequenceRandomGap(source.sequenceRandomGap),
      pitchJitter(source.pitchJitter), volumeJitter(source.volumeJitter), destroyWithScene(source.destroyWithScene),
      volume(source.volume), pickMode(source.pickMode), minReplayInterval(source.minReplayInterval),
      maxInstances(source.maxInstances), delay(source.delay), overrideSpatial(source.overrideSpatial),
      minDistance(source.minDistance), maxDistance(source.maxDistance), spatialBlend(source.spatialBlend)
{
    // The last pick, the last play time and the category are not taken over. The copy has no
    // category until one is set, and its weights need NormalizeWeights, because the copied
    // sub-items start with a cumulative weight of -1.
    if (source.subItems.IsNull())
        return;
    const int32_t count = source.subItems->GetLength();
    subItems = SubItemArray::New(count);
    Ref<AudioItem> self(this);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<AudioSubItem> from = (*source.subItems)[i];
        // Null entries stay null in the copy, so every sub-item keeps its index.
        if (!from.IsNull())
            (*subItems)[i] = SR::New<AudioSubItem>(*from.Get(), self);
    }
}

void AudioItem::SetCategoryAndNormalize(Ref<AudioCategory> value)
{
    category = value;
    NormalizeWeights();
}

void AudioItem::ResetAfterLoad()
{
    if (loopMode == ItemLoopMode::LoopSequenceLegacy)
        loopMode = ItemLoopMode::LoopSequence;
    lastPicked = -1;
}

void AudioItem::NormalizeWeights()
{
    if (subItems.IsNull())
        return;
    const int32_t count = subItems->GetLength();
    // One valid exclusive sub-item is enough to take the weight from all non-exclusive ones. An
    // exclusive sub-item that is invalid does not count, so a missing clip cannot silence the
    // others.
    bool exclusiveMode = false;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<AudioSubItem> sub = (*subItems)[i];
        if (!sub.IsNull() && sub->exclusive && AudioSubItem::IsValid(sub))
            exclusiveMode = true;
    }
    float total = 0.0f;
    Ref<AudioItem> self(this);
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<AudioSubItem> sub = (*subItems)[i];
        if (sub.IsNull())
            continue;
        // The back reference and the index are set even on invalid sub-items, and before the early
        // return for a total of zero.
        sub->item = self;
        sub->index = i;
        if (AudioSubItem::IsValid(sub) && (!exclusiveMode || sub->exclusive))
            total += sub->weight;
    }
    // Without weight the cumulative values stay as they were, and every weighted choice falls
    // back to the last sub-item.
    if (total <= 0.0f)
        return;
    float running = 0.0f;
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<AudioSubItem> sub = (*subItems)[i];
        if (sub.IsNull() || !AudioSubItem::IsValid(sub))
            continue;
        // Weights 1, 1 and 2 total 4 and give cumulative values 0.25, 0.5 and 1. If only the
        // second is exclusive, the total is 1 and the values are 0, 1 and 1: the others get a
        // share of zero width, which no random number falls into.
        if (!exclusiveMode || sub->exclusive)
            running += sub->weight / total;
        sub->cumulativeWeight = running;
    }
}

void AudioItem::UnloadClipData()
{
    if (subItems.IsNull())
        return;
    for (int32_t i = 0; i < subItems->GetLength(); ++i)
    {
        Ref<AudioSubItem> sub = (*subItems)[i];
        if (sub.IsNull() || !IsAliveObject(Ref<MirelEngine::Object>(sub->clip.Get())))
            continue;
        if (!sub->clip->get_preloadAudioData())
            sub->clip->UnloadAudioData();
    }
}

int32_t AudioItem::ChooseWeighted(bool allowRepeat, int32_t last, bool alternateParity)
{
    const int32_t n = subItems->GetLength();
    // A null entry throws here although NormalizeWeights passes over it, so a weighted choice
    // needs real sub-items up to the one that wins.
    auto cumulative = [&](int32_t i) {
        Ref<AudioSubItem> sub = (*subItems)[i];
        if (sub.IsNull())
            SR::ThrowNullReference();
        return sub->cumulativeWeight;
    };
    float range = 1.0f;
    float lastWidth = 0.0f;
    if (!allowRepeat)
    {
        // A sub-item's share is its cumulative value less that of the one before; index 0 has none
        // before it. With no last pick nothing is cut out, and the full range stays open.
        if (last < 0)
            lastWidth = 0.0f;
        else if (last == 0)
            lastWidth = cumulative(0);
        else
            lastWidth = cumulative(last) - cumulative(last - 1);
        // The last pick's share is cut out of the range, and the values behind it move down to
        // close the gap. With values 0.25, 0.5, 0.75 and 1 and a last index of 1, the range is
        // 0.75 and index 2 is compared as 0.5: a random 0.4 picks index 2, and 0.6 picks index 3.
        range = 1.0f - lastWidth;
    }
    const float r = MirelEngine::Random::Range(0.0f, range);
    // No last pick counts as odd, so an alternating choice begins by testing the even indices.
    const bool lastOdd = last < 0 || (last % 2) != 0;
    // The last index is not tested: it is the answer when no earlier one wins, which also absorbs
    // rounding in the cumulative sums.
    for (int32_t i = 0; i < n - 1; ++i)
    {
        if (alternateParity && lastOdd == ((i % 2) != 0))
            continue;
        float value = cumulative(i);
        if (!allowRepeat)
        {
            if (i == last)
            {
                Ref<AudioSubItem> sub = (*subItems)[i];
                // A sole exclusive sub-item may repeat. With values 0, 1, 1 and a last index of 1
                // the range shrinks to 0; without this exception index 1 would be skipped and the
                // fallback would return index 2, which is not exclusive.
                if (!(value == 1.0f && sub->exclusive))
                    continue;
            }
            else if (i > last)
                value -= lastWidth;
        }
        if (value > r)
            return i;
    }
    return n - 1;
}

Ref<AudioItem::SubItemArray> AudioItem::ChooseSubItems(Ref<AudioItem> item, SubItemPickMode mode,
                                                       Ref<AudioObject> object)
{
    if (item.IsNull())
        SR::ThrowNullReference();
    Ref<SubItemArray> subs = item->subItems;
    if (subs.IsNull() || subs->GetLength() == 0)
        return nullptr;
    const bool onObject = !object.IsNull();
    // Plays without an object share the item's own last index, while each object carries its own.
    const int32_t last = onObject ? object->GetLastPicked() : item->lastPicked;
    const int32_t n = subs->GetLength();
    int32_t chosen = 0;
    // A single sub-item is chosen whatever the mode, even None.
    if (n >= 2)
    {
        switch (mode)
        {
        case SubItemPickMode::None:
            return nullptr;
        case SubItemPickMode::Random:
            chosen = item->ChooseWeighted(true, last, false);
            break;
        case SubItemPickMode::RandomNoRepeat:
            chosen = item->ChooseWeighted(false, last, false);
            break;
        case SubItemPickMode::Sequential:
            // A last index of -1 gives 0, and the one after n - 1 wraps round to 0.
            chosen = (last + 1) % n;
            break;
        case SubItemPickMode::SequentialRandomStart:
            chosen = last == -1 ? MirelEngine::Random::Range(0, n) : (last + 1) % n;
            break;
        case SubItemPickMode::All:
        {
            // A new array is handed out, so the caller cannot change the item's own. The stored
            // last index stays as it was.
            Ref<SubItemArray> all = SubItemArray::New(n);
            for (int32_t i = 0; i < n; ++i)
                (*all)[i] = (*subs)[i];
            return all;
        }
        case SubItemPickMode::TwoAtOnce:
        {
            // Each pick stores its index, so the second avoids the first.
            Ref<SubItemArray> two = SubItemArray::New(2);
            (*two)[0] = ChooseSingleSubItem(item, SubItemPickMode::RandomNoRepeat, object);
            (*two)[1] = ChooseSingleSubItem(item, SubItemPickMode::RandomNoRepeat, object);
            return two;
        }
        case SubItemPickMode::SequentialPerObject:
            // Without an object there is no per-object position, so every such play takes the
            // first sub-item.
            chosen = onObject ? (last + 1) % n : 0;
            break;
        case SubItemPickMode::RandomAlternating:
            chosen = item->ChooseWeighted(false, last, true);
            break;
        default:
            chosen = 0;
            break;
        }
    }
    if (onObject)
        object->SetLastPicked(chosen);
    else
        item->lastPicked = chosen;
    Ref<SubItemArray> one = SubItemArray::New(1);
    (*one)[0] = (*subs)[chosen];
    return one;
}

Ref<AudioSubItem> AudioItem::ChooseSingleSubItem(Ref<AudioItem> item, SubItemPickMode mode, Ref<AudioObject> object)
{
    // In a mode that yields several, only the first is returned; with TwoAtOnce the stored index
    // is then that of the second.
    Ref<SubItemArray> chosen = ChooseSubItems(item, mode, object);
    if (chosen.IsNull() || chosen->GetLength() == 0)
        return nullptr;
    return (*chosen)[0];
}

// --- AudioCategory ------------------------------------------------------------------------------

void AudioCategory::set_Volume(float value)
{
    volume = value;
    Ref<AudioCategory> self(this);
    // Effective volumes are computed on demand and not cached in the tree, so only the playing
    // objects need a push. Those reported as paused are left out.
    Ref<AudioController::AudioObjectList> playing = AudioController::GetPlayingAudioObjects(false);
    for (int32_t i = 0; i < playing->Count(); ++i)
    {
        Ref<AudioObject> object = (*playing)[i];
        if (!object->IsPaused(true) && IsSelfOrDescendant(object->get_category(), self))
            object->ApplyVolume();
    }
}

Ref<AudioCategory> AudioCategory::ResolveParent()
{
    // The name decides: with an empty parentName the category is a root, even if a parent is still
    // cached.
    if (String::IsNullOrEmpty(parentName))
        return nullptr;
    // The cached parent is not compared with parentName again, so a new parent should go through
    // set_Parent, which writes both.
    if (!parent.IsNull())
        return parent;
    if (!IsAliveObject(Ref<MirelEngine::Object>(owner.Get())))
    {
        Warn(kNoOwnerText, name);
        return nullptr;
    }
    Ref<AudioController::CategoryArray> all = owner->categories;
    if (all.IsNull())
        return nullptr;
    // The first category of equal names wins. A failed search is not remembered, so it runs again
    // on the next call.
    for (int32_t i = 0; i < all->GetLength(); ++i)
    {
        Ref<AudioCategory> candidate = (*all)[i];
        if (candidate.IsNull())
            SR::ThrowNullReference();
        if (String::Equals(candidate->name, parentName))
        {
            parent = candidate;
            return candidate;
        }
    }
    return nullptr;
}

bool AudioCategory::ChainLoops()
{
    Ref<AudioCategory> step = ResolveParent();
    for (int32_t depth = 0; !step.IsNull(); ++depth)
    {
        // Depth 0 is the direct parent, so 16 ancestors pass and a seventeenth counts as a loop,
        // even in a chain that would end later.
        if (depth >= kAudioMaxChainDepth)
        {
            if (!parentLoopReported)
            {
                parentLoopReported = true;
                Warn(kParentLoopText, name);
            }
            return true;
        }
        step = step->ResolveParent();
    }
    return false;
}

Ref<AudioCategory> AudioCategory::get_Parent()
{
    Ref<AudioCategory> resolved = ResolveParent();
    // A category below a loop is affected too: it answers null, and so acts as a root with only
    // its own volume, template and mixer group.
    if (resolved.IsNull() || ChainLoops())
        return nullptr;
    return resolved;
}

void AudioCategory::set_Parent(Ref<AudioCategory> value)
{
    parent = value;
    parentName = value.IsNull() ? Ref<String>() : value->name;
}

float AudioCategory::get_EffectiveVolume()
{
    // get_Parent answers null for a looping chain, so the walk below ends within the limit.
    float result = volume;
    // The loop check walks the whole chain, so it is made once, at the start; each later step lies
    // on the chain already checked. A volume of 0.5 under a parent of 0.8 gives 0.4.
    for (Ref<AudioCategory> step = get_Parent(); !step.IsNull(); step = step->ResolveParent())
        result *= step->volume;
    return result;
}

Ref<AudioCategory> AudioCategory::Root()
{
    Ref<AudioCategory> root(this);
    for (Ref<AudioCategory> step = get_Parent(); !step.IsNull(); step = step->ResolveParent())
        root = step;
    return root;
}

Ref<MirelEngine::GameObject> AudioCategory::GetAudioObjectTemplate()
{
    if (IsAliveObject(Ref<MirelEngine::Object>(audioObjectTemplate.Get())))
        return audioObjectTemplate;
    for (Ref<AudioCategory> step = get_Parent(); !step.IsNull(); step = step->ResolveParent())
        if (IsAliveObject(Ref<MirelEngine::Object>(step->audioObjectTemplate.Get())))
            return step->audioObjectTemplate;
    // The root's owner must be set once no category in the chain has a live template. The
    // controller's template is returned without a test, so the result can be null.
    Ref<AudioController> rootOwner = Root()->owner;
    if (rootOwner.IsNull())
        SR::ThrowNullReference();
    return rootOwner->audioObjectTemplate;
}

Ref<MirelEngine::AudioMixerGroup> AudioCategory::GetMixerGroup()
{
    if (IsAliveObject(Ref<MirelEngine::Object>(mixerGroup.Get())))
        return mixerGroup;
    for (Ref<AudioCategory> step = get_Parent(); !step.IsNull(); step = step->ResolveParent())
        if (IsAliveObject(Ref<MirelEngine::Object>(step->mixerGroup.Get())))
            return step->mixerGroup;
    // Unlike the template, the mixer group has no default on the controller.
    return nullptr;
}

void AudioCategory::RegisterItems(Ref<ItemTable> table)
{
    if (items.IsNull())
        return;
    Ref<AudioCategory> self(this);
    for (int32_t i = 0; i < items->GetLength(); ++i)
    {
        Ref<AudioItem> item = (*items)[i];
        if (item.IsNull())
            continue;
        // Comes before the tests on table and id, so items without an id, duplicates and calls
        // with a null table still get their category and weights.
        item->SetCategoryAndNormalize(self);
        if (table.IsNull() || String::IsNullOrEmpty(item->id))
            continue;
        // Categories registered into the same table share one set of ids, so a duplicate may come
        // from another category. The later item stays in its category but cannot be found through
        // the table.
        if (table->ContainsKey(item->id))
        {
            MirelEngine::Debug::DebugLogWarningWithContext(
                Ref<System::Object>(String::Concat(Text(kDuplicateIdText), item->id).Get()),
                Ref<MirelEngine::Object>(owner.Get()));
            continue;
        }
        table->Add(item->id, item);
    }
}

int32_t AudioCategory::IndexOfItem(Ref<AudioItem> item)
{
    if (items.IsNull())
        return -1;
    // Compares references, not ids: a copy of an item is not found.
    for (int32_t i = 0; i < items->GetLength(); ++i)
        if ((*items)[i] == item)
            return i;
    return -1;
}

bool AudioCategory::IsSelfOrDescendant(Ref<AudioCategory> a, Ref<AudioCategory> b)
{
    // A null a belongs to no category, so the answer is false even when b is null too.
    if (a.IsNull())
        return false;
    if (a == b)
        return true;
    for (Ref<AudioCategory> step = a->get_Parent(); !step.IsNull(); step = step->ResolveParent())
        if (step == b)
            return true;
    return false;
}

void AudioCategory::UnloadClipData()
{
    if (items.IsNull())
        return;
    // Covers only this category's own items; child categories need their own call.
    for (int32_t i = 0; i < items->GetLength(); ++i)
        if (!(*items)[i].IsNull())
            (*items)[i]->UnloadClipData();
}

} // namespace Game
