// segment_stage.cpp: stage 3 of a world step: every simulated particle kept inside the world's
// bounds and swept against the segments (rules/bounds.hpp, rules/segment_contact.hpp).
#include <array>

#include <kelvara/polysegs.hpp>
#include <kelvara/verlets.hpp>

#include "core/registry.hpp"
#include "rules/bounds.hpp"
#include "rules/geometry.hpp"
#include "rules/segment_contact.hpp"
#include "step/stages.hpp"

namespace kelvara::detail {

namespace {

// Slots [begin, end): each particle is its own, so parts of the registry may run at once. The
// contacts go to `hits` when it is given.
Intersection collideSlots(const World& w, int begin, int end, std::vector<SegmentHit>* hits)
{
    // nothing in the pass changes the bounds or the segment count
    const Bounds bounds(w);
    const bool segments = w.polysegcount > 0;
    const Ref<Verlet>* slots = w.verlets.data();
    Intersection last;
    for (int i = begin; i < end; ++i) {
        prefetchAhead(slots, i, end);
        Verlet& v = *slots[i];
        if (v.active != 1) {
            continue;  // fixed particles get neither the bounds nor the segments
        }
        bounds.keep(v);
        if (!segments || v.ghost != 0) {
            continue;  // ghosts stay inside the bounds but pass through segments
        }
        if (hits == nullptr) {
            collideWithSegments(w, v, last, [](int) {});
        } else {
            collideWithSegments(w, v, last, [&](int segment) { hits->push_back(SegmentHit{i, segment, v.X, v.Y}); });
        }
    }
    return last;
}

void reportSegmentContacts(const World& w, const std::vector<SegmentHit>& hits, std::vector<SegmentContact>& out)
{
    for (const SegmentHit& hit : hits) {
        out.push_back(SegmentContact{w.polysegs[static_cast<std::size_t>(hit.segment)],
                                     w.verlets[static_cast<std::size_t>(hit.particle)], hit.x, hit.y});
    }
}

}  // namespace

// In parts of the registry on the world's threads; the world keeps the meeting point of the
// last part that found one, as one pass in slot order would leave it, and the contacts are
// reported part after part, so in slot order.
void segmentStage(StepContext& ctx)
{
    World& w = ctx.world;
    const int count = w.verletcount;
    const int parts = ctx.threadsFor(count, kParallelSegments);
    const bool report = ctx.reporting && w.polysegcount > 0;
    std::vector<std::vector<SegmentHit>>& hits = ctx.engine.segmentHits;
    if (report) {
        hits.resize(static_cast<std::size_t>(parts));
    }
    std::array<Intersection, kMaxThreads> last;
    auto collide = [&](int k) {
        std::vector<SegmentHit>* partHits = report ? &hits[static_cast<std::size_t>(k)] : nullptr;
        if (partHits != nullptr) {
            partHits->clear();
        }
        last[static_cast<std::size_t>(k)] =
            collideSlots(w, partOf(k, parts, count), partOf(k + 1, parts, count), partHits);
    };
    ctx.run(parts, parts, collide);
    for (int k = 0; k < parts; ++k) {
        keepIntersection(w, last[static_cast<std::size_t>(k)]);
        if (report) {
            reportSegmentContacts(w, hits[static_cast<std::size_t>(k)], ctx.events.segmentContacts);
        }
    }
}

}  // namespace kelvara::detail
