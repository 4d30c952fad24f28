// fuzz_scene.hpp: what one fuzz input works on: a fresh world made current, the objects the
// input created (kept after removal, so they can be removed and written again), and the
// calls it makes, grouped by kind. Each group reads its choices from the input.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <kelvara/kelvara.hpp>

#include "fuzz_input.hpp"

namespace kelvara::fuzz {

// Bounds that keep one input short; they are about time and memory, not about what is legal.
constexpr std::size_t kMostObjects = 48;   // per kind of object
constexpr int kMostSteps = 48;             // world steps per input
constexpr int kMostIterations = 40;        // solver passes per step
constexpr long long kMostCells = 1 << 14;  // grid cells

// The objects of one kind an input made. The host keeps some of them and lets go of the
// others, which then live only as long as the engine holds them (and are freed when it lets
// go too, so a use after that is a use of freed memory). Kept objects stay after their
// removal, so they can be removed and written again.
template <class T>
class Made {
public:
    void add(FuzzInput& in, const Ref<T>& object)
    {
        ++made_;
        if (in.below(2) == 0) {
            kept_.push_back(object);
        }
    }
    /// One of the kept objects, or nullptr when there is none.
    Ref<T> pick(FuzzInput& in) const
    {
        return kept_.empty() ? nullptr : kept_[static_cast<std::size_t>(in.byte()) % kept_.size()];
    }
    /// One of them or nullptr, for arguments where the interface allows none.
    Ref<T> pickOrNone(FuzzInput& in) const { return in.below(8) == 0 ? nullptr : pick(in); }
    bool full() const { return made_ >= kMostObjects; }

private:
    std::size_t made_ = 0;
    std::vector<Ref<T>> kept_;
};

struct Scene {
    World world;
    WorldScope scope{world};
    Made<Verlet> verlets;
    Made<Constraint> constraints;
    Made<Polyseg> polysegs;
    Made<CollisionArea> areas;
    Made<IDexc> exclusions;
    Made<FLProperty> properties;
    Made<FLReaction> reactions;
    Made<flconstraint> links;
    Made<PhysicsImage> images;
    Made<Image> pictures;
    int steps = 0;
};

// Each reads one choice from the input and makes one call of its group; the name of the call
// is returned for the report when a check fails.
const char* createObject(Scene& s, FuzzInput& in);
const char* removeObject(Scene& s, FuzzInput& in);
const char* writeParticleField(Scene& s, FuzzInput& in);
const char* writeOtherField(Scene& s, FuzzInput& in);
const char* writeWorldField(Scene& s, FuzzInput& in);
const char* callParticleMethod(Scene& s, FuzzInput& in);
const char* callOtherMethod(Scene& s, FuzzInput& in);
const char* callWorldFunction(Scene& s, FuzzInput& in);
const char* callStepPart(Scene& s, FuzzInput& in);
const char* callDrawing(Scene& s, FuzzInput& in);
const char* callGeometry(Scene& s, FuzzInput& in);

}  // namespace kelvara::fuzz
