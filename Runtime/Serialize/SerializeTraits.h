#pragma once

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/PPtr.h"
#include "Runtime/Serialize/TransferOptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// How each stored type is dispatched by every transfer kind: its type name in built trees, the
// call back into the kind that transfers it, whether it may hold object references (the remap
// kind skips what cannot), and the fewest bytes one value takes in a binary stream (the read
// kinds check stored counts against the bytes that remain with it before allocating).
//
// The primary template is a structure: a static GetTypeString() and a member Transfer template
// (see MIREL_DECLARE_SERIALIZE). A structure stores at least one byte unless it says otherwise
// with a static constexpr size_t kMinimumStoredSize.
template <class T>
struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    static constexpr bool kMightContainPPtr = true;
    static constexpr uint64_t MinimumStoredSize()
    {
        if constexpr (requires { T::kMinimumStoredSize; })
            return T::kMinimumStoredSize;
        else
            return 1;
    }
    template <class TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Fixed-size values: stored at their own width, little-endian in native streams.
#define MIREL_SERIALIZE_PRIMITIVE(Type, Name)                                                          \
    template <>                                                                                        \
    struct SerializeTraits<Type>                                                                       \
    {                                                                                                  \
        static const char* GetTypeString() { return Name; }                                            \
        static constexpr bool kMightContainPPtr = false;                                               \
        static constexpr uint64_t MinimumStoredSize() { return sizeof(Type); }                         \
        template <class TransferFunction>                                                              \
        static void Transfer(Type& data, TransferFunction& transfer)                                   \
        {                                                                                              \
            transfer.TransferBasicData(data);                                                          \
        }                                                                                              \
    };

MIREL_SERIALIZE_PRIMITIVE(bool, "bool")
MIREL_SERIALIZE_PRIMITIVE(uint8_t, "UInt8")
MIREL_SERIALIZE_PRIMITIVE(int8_t, "SInt8")
MIREL_SERIALIZE_PRIMITIVE(char, "char")
MIREL_SERIALIZE_PRIMITIVE(int16_t, "SInt16")
MIREL_SERIALIZE_PRIMITIVE(uint16_t, "UInt16")
MIREL_SERIALIZE_PRIMITIVE(int32_t, "int")
MIREL_SERIALIZE_PRIMITIVE(uint32_t, "unsigned int")
MIREL_SERIALIZE_PRIMITIVE(float, "float")
MIREL_SERIALIZE_PRIMITIVE(int64_t, "SInt64")
MIREL_SERIALIZE_PRIMITIVE(uint64_t, "UInt64")
MIREL_SERIALIZE_PRIMITIVE(double, "double")

#undef MIREL_SERIALIZE_PRIMITIVE

namespace serialize_detail
{
// Strings: "string" holding an "Array" of "char" (marked to accept any type name), padded to 4.
template <class String>
struct StringTraits
{
    static const char* GetTypeString() { return "string"; }
    static constexpr bool kMightContainPPtr = false;
    static constexpr uint64_t MinimumStoredSize() { return 4; }
    template <class TransferFunction>
    static void Transfer(String& data, TransferFunction& transfer)
    {
        transfer.TransferArray(data, kAcceptAnyTypeNameMetaFlag);
        transfer.Align();
    }
};

// Growable arrays: "vector" holding an "Array" of the element; no padding of their own.
template <class Container>
struct VectorTraits
{
    using Element = typename Container::value_type;
    static const char* GetTypeString() { return "vector"; }
    static constexpr bool kMightContainPPtr = SerializeTraits<Element>::kMightContainPPtr;
    static constexpr uint64_t MinimumStoredSize() { return 4; }
    template <class TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferArray(data, kNoTransferFlags);
    }
};
}

template <class Allocator>
struct SerializeTraits<core::basic_string<Allocator>> : serialize_detail::StringTraits<core::basic_string<Allocator>>
{
};
template <>
struct SerializeTraits<std::string> : serialize_detail::StringTraits<std::string>
{
};
template <class T>
struct SerializeTraits<dynamic_array<T>> : serialize_detail::VectorTraits<dynamic_array<T>>
{
};
template <class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : serialize_detail::VectorTraits<std::vector<T, Allocator>>
{
};

