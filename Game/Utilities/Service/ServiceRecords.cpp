#include "Game/Utilities/Service/ServiceRecords.h"

// Each record lists its fields twice, in declaration order: once written, once read.
namespace Game
{
namespace SR = Mirel::ScriptRuntime;
using K = ServiceKeys;

Ref<DictionaryMapper::Map> DetailPair::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kDetailFirst, first);
        PutText(map.Get(), K::kDetailSecond, second);
        return map;
    });
}

Ref<DetailPair> DetailPair::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<DetailPair> record = SR::New<DetailPair>();
        ReadText(dictionary.Get(), K::kDetailFirst, record->first);
        ReadText(dictionary.Get(), K::kDetailSecond, record->second);
        return record;
    });
}

Ref<DictionaryMapper::Map> EntriesEvent::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kHead, head);
        PutRecordMap<EntryRecord>(map.Get(), K::kEntries, entryMap);
        PutTextList(map.Get(), K::kNames, names);
        PutText(map.Get(), K::kTail, tail);
        return map;
    });
}

Ref<EntriesEvent> EntriesEvent::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<EntriesEvent> record = SR::New<EntriesEvent>();
        ReadText(dictionary.Get(), K::kHead, record->head);
        ReadRecordMap<EntryRecord>(dictionary.Get(), K::kEntries, record->entryMap);
        ReadTextList(dictionary.Get(), K::kNames, record->names);
        ReadText(dictionary.Get(), K::kTail, record->tail);
        return record;
    });
}

Ref<DictionaryMapper::Map> ItemsEvent::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kHead, head);
        PutRecord(map.Get(), K::kDetail, Ref<DictionaryMapper>(detail.Get()));
        PutRecordList<ItemRecord>(map.Get(), K::kItems, itemList);
        PutText(map.Get(), K::kTail, tail);
        PutFlag(map.Get(), K::kEventFlag, flag);
        return map;
    });
}

Ref<ItemsEvent> ItemsEvent::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<ItemsEvent> record = SR::New<ItemsEvent>();
        ReadText(dictionary.Get(), K::kHead, record->head);
        ReadRecord<DetailPair>(dictionary.Get(), K::kDetail, record->detail);
        ReadRecordList<ItemRecord>(dictionary.Get(), K::kItems, record->itemList);
        ReadText(dictionary.Get(), K::kTail, record->tail);
        ReadFlag(dictionary.Get(), K::kEventFlag, record->flag);
        return record;
    });
}

Ref<DictionaryMapper::Map> DetailEvent::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kHead, head);
        PutRecord(map.Get(), K::kDetail, Ref<DictionaryMapper>(detail.Get()));
        PutText(map.Get(), K::kTail, tail);
        return map;
    });
}

Ref<DetailEvent> DetailEvent::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<DetailEvent> record = SR::New<DetailEvent>();
        ReadText(dictionary.Get(), K::kHead, record->head);
        ReadRecord<DetailPair>(dictionary.Get(), K::kDetail, record->detail);
        ReadText(dictionary.Get(), K::kTail, record->tail);
        return record;
    });
}

Ref<DictionaryMapper::Map> PairRequest::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kPrimary, primary);
        PutText(map.Get(), K::kSecondary, secondary);
        return map;
    });
}

Ref<PairRequest> PairRequest::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<PairRequest> record = SR::New<PairRequest>();
        ReadText(dictionary.Get(), K::kPrimary, record->primary);
        ReadText(dictionary.Get(), K::kSecondary, record->secondary);
        return record;
    });
}

Ref<DictionaryMapper::Map> EntryRecord::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kText1, text1);
        PutText(map.Get(), K::kText2, text2);
        PutText(map.Get(), K::kText3, text3);
        PutText(map.Get(), K::kText4, text4);
        PutText(map.Get(), K::kText5, text5);
        PutText(map.Get(), K::kText6, text6);
        return map;
    });
}

