#pragma once

// Forward names of the 2D physics kit's objects, for headers that only hold pointers to them; the
// kit's full surface is Platform/PhysicsKit2D/PhysicsKit2D.h.

class b2World;
class b2Body;
class b2Fixture;
class b2Joint;
class b2Contact;
class b2ContactFilter;
class b2ContactListener;

namespace PhysicsKit2D
{
using World = ::b2World;
using Body = ::b2Body;
using Fixture = ::b2Fixture;
using Joint = ::b2Joint;
using Contact = ::b2Contact;
using ContactFilter = ::b2ContactFilter;
using ContactListener = ::b2ContactListener;
} // namespace PhysicsKit2D
