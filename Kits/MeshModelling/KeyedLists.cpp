/*
 * Ties index lists and edge lists to an owner object, and compares, prints and flattens them.
 * Equality looks at the owner reference alone, so a list can be found by its owner whatever it
 * holds. ForOwner leaves the inner list null; printing accepts that, while reducing to groups and
 * flattening read the inner list directly and need it set.
 */
#include "Kits/MeshModelling/KeyedLists.h"

#include "Kits/MeshModelling/KitUtility.h"
#include "Platform/ScriptRuntime/ManagedException.h"

#include <string>
#include <vector>

namespace Kits::MeshModelling
{
namespace SR = Mirel::ScriptRuntime;

namespace
{
constexpr const char* kOwnerSeparator = ": ";

std::string OwnerText(const Ref<System::Object>& owner)
{
    return owner.IsNull() ? std::string(KitUtility::kNullText) : owner->ToString()->ToUTF8();
}
} // namespace

Ref<KeyedIndexList> KeyedIndexList::ForOwner(Ref<System::Object> listOwner)
{
    return Ref<KeyedIndexList>(SR::New<KeyedIndexList>(listOwner, Ref<IntList>()));
}

// Copies the indices into a vector for VertexGroupOps and puts its answer in a new list. This
// object keeps its own indices, and the result shares its owner.
Ref<KeyedIndexList> KeyedIndexList::OnePerGroup(Ref<VertexGroup::GroupArray> groups) const
{
    std::vector<int32_t> indices;
    for (int32_t i = 0; i < indexList->Count(); ++i)
        indices.push_back((*indexList)[i]);
    Ref<IntList> firsts(IntList::New());
    for (int32_t v : VertexGroupOps::OnePerGroup(groups, indices))
        firsts->Add(v);
    return Ref<KeyedIndexList>(SR::New<KeyedIndexList>(owner, firsts));
}

bool KeyedIndexList::Equals(System::Object* other)
{
    Ref<KeyedIndexList> list = SR::RefCast<KeyedIndexList>(Ref<System::Object>(other));
    // Owners are compared by identity, not by their own Equals, so two lists without an owner are
    // equal. A cast that gives null counts as unequal.
    return !list.IsNull() && list->owner.Get() == owner.Get();
}

bool KeyedIndexList::Equals(const Ref<KeyedIndexList>& other) const
{
    // The typed overload raises on null, where the object overload answers false for a null cast
    // result.
    if (other.IsNull())
        SR::ThrowNullReference();
    return other->owner.Get() == owner.Get();
}

Ref<System::Object> KeyedIndexList::ToOwner(const Ref<KeyedIndexList>& list)
{
    if (list.IsNull())
        SR::ThrowNullReference();
    return list->owner;
}

Ref<System::String> KeyedIndexList::ToString()
{
    std::string text = OwnerText(owner) + kOwnerSeparator;
    // A null list prints as the owner alone. With a null owner and indices 4 and 9 the text is
    // "null: 4, 9".
    for (int32_t i = 0; !indexList.IsNull() && i < indexList->Count(); ++i)
        text += (i > 0 ? kSeparator : "") + std::to_string((*indexList)[i]);
    return Ref<System::String>(System::String::New(text.c_str()));
}

// Joins the lists in order and keeps repeats: 1, 2 and 2, 5 give 1, 2, 2, 5. The result is a new
// list, so adding to it changes none of the sources.
Ref<KeyedIndexList::IntList> KeyedIndexList::AllIndices(Ref<ListOfLists> lists)
{
    Ref<IntList> all(IntList::New());
    for (int32_t l = 0; l < lists->Count(); ++l)
    {
        Ref<IntList> indices = (*lists)[l]->indexList;
        for (int32_t i = 0; i < indices->Count(); ++i)
            all->Add((*indices)[i]);
    }
    return all;
}

Ref<KeyedEdgeList> KeyedEdgeList::ForOwner(Ref<System::Object> listOwner)
{
    return Ref<KeyedEdgeList>(SR::New<KeyedEdgeList>(listOwner, Ref<EdgeList>()));
}

bool KeyedEdgeList::Equals(System::Object* other)
{
    Ref<KeyedEdgeList> list = SR::RefCast<KeyedEdgeList>(Ref<System::Object>(other));
    // The same identity rule as for index lists: the edges themselves play no part.
    return !list.IsNull() && list->owner.Get() == owner.Get();
}

bool KeyedEdgeList::Equals(const Ref<KeyedEdgeList>& other) const
{
    if (other.IsNull())
        SR::ThrowNullReference();
    return other->owner.Get() == owner.Get();
}

Ref<System::Object> KeyedEdgeList::ToOwner(const Ref<KeyedEdgeList>& list)
{
    if (list.IsNull())
        SR::ThrowNullReference();
    return list->owner;
}

Ref<System::String> KeyedEdgeList::ToString()
{
    std::string text = OwnerText(owner) + kOwnerSeparator;
    // Each edge supplies its own text; a null list again leaves only the owner and the separator.
    for (int32_t i = 0; !edgeList.IsNull() && i < edgeList->Count(); ++i)
        text += (i > 0 ? kSeparator : "") + (*edgeList)[i]->Text();
    return Ref<System::String>(System::String::New(text.c_str()));
}

Ref<KeyedEdgeList::IntList> KeyedEdgeList::AllVertexIndices(Ref<ListOfLists> lists)
{
    // The edges are gathered into a temporary list first, so that EdgeEndpoints is called once for
    // all lists and the sources stay unchanged.
    Ref<EdgeList> edges(EdgeList::New());
    for (int32_t l = 0; l < lists->Count(); ++l)
    {
        Ref<EdgeList> own = (*lists)[l]->edgeList;
        for (int32_t e = 0; e < own->Count(); ++e)
            edges->Add((*own)[e]);
    }
    return MeshEdge::EdgeEndpoints(edges);
}

} // namespace Kits::MeshModelling
