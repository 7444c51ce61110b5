#include "Game/Framework/Objects/ComponentRemoval.h"

#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Core/Attributes/ComponentAttributes.h"
#include "ScriptAPI/Physics/Joint.h"
#include "ScriptAPI/Physics/Rigidbody.h"

namespace Tarnwell
{
namespace SR = Mirel::ScriptRuntime;
using NodeList = System::Collections::Generic::List<Ref<RequirementNode>>;
using TypeList = System::Collections::Generic::List<Ref<System::Type>>;

namespace
{
void Link(const Ref<RequirementNode>& node, const Ref<RequirementNode>& required)
{
    node->Requires->Add(required);
    required->RequiredBy->Add(node);
}

bool Contains(TypeList& types, System::Type* type)
{
    for (const Ref<System::Type>& one : types)
        if (one.Get() == type)
            return true;
    return false;
}

// The distinct non-null types that the class's required-component attributes name, its own
// declarations first, then its bases' from the nearest up, each in attribute order.
Ref<TypeList> DeclaredRequirements(const Ref<System::Type>& type)
{
    using Declarations = System::TypeArrayOf<MirelEngine::RequiredComponentsAttribute>;
    Ref<TypeList> required(TypeList::New());
    Ref<Declarations> declared = SR::RefCast<Declarations>(Ref<System::Object>(
        type->GetCustomAttributes(SR::TypeOf<MirelEngine::RequiredComponentsAttribute>(), true).Get()));
    if (declared.IsNull())
        return required;
    for (const Ref<MirelEngine::RequiredComponentsAttribute>& declaration : *declared)
        for (const Ref<System::Type>& one : {declaration->m_Type0, declaration->m_Type1, declaration->m_Type2})
            if (!one.IsNull() && !Contains(*required, one.Get()))
                required->Add(one);
    return required;
}

void RemoveLeaves(const Ref<ComponentRemoval::ComponentList>& components, const Ref<ComponentRemoval::Graph>& graph)
{
    // Taken before anything changes, so a node that becomes a leaf in this pass waits for the next.
    Ref<NodeList> leaves(NodeList::New());
    graph->ForEach([&](const Ref<System::Type>&, const Ref<RequirementNode>& node) {
        if (!node->get_HasRequiredBy())
            leaves->Add(node);
    });
    for (const Ref<RequirementNode>& leaf : *leaves)
    {
        for (int32_t i = components->Count() - 1; i >= 0; --i)
        {
            Ref<MirelEngine::Component> component = (*components)[i];
            if (component->GetType() != leaf->Type.Get())
                continue;
            MirelEngine::Object::DestroyImmediate(component, false);
            components->RemoveAt(i);
        }
        for (const Ref<RequirementNode>& required : *leaf->Requires)
            required->RequiredBy->Remove(leaf);
        graph->Remove(leaf->Type);
    }
}
} // namespace

Ref<RequirementNode> ComponentRemoval::GetOrCreateNode(Ref<System::Type> type, Ref<Graph> graph)
{
    Ref<RequirementNode> node;
    if (graph->TryGetValue(type, node))
        return node;
    node = SR::New<RequirementNode>();
    node->Type = type;
    node->Requires = RequirementNode::NodeSet::New();
    node->RequiredBy = RequirementNode::NodeSet::New();
    graph->Add(type, node);
    return node;
}

bool ComponentRemoval::RemoveInOrder(Ref<ComponentList> components)
{
    Ref<Graph> graph(Graph::New());
    Ref<TypeList> types(TypeList::New());
    for (const Ref<MirelEngine::Component>& component : *components)
    {
        System::Type* type = Ref<MirelEngine::Component>(component)->GetType();
        if (!Contains(*types, type))
            types->Add(Ref<System::Type>(type));
    }

    // A joint cannot outlive the body it is attached to, whatever its class declares.
    const Ref<System::Type> joint = SR::TypeOf<MirelEngine::Joint>();
    for (int32_t i = types->Count() - 1; i >= 0; --i)
    {
        const Ref<System::Type> type = (*types)[i];
        if (!joint->IsAssignableFrom(type))
            continue;
        Link(GetOrCreateNode(type, graph), GetOrCreateNode(SR::TypeOf<MirelEngine::Rigidbody>(), graph));
        types->RemoveAt(i);
    }

    // A listed type that already got a node as another's requirement still records its own, so a
    // chain of three or more is removed from its end.
    for (const Ref<System::Type>& type : *types)
    {
        Ref<RequirementNode> node = GetOrCreateNode(type, graph);
        if (node->get_HasRequires())
            continue;
        Ref<TypeList> required = DeclaredRequirements(type);
        for (const Ref<System::Type>& one : *required)
            Link(node, GetOrCreateNode(one, graph));
    }

    while (graph->Count() > 0)
    {
        bool allRequired = true;
        graph->ForEach([&](const Ref<System::Type>&, const Ref<RequirementNode>& node) {
            allRequired = allRequired && node->get_HasRequiredBy();
        });
        if (allRequired)
            return false;
        RemoveLeaves(components, graph);
    }
    return true;
}

} // namespace Tarnwell
