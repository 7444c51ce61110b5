#pragma once

#include "Runtime/Serialize/TypeTrees/TypeTree.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The primitive field types, as named in type trees.
enum class LeafKind
{
    kBool,
    kSigned,
    kUnsigned,
    kFloat,
};
struct LeafType
{
    const char* name;
    LeafKind kind;
    uint32_t size;
};
// Null for a type name that is not a primitive of the stored form.
const LeafType* FindLeafType(const char* typeName);

// One field of an object's stored data, taken apart along the class's type tree so that the
// content builder can replace fields by name and put the bytes together again. Leaves keep their
// bytes as stored (native order); arrays keep their elements; other composites their children in
// tree order. The tree must outlive the value. Plain data; one thread.
struct StoredValue
{
    TypeTreeIterator node;
    // Leaves only: exactly the node's byte size.
    std::vector<uint8_t> bytes;
    // Arrays: the elements (each described by the array's "data" child). Composites: one value
    // per child node, in order.
    std::vector<StoredValue> items;

    bool IsArray() const { return node.GetNode().m_IsArray != 0; }
    bool IsLeaf() const { return !IsArray() && !node.FirstChild(); }
};

// The element node of an array node: its second child ("data"); none when the tree lacks it.
TypeTreeIterator ArrayElementNode(const TypeTreeIterator& arrayNode);

// Takes the data apart from position on (an object's data starts at 0, so the 4-byte padding
// after aligned fields counts from there). False when the tree does not describe the bytes: a
// leaf of unknown size, a negative count or one beyond the bytes left, or data that ends early.
bool ParseStoredValue(const TypeTreeIterator& node, const uint8_t* data, size_t size, size_t& position,
                      StoredValue& value);

// Appends the value's stored form: counts before elements, padding to 4 after aligned fields.
void WriteStoredValue(const StoredValue& value, std::vector<uint8_t>& out);

// A value that holds what a freshly made element holds before anything is set: zero leaves,
// empty arrays. False when a leaf of the node has no fixed size.
bool MakeDefaultValue(const TypeTreeIterator& node, StoredValue& value);

// The child value of a composite named so, or null.
StoredValue* FindChildValue(StoredValue& value, const char* name);

// The value as text for messages: a leaf's number or bool ("3", "1.500000", "true"), a string in
// quotes, an array's element count.
std::string DescribeValue(const StoredValue& value);

// The path of the first leaf, string or array count that differs between two values of one tree
// ("m_Component[1].second.m_PathID"; the "Array" inside vectors and strings adds nothing), after
// prefix; empty when they are equal. The differing values are handed out.
std::string FirstDifference(const StoredValue& a, const StoredValue& b, const std::string& prefix,
                            const StoredValue** differingA, const StoredValue** differingB);
