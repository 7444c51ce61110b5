#pragma once

#include "Game/Utilities/Service/DictionaryMapper.h"

#include <cstdint>

// The records the platform service bridge sends and receives: requests of its five operations,
// their result, and the payloads of its four event kinds with what they nest. Each converts to a
// dictionary (every field under its key, in declaration order, which is also the member order of
// its JSON text) and back, by DictionaryMapper's rules per field kind. Any thread; one at a time.
namespace Game
{
using Mirel::ScriptRuntime::Ref;

// The member names of the records' dictionaries, shared where records share a field.
struct ServiceKeys
{
    static constexpr const char* kDetailFirst = "first";
    static constexpr const char* kDetailSecond = "second";
    static constexpr const char* kHead = "head";
    static constexpr const char* kTail = "tail";
    static constexpr const char* kDetail = "detail";
    static constexpr const char* kEntries = "entries";
    static constexpr const char* kNames = "names";
    static constexpr const char* kItems = "items";
    static constexpr const char* kEventFlag = "flag";
    static constexpr const char* kItem = "item";
    static constexpr const char* kPrimary = "primary";
    static constexpr const char* kSecondary = "secondary";
    static constexpr const char* kText1 = "text1";
    static constexpr const char* kText2 = "text2";
    static constexpr const char* kText3 = "text3";
    static constexpr const char* kText4 = "text4";
    static constexpr const char* kText5 = "text5";
    static constexpr const char* kText6 = "text6";
    static constexpr const char* kNumber1 = "number1";
    static constexpr const char* kNumber2 = "number2";
    static constexpr const char* kRequestFlag = "enabled";
    static constexpr const char* kTextList = "texts";
};

// The six conversions of a record type R: ToJson and ToDictionary on a record, FromDictionary (null
// for null), FromJson, MapFromMap and ListFromList on the type.
#define GAME_SERVICE_RECORD(R)                                                                                         \
    Ref<Map> ToDictionary() override;                                                                                  \
    Ref<System::String> ToJson()                                                                                       \
    {                                                                                                                  \
        return ToJsonOf(this);                                                                                         \
    }                                                                                                                  \
    static Ref<R> FromDictionary(Ref<Map> dictionary);                                                                 \
    static Ref<R> FromJson(Ref<System::String> json)                                                                   \
    {                                                                                                                  \
        return FromJsonOf<R>(json);                                                                                    \
    }                                                                                                                  \
    static Ref<RecordMap<R>> MapFromMap(Ref<Map> source)                                                               \
    {                                                                                                                  \
        return MapFromMapOf<R>(source);                                                                                \
    }                                                                                                                  \
    static Ref<RecordList<R>> ListFromList(Ref<ValueList> source)                                                      \
    {                                                                                                                  \
        return ListFromListOf<R>(source);                                                                              \
    }                                                                                                                  \
    MIREL_METHOD(ToDictionary)                                                                                         \
    MIREL_METHOD(ToJson)                                                                                               \
    MIREL_METHOD(FromDictionary)                                                                                       \
    MIREL_METHOD(FromJson)

class DetailPair final : public DictionaryMapper
{
    MIREL_CLASS(DetailPair, DictionaryMapper, "Game", "DetailPair")
    MIREL_FIELD(Ref<System::String>, first);
    MIREL_FIELD(Ref<System::String>, second);
    GAME_SERVICE_RECORD(DetailPair)
};

class EntryRecord final : public DictionaryMapper
{
    MIREL_CLASS(EntryRecord, DictionaryMapper, "Game", "EntryRecord")
    MIREL_FIELD(Ref<System::String>, text1);
    MIREL_FIELD(Ref<System::String>, text2);
    MIREL_FIELD(Ref<System::String>, text3);
    MIREL_FIELD(Ref<System::String>, text4);
    MIREL_FIELD(Ref<System::String>, text5);
    MIREL_FIELD(Ref<System::String>, text6);
    GAME_SERVICE_RECORD(EntryRecord)
};

class ItemRecord final : public DictionaryMapper
{
    MIREL_CLASS(ItemRecord, DictionaryMapper, "Game", "ItemRecord")
    MIREL_FIELD(Ref<System::String>, primary);
    MIREL_FIELD(int64_t, number1) = 0;
    MIREL_FIELD(int64_t, number2) = 0;
    MIREL_FIELD(Ref<System::String>, text1);
    MIREL_FIELD(Ref<System::String>, text2);
    GAME_SERVICE_RECORD(ItemRecord)
};

// The payload of the third event kind.
class EntriesEvent final : public DictionaryMapper
{
    MIREL_CLASS(EntriesEvent, DictionaryMapper, "Game", "EntriesEvent")
    MIREL_FIELD(Ref<System::String>, head);
    MIREL_FIELD(Ref<RecordMap<EntryRecord>>, entryMap);
    MIREL_FIELD(Ref<TextList>, names);
    MIREL_FIELD(Ref<System::String>, tail);
    GAME_SERVICE_RECORD(EntriesEvent)
};

// The payload of the fourth event kind.
class ItemsEvent final : public DictionaryMapper
{
    MIREL_CLASS(ItemsEvent, DictionaryMapper, "Game", "ItemsEvent")
    MIREL_FIELD(Ref<System::String>, head);
    MIREL_FIELD(Ref<DetailPair>, detail);
    MIREL_FIELD(Ref<RecordList<ItemRecord>>, itemList);
    MIREL_FIELD(Ref<System::String>, tail);
    MIREL_FIELD(bool, flag) = false;
    GAME_SERVICE_RECORD(ItemsEvent)
};

// The payload of the first event kind.
class DetailEvent final : public DictionaryMapper
{
    MIREL_CLASS(DetailEvent, DictionaryMapper, "Game", "DetailEvent")
    MIREL_FIELD(Ref<System::String>, head);
    MIREL_FIELD(Ref<DetailPair>, detail);
    MIREL_FIELD(Ref<System::String>, tail);
    GAME_SERVICE_RECORD(DetailEvent)
};

// The payload of the second event kind.
class ItemEvent final : public DictionaryMapper
{
    MIREL_CLASS(ItemEvent, DictionaryMapper, "Game", "ItemEvent")
    MIREL_FIELD(Ref<System::String>, head);
    MIREL_FIELD(Ref<DetailPair>, detail);
    MIREL_FIELD(Ref<ItemRecord>, item);
    MIREL_FIELD(Ref<System::String>, tail);
    GAME_SERVICE_RECORD(ItemEvent)
};

// The request of operation 4.
class PairRequest final : public DictionaryMapper
{
    MIREL_CLASS(PairRequest, DictionaryMapper, "Game", "PairRequest")
    MIREL_FIELD(Ref<System::String>, primary);
    MIREL_FIELD(Ref<System::String>, secondary);
    GAME_SERVICE_RECORD(PairRequest)
};

// The response of operations 0 to 3.
class OperationResult final : public DictionaryMapper
{
    MIREL_CLASS(OperationResult, DictionaryMapper, "Game", "OperationResult")
    MIREL_FIELD(Ref<System::String>, head);
    GAME_SERVICE_RECORD(OperationResult)
};

// The request of operation 3.
class FlagRequest final : public DictionaryMapper
{
    MIREL_CLASS(FlagRequest, DictionaryMapper, "Game", "FlagRequest")
    MIREL_FIELD(bool, flag) = false;
    GAME_SERVICE_RECORD(FlagRequest)
};

// The request of operation 1.
class TextRequest final : public DictionaryMapper
{
    MIREL_CLASS(TextRequest, DictionaryMapper, "Game", "TextRequest")
    MIREL_FIELD(Ref<System::String>, text1);
    GAME_SERVICE_RECORD(TextRequest)
};

// The request of operation 2.
class TextListRequest final : public DictionaryMapper
{
    MIREL_CLASS(TextListRequest, DictionaryMapper, "Game", "TextListRequest")
    MIREL_FIELD(Ref<TextList>, textList);
    GAME_SERVICE_RECORD(TextListRequest)
};

// TextRequest's shape, used by no operation.
class TextRecord final : public DictionaryMapper
{
    MIREL_CLASS(TextRecord, DictionaryMapper, "Game", "TextRecord")
    MIREL_FIELD(Ref<System::String>, text1);
    GAME_SERVICE_RECORD(TextRecord)
};

#undef GAME_SERVICE_RECORD

} // namespace Game
