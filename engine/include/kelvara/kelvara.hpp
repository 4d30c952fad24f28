// kelvara.hpp: the one include a host needs.
#pragma once

#include <kelvara/ccollisions.hpp>
#include <kelvara/collisionareas.hpp>
#include <kelvara/constraints.hpp>
#include <kelvara/drawing.hpp>
#include <kelvara/drawlayer.hpp>
#include <kelvara/events.hpp>
#include <kelvara/fluidconstraint.hpp>
#include <kelvara/grid.hpp>
#include <kelvara/id.hpp>
#include <kelvara/images.hpp>
#include <kelvara/initiate.hpp>
#include <kelvara/math.hpp>
#include <kelvara/polysegs.hpp>
#include <kelvara/profile.hpp>
#include <kelvara/snapshot.hpp>
#include <kelvara/threads.hpp>
#include <kelvara/vcollisions.hpp>
#include <kelvara/verlets.hpp>
#include <kelvara/version.hpp>
#include <kelvara/world.hpp>
#include <kelvara/world_bytes.hpp>