// "pair" with "first" and "second"; the element of a map.
template <class First, class Second>
struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString() { return "pair"; }
    static constexpr bool kMightContainPPtr =
        SerializeTraits<First>::kMightContainPPtr || SerializeTraits<Second>::kMightContainPPtr;
    static constexpr uint64_t MinimumStoredSize()
    {
        return SerializeTraits<First>::MinimumStoredSize() + SerializeTraits<Second>::MinimumStoredSize();
    }
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// "map" holding an "Array" of "pair"; entries in key order.
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kMightContainPPtr =
        SerializeTraits<Key>::kMightContainPPtr || SerializeTraits<Value>::kMightContainPPtr;
    static constexpr uint64_t MinimumStoredSize() { return 4; }
    template <class TransferFunction>
    static void Transfer(std::map<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferMap(data, kNoTransferFlags);
    }
};

// Stored exactly as a map; entries with equal keys keep their stored order.
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
{
    static const char* GetTypeString() { return "map"; }
    static constexpr bool kMightContainPPtr =
        SerializeTraits<Key>::kMightContainPPtr || SerializeTraits<Value>::kMightContainPPtr;
    static constexpr uint64_t MinimumStoredSize() { return 4; }
    template <class TransferFunction>
    static void Transfer(std::multimap<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferMap(data, kNoTransferFlags);
    }
};

// "set" holding an "Array" of the element, stored as a vector is; elements in key order. A read
// keeps one of equal stored elements.
template <class Key, class Compare, class Allocator>
struct SerializeTraits<std::set<Key, Compare, Allocator>>
{
    static const char* GetTypeString() { return "set"; }
    static constexpr bool kMightContainPPtr = SerializeTraits<Key>::kMightContainPPtr;
    static constexpr uint64_t MinimumStoredSize() { return 4; }
    template <class TransferFunction>
    static void Transfer(std::set<Key, Compare, Allocator>& data, TransferFunction& transfer)
    {
        // Elements of a set are const: they travel through a vector and back.
        std::vector<Key> elements(data.begin(), data.end());
        transfer.TransferArray(elements, kNoTransferFlags);
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
            data = std::set<Key, Compare, Allocator>(elements.begin(), elements.end());
    }
};

// Object references: "m_FileID" (int) then "m_PathID" (SInt64), 12 bytes with no padding.
template <class T>
struct SerializeTraits<PPtr<T>>
{
    static const char* GetTypeString() { return PPtr<T>::GetTypeString(); }
    static constexpr bool kMightContainPPtr = true;
    static constexpr uint64_t MinimumStoredSize() { return 12; }
    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

namespace serialize_detail
{
// Map entries are read into a pair whose key is not const.
template <class Map>
using MapEntry = std::pair<typename Map::key_type, typename Map::mapped_type>;

// A read adds each stored entry in turn: a map keeps the last value stored under a key, a
// multimap every value, after those already under its key.
template <class Map, class Entry>
void InsertMapEntry(Map& data, Entry& entry)
{
    data.insert_or_assign(std::move(entry.first), std::move(entry.second));
}
template <class Key, class Value, class Compare, class Allocator, class Entry>
void InsertMapEntry(std::multimap<Key, Value, Compare, Allocator>& data, Entry& entry)
{
    data.emplace(std::move(entry.first), std::move(entry.second));
}

// An array filled by a read takes the transfer's label when it has no storage of its own yet.
template <class Container>
void AdoptReadLabel(Container&, MemoryLabel)
{
}
template <class T>
void AdoptReadLabel(dynamic_array<T>& data, MemoryLabel label)
{
    if (data.data() == nullptr)
        data.set_memory_label(label);
}

// Out of memory is fatal: the memory manager has reported it already.
template <class Container>
void ResizeContainer(Container& data, size_t size)
{
    data.resize(size);
}
template <class T>
void ResizeContainer(dynamic_array<T>& data, size_t size)
{
    if (!data.resize(size))
        std::abort();
}
}
