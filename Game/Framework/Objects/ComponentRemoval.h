#pragma once

#include "Platform/ScriptRuntime/ClassDeclaration.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/ManagedDictionary.h"
#include "Platform/ScriptRuntime/Collections/ManagedHashSet.h"
#include "Platform/ScriptRuntime/ManagedList.h"

// Removing a set of components in an order the engine accepts.

namespace MirelEngine
{
class Component;
}

// Destroys a set of components in an order the engine accepts: it refuses to remove a component
// while another one on the same object still requires it, so the components nothing requires go
// first, pass by pass. Links come from the classes' required-component attributes (inherited ones
// included) and from one fixed rule: every joint needs the rigid body it is attached to. Main
// thread only.
namespace Tarnwell
{
using Mirel::ScriptRuntime::Ref;

// One component class in the requirement graph, with its links both ways.
class RequirementNode final : public System::Object
{
    MIREL_CLASS(RequirementNode, System::Object, "Tarnwell", "RequirementNode")

    using NodeSet = System::Collections::Generic::HashSet<Ref<RequirementNode>>;

    MIREL_FIELD(Ref<System::Type>, Type);
    MIREL_FIELD(Ref<NodeSet>, Requires);
    MIREL_FIELD(Ref<NodeSet>, RequiredBy);

    bool get_HasRequires() { return Requires->Count() > 0; }
    bool get_HasRequiredBy() { return RequiredBy->Count() > 0; }
    MIREL_METHOD(get_HasRequires)
    MIREL_METHOD(get_HasRequiredBy)
};

class ComponentRemoval final : public System::Object
{
    MIREL_CLASS(ComponentRemoval, System::Object, "Tarnwell", "ComponentRemoval")

    using ComponentList = System::Collections::Generic::List<Ref<MirelEngine::Component>>;
    using Graph = System::Collections::Generic::Dictionary<Ref<System::Type>, Ref<RequirementNode>>;

    // Destroys the listed components at once, those nothing left requires first, and takes each
    // destroyed one out of the list. False when the remaining ones all require each other: they
    // stay on their objects and in the list, and the caller reports it.
    static bool RemoveInOrder(Ref<ComponentList> components);
    // The node of the class, made and entered into the graph when it has none.
    static Ref<RequirementNode> GetOrCreateNode(Ref<System::Type> type, Ref<Graph> graph);
    MIREL_METHOD(RemoveInOrder)
    MIREL_METHOD(GetOrCreateNode)
};

} // namespace Tarnwell
