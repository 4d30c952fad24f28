// lean_kernel.hpp: a reference for the engine's step: the same per-step work on a measured
// scene (integration, pair contacts through a grid of the same cells, the constraint passes,
// the bounds; the disc scene has no constraints), written as lean as it goes: plain arrays,
// eight lanes at a time where the processor has AVX2, no records, no registries, and no
// promise about the order of contacts.
// What the engine's step costs beyond this is the price of its records, its host-writable
// fields and its bit-for-bit order. The two timed in one process on one machine
// (lean-scene-run --variant alternate) give a ratio free of that machine's speed.
//
// It starts from a world the engine has built (so both time the same crowd) and is never
// read back: its results are its own, in float throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <kelvara/world.hpp>

namespace kelvara::bench {

class LeanKernel {
public:
    /// Copies the particles, constraints and settings of `w`. Every particle is taken as
    /// active and solid, every constraint as stiff and unbreakable (the demo's boxes are).
    /// `wide` false keeps to the plain loops even where AVX2 is there (for tests).
    void loadFrom(const World& w, bool wide = true);

    /// One step: integrate, collide through the grid and apply the separations, the
    /// constraint passes, the bounds.
    void step();

    /// The overlap, in pixels, beyond which Health counts a pair as overlapping.
    static constexpr float kOverlapMargin = 0.1f;

    /// What a step leaves, for a check that the kernel simulates rather than merely runs.
    struct Health {
        int outOfBounds = 0;        ///< particles whose disc crosses the bounds
        float worstStretch = 0.0f;  ///< largest |distance - rest length| / rest length
        std::int64_t overlaps = 0;  ///< pairs of different IDs whose discs overlap by more than kOverlapMargin
        float meanY = 0.0f;         ///< the particles' mean y (grows downward: gravity raises it)
    };
    Health health() const;

    bool wide() const { return wide_; }

private:
    struct Vec2 {
        float x = 0.0f;
        float y = 0.0f;
    };

    struct Link {
        std::int32_t first, second;
        float length, shareFirst, shareSecond;
    };

    void layOutChains(const std::vector<Link>& links);
    bool holds(std::size_t place) const { return rowFirst_[place] != particleCount_; }
    void integrate();
    void placeInCells();
    void collide();
    template <class ScanFn>
    void forEachTurn(ScanFn&& scan) const;
    void scanPlain(int place, int from, int to);
    void scanWide(int place, int from, int to);
    void contact(int a, int b, float dx, float dy, float d2, float radiusSum);
    void solve();
    void solveWide();
    void solveOne(std::size_t place, float factor);
    void keepInBounds();

    bool wide_ = false;
    int particleCount_ = 0;

    // settings
    float damping_ = 1.0f;
    float gravityX_ = 0.0f;
    float gravityY_ = 0.0f;
    float stiffness_ = 1.0f;
    float left_ = 0.0f, top_ = 0.0f, right_ = 0.0f, bottom_ = 0.0f;
    int passes_ = 0;
    float cellInverse_ = 0.0f;
    int columns_ = 0;
    int rows_ = 0;

    // particles, by slot: position, old position, the separation collected from contacts.
    // pos_ has one spare slot at the end, where the wide solver's empty lanes point.
    std::vector<Vec2> pos_, old_, sep_;
    std::vector<float> radius_, mass_, friction_, fricap_;
    std::vector<std::int32_t> id_;

    // The constraints (ends, rest length, the ends' mass shares), laid out for the solver:
    // cut into kChains runs, one per lane; row t holds the t-th constraint of every run. An
    // empty lane has both ends at the spare slot. A row whose lanes share a particle is solved
    // lane by lane instead.
    std::size_t rowCount_ = 0;
    std::vector<std::int32_t> rowFirst_, rowSecond_;
    std::vector<float> rowLength_, rowShareFirst_, rowShareSecond_;
    std::vector<std::uint8_t> rowShared_;

    // the grid: particles in cell order, with a copy of what the pair test reads (eight spare
    // places at the end, which the wide scan reads but never takes)
    std::vector<std::int32_t> cellOf_;  // per slot, -1 outside the grid
    std::vector<std::int32_t> start_;   // per cell, first place in cell order; one more at the end
    std::vector<std::int32_t> slot_;    // per place
    std::vector<float> sx_, sy_, sr_;   // per place
    std::vector<std::int32_t> sid_;     // per place
};

}  // namespace kelvara::bench
