/*
 * Fills the table of functions that read script fields from a stream of the other byte order.
 * Plain values go through ReadSwappedWords, which splits each into numbers the reader can reverse;
 * MakeSwappedReadFunctions picks the number type and count for each plain kind and leaves further
 * kinds to two fill functions. The field and element functions read on even when there is no
 * object, so the stream advances by the same amount either way. The finished table is built once
 * and shared.
 */
#include "Runtime/Mono/Serialization/ScriptFieldSwappedRead.h"

#include "Runtime/Mono/Serialization/ScriptFieldBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"

#include <cstring>

namespace
{
using Command = ScriptFieldCommandData;
using Context = ScriptFieldContext;

// A plain value as kWords numbers of type Word, each reversed by the reader (bytes are taken as
// stored, so a colour 32 keeps its channel order).
template <class Word, size_t kWords>
void ReadSwappedWords(SwappedBinaryReadTransfer& transfer, uint8_t* destination)
{
    for (size_t i = 0; i < kWords; ++i)
    {
        Word word;
        transfer.TransferBasicData(word);
        // A null destination still consumes the word: the fields behind this one are found by
        // stream position, so a skipped read would shift them all.
        if (destination != nullptr)
            std::memcpy(destination + i * sizeof(Word), &word, sizeof(Word));
    }
}

template <class Word, size_t kWords, bool kAlign>
void SwappedReadPlainField(const Command& command, Context& context)
{
    auto& transfer = context.GetTransfer<SwappedBinaryReadTransfer>();
    ReadSwappedWords<Word, kWords>(transfer, context.instance != nullptr ? context.FieldAddress(command.offset) : nullptr);
    if constexpr (kAlign)
        transfer.Align();
}

// The count is held to what the remaining bytes can hold before the array is sized; elements of 1
// and 2 bytes are followed by one alignment after the last.
template <class Word, size_t kWords, bool kAlign, bool kBool = false>
void SwappedReadPlainElements(const Command& command, Context& context)
{
    auto& transfer = context.GetTransfer<SwappedBinaryReadTransfer>();
    // Size of one element in the stream and in the managed array alike: a Vector3 is three floats,
    // so 3 * 4 = 12 bytes, and element 2 starts 24 bytes in.
    constexpr size_t kSize = sizeof(Word) * kWords;
    bool cut = false;
    const int32_t count = transfer.ReadBoundedCount(kSize, cut);
    ScriptingArray* array = nullptr;
    if (context.instance != nullptr)
    {
        // The array pointer is taken only after this call, since the reference may then hold
        // another array than before. With no object, array stays null and the loop below only
        // advances the stream.
        EnsureScriptArrayLength(context.arrayReference, command.elementClass, count);
        array = context.arrayReference.array;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        auto* element = array != nullptr ? static_cast<uint8_t*>(ScriptingArrayElementPtr(array, i, int(kSize))) : nullptr;
        ReadSwappedWords<Word, kWords>(transfer, element);
        if constexpr (kBool)
        {
            // A managed bool must be 0 or 1, while the stream can hold any byte value: a stored 2
            // becomes 1.
            if (element != nullptr)
                *element = *element != 0 ? 1 : 0;
        }
    }
    // A cut count is reported once the elements that do fit have been read, and before the pad is
    // consumed.
    if (cut)
        transfer.MarkTruncated();
    if constexpr (kAlign)
        transfer.Align();
}

// Only the callback after the fields runs in a read.
void SwappedReadSerializationCallbackCommand(const Command& command, Context& context)
{
    // afterMarker tells the two callback commands apart; one with 0 is skipped here, as it belongs
    // before the fields.
    if (command.afterMarker != 0)
        InvokeScriptFieldCallback(command.callbackMethod, context);
}

// Signed and unsigned kinds share an unsigned word, because reversing bytes does not depend on the
// sign. Kinds made of several floats differ only in the word count, such as 6 for bounds.
ScriptFieldKindFunctions MakeSwappedReadFunctions()
{
    using Kind = ScriptFieldKind;
    ScriptFieldKindFunctions functions;
    functions.key = kScriptFieldSwappedRead;
    auto set = [&functions](Kind kind, ScriptFieldRunFunction single, ScriptFieldRunFunction elements) {
        functions.single[size_t(kind)] = single;
        functions.elements[size_t(kind)] = elements;
    };
    set(Kind::kSByte, &SwappedReadPlainField<uint8_t, 1, true>, &SwappedReadPlainElements<uint8_t, 1, true>);
    set(Kind::kByte, &SwappedReadPlainField<uint8_t, 1, true>, &SwappedReadPlainElements<uint8_t, 1, true>);
    set(Kind::kShort, &SwappedReadPlainField<uint16_t, 1, true>, &SwappedReadPlainElements<uint16_t, 1, true>);
    set(Kind::kUShort, &SwappedReadPlainField<uint16_t, 1, true>, &SwappedReadPlainElements<uint16_t, 1, true>);
    set(Kind::kInt, &SwappedReadPlainField<uint32_t, 1, false>, &SwappedReadPlainElements<uint32_t, 1, false>);
    set(Kind::kUInt, &SwappedReadPlainField<uint32_t, 1, false>, &SwappedReadPlainElements<uint32_t, 1, false>);
    set(Kind::kLong, &SwappedReadPlainField<uint64_t, 1, false>, &SwappedReadPlainElements<uint64_t, 1, false>);
    set(Kind::kULong, &SwappedReadPlainField<uint64_t, 1, false>, &SwappedReadPlainElements<uint64_t, 1, false>);
    set(Kind::kFloat, &SwappedReadPlainField<float, 1, false>, &SwappedReadPlainElements<float, 1, false>);
    set(Kind::kDouble, &SwappedReadPlainField<double, 1, false>, &SwappedReadPlainElements<double, 1, false>);
    set(Kind::kVector3, &SwappedReadPlainField<float, 3, false>, &SwappedReadPlainElements<float, 3, false>);
    set(Kind::kVector2, &SwappedReadPlainField<float, 2, false>, &SwappedReadPlainElements<float, 2, false>);
    set(Kind::kVector4, &SwappedReadPlainField<float, 4, false>, &SwappedReadPlainElements<float, 4, false>);
    set(Kind::kRect, &SwappedReadPlainField<float, 4, false>, &SwappedReadPlainElements<float, 4, false>);
    set(Kind::kQuaternion, &SwappedReadPlainField<float, 4, false>, &SwappedReadPlainElements<float, 4, false>);
    set(Kind::kBounds, &SwappedReadPlainField<float, 6, false>, &SwappedReadPlainElements<float, 6, false>);
    set(Kind::kColor, &SwappedReadPlainField<float, 4, false>, &SwappedReadPlainElements<float, 4, false>);
    set(Kind::kColor32, &SwappedReadPlainField<uint8_t, 4, false>, &SwappedReadPlainElements<uint8_t, 4, false>);
    set(Kind::kLayerMask, &SwappedReadPlainField<uint32_t, 1, false>, &SwappedReadPlainElements<uint32_t, 1, false>);
    functions.elements[size_t(Kind::kBool)] = &SwappedReadPlainElements<uint8_t, 1, true, true>;
    FillScriptFieldSwappedReadFunctions(functions);
    FillScriptArraySwappedReadFunctions(functions);
    // Nested classes and arrays are walked as in the binary read.
    functions.nestedField = &ReadNestedFieldCommand;
    functions.arrayField = &ReadArrayFieldCommand;
    functions.nestedArrayElements = &SwappedReadNestedArrayElements;
    functions.callback = &SwappedReadSerializationCallbackCommand;
    return functions;
}
} // namespace

const ScriptFieldKindFunctions& GetScriptFieldSwappedReadFunctions()
{
    // Initialised once, even when several threads make the first call together.
    static const ScriptFieldKindFunctions functions = MakeSwappedReadFunctions();
    return functions;
}
