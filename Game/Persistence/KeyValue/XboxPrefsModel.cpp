/*
 * Keeps preferences in four managed lists, one per kind, and converts them to and from the plain
 * PrefsData that the file format works on. The public calls of each kind go through the same two
 * templates: IndexOf finds a key by scanning from the front, and SetIn replaces a pair through it.
 * ToData and FromData walk whole lists instead, so order, repeated keys, null keys and null
 * strings come through a round trip as they were. The lists are created in the constructor, and
 * the other methods use them without a null check.
 */
#include "Game/Persistence/KeyValue/XboxPrefsModel.h"

#include <string>

namespace Game::Persistence
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
// Null is a key of its own: it matches another null and nothing else, not even an empty string.
// Both nulls must be ruled out before the text is compared, since the comparison dereferences both
// sides.
bool SameKey(const Ref<System::String>& a, const Ref<System::String>& b)
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() && b.IsNull();
    return a->ToUTF8() == b->ToUTF8();
}

// A linear scan, so the cost grows with the list. When a key occurs twice, the lower index wins;
// -1 means no match.
template <class E>
int32_t IndexOf(const Ref<System::Collections::Generic::List<Ref<E>>>& list, const Ref<System::String>& key)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (SameKey(list->get_Item(i)->key, key))
            return i;
    return -1;
}

template <class E, class V>
void SetIn(const Ref<System::Collections::Generic::List<Ref<E>>>& list, const Ref<System::String>& key, V value)
{
    const int32_t at = IndexOf(list, key);
    if (at >= 0)
        list->RemoveAt(at);
    // A new entry object is added rather than the old one changed, so code still holding the old
    // entry keeps seeing the old value. Setting a to 5 in [a=1, b=2] gives [b=2, a=5].
    Ref<E> entry = SR::New<E>();
    entry->key = key;
    entry->value = value;
    list->Add(entry);
}

Ref<System::String> Text(const std::string& text)
{
    return Ref<System::String>(System::String::New(text.c_str(), text.size()));
}

// Copies the key here and leaves the value to convert, the one step that differs between kinds.
template <class E, class T, class Convert>
void FillData(const Ref<System::Collections::Generic::List<Ref<E>>>& list, std::vector<PrefsPair<T>>& out,
              Convert convert)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Ref<E> entry = list->get_Item(i);
        PrefsPair<T> pair;
        // A std::string cannot be null, so hasKey carries that apart from the text: a null key
        // becomes hasKey false with empty text, an empty key hasKey true with empty text.
        pair.hasKey = !entry->key.IsNull();
        pair.key = pair.hasKey ? entry->key->ToUTF8() : std::string();
        convert(entry, pair);
        out.push_back(std::move(pair));
    }
}

// The reverse of FillData. It appends without looking for equal keys, unlike SetIn, so pairs keep
// the order and number they had in the data.
template <class E, class T, class Convert>
void FillList(const std::vector<PrefsPair<T>>& pairs, const Ref<System::Collections::Generic::List<Ref<E>>>& list,
              Convert convert)
{
    for (const PrefsPair<T>& pair : pairs)
    {
        Ref<E> entry = SR::New<E>();
        entry->key = pair.hasKey ? Text(pair.key) : Ref<System::String>();
        convert(pair, entry);
        list->Add(entry);
    }
}
} // namespace

XboxPrefsModel::XboxPrefsModel()
{
    bools = EntryList<XboxPrefsBoolEntry>::New();
    strings = EntryList<XboxPrefsStringEntry>::New();
    ints = EntryList<XboxPrefsIntEntry>::New();
    floats = EntryList<XboxPrefsFloatEntry>::New();
}

bool XboxPrefsModel::HasBool(Ref<System::String> key) { return IndexOf(bools, key) >= 0; }
// A missing key gives false, the same as a stored false; HasBool tells the two apart. The index is
// tested first because get_Item must not be reached with -1.
bool XboxPrefsModel::GetBool(Ref<System::String> key)
{
    const int32_t at = IndexOf(bools, key);
    return at >= 0 && bools->get_Item(at)->value;
}
void XboxPrefsModel::SetBool(Ref<System::String> key, bool value) { SetIn(bools, key, value); }

bool XboxPrefsModel::HasString(Ref<System::String> key) { return IndexOf(strings, key) >= 0; }
Ref<System::String> XboxPrefsModel::GetString(Ref<System::String> key)
{
    const int32_t at = IndexOf(strings, key);
    return at >= 0 ? strings->get_Item(at)->value : Ref<System::String>();
}
void XboxPrefsModel::SetString(Ref<System::String> key, Ref<System::String> value) { SetIn(strings, key, value); }

bool XboxPrefsModel::HasInt(Ref<System::String> key) { return IndexOf(ints, key) >= 0; }
// Gives 0 for a missing key as well as for a stored 0, so a caller that cares has to ask HasInt
// too.
int32_t XboxPrefsModel::GetInt(Ref<System::String> key)
{
    const int32_t at = IndexOf(ints, key);
    return at >= 0 ? ints->get_Item(at)->value : 0;
}
void XboxPrefsModel::SetInt(Ref<System::String> key, int32_t value) { SetIn(ints, key, value); }

bool XboxPrefsModel::HasFloat(Ref<System::String> key) { return IndexOf(floats, key) >= 0; }
float XboxPrefsModel::GetFloat(Ref<System::String> key)
{
    const int32_t at = IndexOf(floats, key);
    return at >= 0 ? floats->get_Item(at)->value : 0.0f;
}
void XboxPrefsModel::SetFloat(Ref<System::String> key, float value) { SetIn(floats, key, value); }

PrefsData XboxPrefsModel::ToData()
{
    PrefsData data;
    FillData(bools, data.bools, [](const Ref<XboxPrefsBoolEntry>& e, PrefsPair<bool>& p) { p.value = e->value; });
    // Strings are the one kind whose value can be null, so they alone fill hasValue here.
    FillData(strings, data.strings, [](const Ref<XboxPrefsStringEntry>& e, PrefsPair<std::string>& p) {
        p.hasValue = !e->value.IsNull();
        p.value = p.hasValue ? e->value->ToUTF8() : std::string();
    });
    FillData(ints, data.ints, [](const Ref<XboxPrefsIntEntry>& e, PrefsPair<int32_t>& p) { p.value = e->value; });
    FillData(floats, data.floats, [](const Ref<XboxPrefsFloatEntry>& e, PrefsPair<float>& p) { p.value = e->value; });
    return data;
}

Ref<XboxPrefsModel> XboxPrefsModel::FromData(const PrefsData& data)
{
    // The constructor has already made the four lists, so they are filled in place.
    Ref<XboxPrefsModel> model = SR::New<XboxPrefsModel>();
    FillList(data.bools, model->bools, [](const PrefsPair<bool>& p, const Ref<XboxPrefsBoolEntry>& e) { e->value = p.value; });
    FillList(data.strings, model->strings, [](const PrefsPair<std::string>& p, const Ref<XboxPrefsStringEntry>& e) {
        e->value = p.hasValue ? Text(p.value) : Ref<System::String>();
    });
    FillList(data.ints, model->ints, [](const PrefsPair<int32_t>& p, const Ref<XboxPrefsIntEntry>& e) { e->value = p.value; });
    FillList(data.floats, model->floats, [](const PrefsPair<float>& p, const Ref<XboxPrefsFloatEntry>& e) { e->value = p.value; });
    return model;
}

} // namespace Game::Persistence
