/*
 * Keeps a sorted table of conversion functions keyed by stored and requested type name, and fills
 * it with numeric conversions generated from templates. RegisterConversion and FindConversion
 * share one binary search, which works only while the entries stay in CompareKey order. A built-in
 * conversion reads the stored value through the converting read, converts it and writes the result
 * to the destination field. The table comes into being on first use, and a lookup before that
 * finds nothing.
 */
#include "Runtime/Serialize/ConversionFunctions.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Initialization/RuntimeStatic.h"
#include "Runtime/Serialize/TypeTrees/TypeTreeConvertingRead.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace
{
// The names are kept as pointers, not copies, so the strings must outlive the entry.
struct Conversion
{
    const char* storedType;
    const char* requestedType;
    ConversionFunction function;
};

struct ConversionRegistry
{
    dynamic_array<Conversion> entries{kMemSerialization};
};

RuntimeStatic<ConversionRegistry> s_Conversions(kMemSerialization, "Serialization", "ConversionRegistry",
                                                kRuntimeStaticCreateOnFirstUse);

// Orders by stored name, with the requested name breaking ties, so ("int", "SInt16") comes before
// ("int", "float"): upper case sorts first.
int CompareKey(const Conversion& entry, const char* storedType, const char* requestedType)
{
    if (int c = std::strcmp(entry.storedType, storedType))
        return c;
    return std::strcmp(entry.requestedType, requestedType);
}

// Yields the first entry not below the key, which may be end() or hold a different key, so callers
// test for both before using it.
Conversion* LowerBound(dynamic_array<Conversion>& entries, const char* storedType, const char* requestedType)
{
    return std::partition_point(entries.begin(), entries.end(), [&](const Conversion& e) {
        return CompareKey(e, storedType, requestedType) < 0;
    });
}

// A stored "bool" is read as its byte: a stored byte other than 0 and 1 must not be loaded as a bool.
template <class T>
struct StoredValue
{
    using Type = T;
};
template <>
struct StoredValue<bool>
{
    using Type = uint8_t;
};

// Narrowing to an unsigned integer keeps the low bits, so an int of 300 becomes 44 as UInt8, while
// a nonzero value of any size becomes true.
template <class To, class From>
To ConvertValue(From value)
{
    if constexpr (std::is_same_v<To, bool>)
        return value != From(0);
    else
        return static_cast<To>(value);
}

// Writes sizeof(To) bytes, so the requested name it is registered under must denote a field of
// that size. Copying with memcpy puts no alignment demand on data.
template <class From, class To>
bool Convert(void* data, TypeTreeConvertingRead& transfer)
{
    typename StoredValue<From>::Type stored;
    transfer.ReadStoredValue(stored);
    // A stored byte of 2 stays 2 in a bool field here, whereas converting from another type yields
    // exactly 0 or 1.
    if constexpr (std::is_same_v<From, bool> && std::is_same_v<To, bool>)
    {
        // Copied as it lies, like a direct read of the byte.
        std::memcpy(data, &stored, 1);
    }
    else
    {
        const To converted = ConvertValue<To>(stored);
        std::memcpy(data, &converted, sizeof(To));
    }
    return true;
}

template <class From, class To>
void RegisterOne(const char* storedType, const char* requestedType)
{
    RegisterConversion(storedType, requestedType, &Convert<From, To>);
}

// Every requested integer type from one stored integer type, the same type included.
template <class From>
void RegisterIntegerConversionsFrom(const char* storedType)
{
    RegisterOne<From, uint64_t>(storedType, "UInt64");
    RegisterOne<From, int64_t>(storedType, "SInt64");
    RegisterOne<From, int32_t>(storedType, "int");
    RegisterOne<From, uint32_t>(storedType, "unsigned int");
    RegisterOne<From, uint16_t>(storedType, "UInt16");
    RegisterOne<From, int16_t>(storedType, "SInt16");
    RegisterOne<From, uint8_t>(storedType, "UInt8");
    RegisterOne<From, int8_t>(storedType, "SInt8");
    RegisterOne<From, bool>(storedType, "bool");
}
} // namespace

void RegisterConversionFunctionsModule(RuntimeCallbackRegistry& registry)
{
    s_Conversions.Register(registry, 0);
}

void RegisterConversion(const char* storedType, const char* requestedType, ConversionFunction function)
{
    dynamic_array<Conversion>& entries = s_Conversions->entries;
    Conversion* at = LowerBound(entries, storedType, requestedType);
    if (at != entries.end() && CompareKey(*at, storedType, requestedType) == 0)
    {
        // Only the function changes; the entry keeps the name pointers of its first registration.
        at->function = function;
        return;
    }
    // The position is taken as an index because push_back may move the storage and invalidate the
    // pointer.
    const size_t index = size_t(at - entries.begin());
    entries.push_back(Conversion{storedType, requestedType, function});
    Conversion* base = entries.data();
    // Opens a gap in the sorted order: inserting at index 2 among 5 entries makes the size 6, and
    // the 3 entries from index 2 on move up by one.
    std::memmove(static_cast<void*>(base + index + 1), base + index, (entries.size() - 1 - index) * sizeof(Conversion));
    base[index] = Conversion{storedType, requestedType, function};
}

ConversionFunction FindConversion(const char* storedType, const char* requestedType)
{
    // A lookup alone does not bring the registry into being.
    if (!s_Conversions.IsCreated())
        return nullptr;
    dynamic_array<Conversion>& entries = s_Conversions->entries;
    Conversion* at = LowerBound(entries, storedType, requestedType);
    if (at != entries.end() && CompareKey(*at, storedType, requestedType) == 0)
        return at->function;
    return nullptr;
}

void ClearConversions()
{
    // The check keeps a clear from creating the registry; an existing one is emptied but not
    // destroyed.
    if (s_Conversions.IsCreated())
        s_Conversions->entries.clear();
}

// May run again on a filled registry, since a known key only gets its function replaced.
void RegisterPrimitiveConversions()
{
    RegisterOne<float, double>("float", "double");
    RegisterOne<double, float>("double", "float");
    RegisterOne<int32_t, float>("int", "float");
    RegisterIntegerConversionsFrom<uint64_t>("UInt64");
    RegisterIntegerConversionsFrom<int32_t>("int");
    RegisterIntegerConversionsFrom<uint32_t>("unsigned int");
    RegisterIntegerConversionsFrom<uint16_t>("UInt16");
    RegisterIntegerConversionsFrom<int16_t>("SInt16");
    RegisterIntegerConversionsFrom<uint8_t>("UInt8");
    RegisterIntegerConversionsFrom<int8_t>("SInt8");
    RegisterIntegerConversionsFrom<bool>("bool");
}