Ref<EntryRecord> EntryRecord::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<EntryRecord> record = SR::New<EntryRecord>();
        ReadText(dictionary.Get(), K::kText1, record->text1);
        ReadText(dictionary.Get(), K::kText2, record->text2);
        ReadText(dictionary.Get(), K::kText3, record->text3);
        ReadText(dictionary.Get(), K::kText4, record->text4);
        ReadText(dictionary.Get(), K::kText5, record->text5);
        ReadText(dictionary.Get(), K::kText6, record->text6);
        return record;
    });
}

Ref<DictionaryMapper::Map> ItemRecord::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kPrimary, primary);
        PutNumber(map.Get(), K::kNumber1, number1);
        PutNumber(map.Get(), K::kNumber2, number2);
        PutText(map.Get(), K::kText1, text1);
        PutText(map.Get(), K::kText2, text2);
        return map;
    });
}

Ref<ItemRecord> ItemRecord::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<ItemRecord> record = SR::New<ItemRecord>();
        ReadText(dictionary.Get(), K::kPrimary, record->primary);
        ReadNumber(dictionary.Get(), K::kNumber1, record->number1);
        ReadNumber(dictionary.Get(), K::kNumber2, record->number2);
        ReadText(dictionary.Get(), K::kText1, record->text1);
        ReadText(dictionary.Get(), K::kText2, record->text2);
        return record;
    });
}

Ref<DictionaryMapper::Map> ItemEvent::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kHead, head);
        PutRecord(map.Get(), K::kDetail, Ref<DictionaryMapper>(detail.Get()));
        PutRecord(map.Get(), K::kItem, Ref<DictionaryMapper>(item.Get()));
        PutText(map.Get(), K::kTail, tail);
        return map;
    });
}

Ref<ItemEvent> ItemEvent::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<ItemEvent> record = SR::New<ItemEvent>();
        ReadText(dictionary.Get(), K::kHead, record->head);
        ReadRecord<DetailPair>(dictionary.Get(), K::kDetail, record->detail);
        ReadRecord<ItemRecord>(dictionary.Get(), K::kItem, record->item);
        ReadText(dictionary.Get(), K::kTail, record->tail);
        return record;
    });
}

Ref<DictionaryMapper::Map> OperationResult::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kHead, head);
        return map;
    });
}

Ref<OperationResult> OperationResult::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<OperationResult> record = SR::New<OperationResult>();
        ReadText(dictionary.Get(), K::kHead, record->head);
        return record;
    });
}

Ref<DictionaryMapper::Map> FlagRequest::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutFlag(map.Get(), K::kRequestFlag, flag);
        return map;
    });
}

Ref<FlagRequest> FlagRequest::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<FlagRequest> record = SR::New<FlagRequest>();
        ReadFlag(dictionary.Get(), K::kRequestFlag, record->flag);
        return record;
    });
}

Ref<DictionaryMapper::Map> TextRequest::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kText1, text1);
        return map;
    });
}

Ref<TextRequest> TextRequest::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<TextRequest> record = SR::New<TextRequest>();
        ReadText(dictionary.Get(), K::kText1, record->text1);
        return record;
    });
}

Ref<DictionaryMapper::Map> TextListRequest::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutTextList(map.Get(), K::kTextList, textList);
        return map;
    });
}

Ref<TextListRequest> TextListRequest::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<TextListRequest> record = SR::New<TextListRequest>();
        ReadTextList(dictionary.Get(), K::kTextList, record->textList);
        return record;
    });
}

Ref<DictionaryMapper::Map> TextRecord::ToDictionary()
{
    return Wrapped(kToDictionaryFailed, [&] {
        Ref<Map> map = Map::New();
        PutText(map.Get(), K::kText1, text1);
        return map;
    });
}

Ref<TextRecord> TextRecord::FromDictionary(Ref<Map> dictionary)
{
    if (dictionary.IsNull())
        return nullptr;
    return Wrapped(kFromDictionaryFailed, [&] {
        Ref<TextRecord> record = SR::New<TextRecord>();
        ReadText(dictionary.Get(), K::kText1, record->text1);
        return record;
    });
}

} // namespace Game
