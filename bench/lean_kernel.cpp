// lean_kernel.cpp: the reference step on plain arrays (see lean_kernel.hpp).
#include "lean_kernel.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KELVARA_LEAN_AVX2 1
#endif

#include <kelvara/constraints.hpp>
#include <kelvara/verlets.hpp>

namespace kelvara::bench {

namespace {

// Before the last eight passes a stiff constraint makes a twentieth of its correction, as in
// the engine, so a body settles softly before the stiff passes fix its lengths.
constexpr int kStiffPasses = 8;
constexpr float kSoftPassFactor = 1.0f / 20.0f;

// The wide solver's runs: two registers of eight lanes, so that one register's chain of
// estimate and products runs while the other waits for its loads.
constexpr std::size_t kLanes = 8;
constexpr std::size_t kChains = 2 * kLanes;

std::size_t at(int i) { return static_cast<std::size_t>(i); }

float passFactor(int pass, int passes) { return pass > passes - kStiffPasses ? 1.0f : kSoftPassFactor; }

// 1 / sqrt(v) for v > 0 to about 23 bits: the processor's estimate and one Newton step, far
// shorter a chain than a square root and a division.
inline float inverseRoot(float v)
{
#if defined(KELVARA_LEAN_AVX2)
    const float estimate = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(v)));
    return estimate * (1.5f - 0.5f * v * estimate * estimate);
#else
    return 1.0f / std::sqrt(v);
#endif
}

}  // namespace

void LeanKernel::loadFrom(const World& w, bool wide)
{
#if defined(KELVARA_LEAN_AVX2)
    wide_ = wide && __builtin_cpu_supports("avx2") != 0;
#else
    (void)wide;
    wide_ = false;
#endif
    damping_ = w.damping;
    gravityX_ = w.gravityx;
    gravityY_ = w.gravityy;
    stiffness_ = w.collisionstiffness;
    left_ = static_cast<float>(w.boundleft);
    top_ = static_cast<float>(w.boundtop);
    right_ = static_cast<float>(w.boundright);
    bottom_ = static_cast<float>(w.boundbottom);
    passes_ = w.iterations;
    columns_ = w.gridsize > 0 ? w.gridcolumns : 0;
    rows_ = w.gridsize > 0 ? w.gridrows : 0;
    cellInverse_ = w.gridsize > 0 ? 1.0f / static_cast<float>(w.gridsize) : 0.0f;

    particleCount_ = w.verletcount;
    const auto count = at(particleCount_);
    pos_.assign(count + 1, Vec2{});
    old_.assign(count, Vec2{});
    sep_.assign(count, Vec2{});
    for (auto* array : {&radius_, &mass_, &friction_, &fricap_}) {
        array->assign(count, 0.0f);
    }
    id_.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const Verlet& v = *w.verlets[i];
        pos_[i] = {v.X, v.Y};
        old_[i] = {v.OX, v.OY};
        radius_[i] = v.Siz;
        mass_[i] = v.mass;
        friction_[i] = v.friccr;
        fricap_[i] = v.fricap;
        id_[i] = v.ID;
    }

    std::vector<Link> links;
    links.reserve(at(w.constraintcount));
    for (int k = 0; k < w.constraintcount; ++k) {
        const Constraint& c = *w.constraints[at(k)];
        const float m1 = c.v1->mass;
        const float m2 = c.v2->mass;
        links.push_back({c.v1->index, c.v2->index, c.Length, 2.0f * m1 / (m1 + m2), 2.0f * m2 / (m1 + m2)});
    }
    layOutChains(links);

    const std::size_t cells = at(columns_) * at(rows_);
    cellOf_.assign(count, -1);
    start_.assign(cells + 1, 0);
    slot_.assign(count + kLanes, 0);
    sx_.assign(count + kLanes, 0.0f);
    sy_.assign(count + kLanes, 0.0f);
    sr_.assign(count + kLanes, 0.0f);
    sid_.assign(count + kLanes, 0);
}

// Run r is constraints [r * rows, (r + 1) * rows); row t lane r holds constraint r * rows + t.
void LeanKernel::layOutChains(const std::vector<Link>& links)
{
    const std::size_t count = links.size();
    rowCount_ = (count + kChains - 1) / kChains;
    const std::size_t cellsInRows = rowCount_ * kChains;
    rowFirst_.assign(cellsInRows, particleCount_);  // an empty lane's ends: the spare slot
    rowSecond_.assign(cellsInRows, particleCount_);
    rowLength_.assign(cellsInRows, 0.0f);
    rowShareFirst_.assign(cellsInRows, 0.0f);
    rowShareSecond_.assign(cellsInRows, 0.0f);
    rowShared_.assign(rowCount_, 0);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t place = (k % rowCount_) * kChains + k / rowCount_;
        rowFirst_[place] = links[k].first;
        rowSecond_[place] = links[k].second;
        rowLength_[place] = links[k].length;
        rowShareFirst_[place] = links[k].shareFirst;
        rowShareSecond_[place] = links[k].shareSecond;
    }
    // lanes of one row are solved at once: they must not share a particle
    std::vector<std::int32_t> ends;
    for (std::size_t row = 0; row < rowCount_; ++row) {
        ends.clear();
        for (std::size_t place = row * kChains; place < (row + 1) * kChains; ++place) {
            if (holds(place)) {
                ends.push_back(rowFirst_[place]);
                ends.push_back(rowSecond_[place]);
            }
        }
        std::sort(ends.begin(), ends.end());
        rowShared_[row] = std::adjacent_find(ends.begin(), ends.end()) != ends.end() ? 1 : 0;
    }
}

void LeanKernel::step()
{
    integrate();
    placeInCells();
    collide();
    if (wide_) {
        solveWide();
    } else {
        solve();
    }
    keepInBounds();
}

void LeanKernel::integrate()
{
    const auto n = at(particleCount_);
    for (std::size_t i = 0; i < n; ++i) {
        const float vx = (pos_[i].x - old_[i].x) * damping_ * fricap_[i] + gravityX_;
        const float vy = (pos_[i].y - old_[i].y) * damping_ * fricap_[i] + gravityY_;
        old_[i] = pos_[i];
        pos_[i].x += vx;
        pos_[i].y += vy;
        fricap_[i] = 1.0f;
        sep_[i] = Vec2{};
    }
}

// A counting sort by cell, stable in slot order, with the pair test's copy laid out beside it.
void LeanKernel::placeInCells()
{
    const auto n = at(particleCount_);
    std::fill(start_.begin(), start_.end(), 0);
    const auto columnLimit = static_cast<float>(columns_);
    const auto rowLimit = static_cast<float>(rows_);
    for (std::size_t i = 0; i < n; ++i) {
        const float cx = (pos_[i].x - left_) * cellInverse_;
        const float cy = (pos_[i].y - top_) * cellInverse_;
        int cell = -1;
        if (cx > -1.0f && cy > -1.0f && cx < columnLimit && cy < rowLimit) {
            cell = static_cast<int>(cx) + static_cast<int>(cy) * columns_;
            ++start_[at(cell) + 1];
        }
        cellOf_[i] = cell;
    }
    for (std::size_t c = 1; c < start_.size(); ++c) {
        start_[c] += start_[c - 1];
    }
    // start[c] runs ahead while cell c fills, then is shifted back
    for (std::size_t i = 0; i < n; ++i) {
        const int cell = cellOf_[i];
        if (cell < 0) {
            continue;
        }
        const auto place = at(start_[at(cell)]++);
        slot_[place] = static_cast<std::int32_t>(i);
        sx_[place] = pos_[i].x;
        sy_[place] = pos_[i].y;
        sr_[place] = radius_[i];
        sid_[place] = id_[i];
    }
    for (std::size_t c = start_.size() - 1; c > 0; --c) {
        start_[c] = start_[c - 1];
    }
    start_[0] = 0;
}

// Each cell meets itself and the four neighbours right, down-left, down and down-right. In
// cell order a cell and its right neighbour lie side by side, and so do the three cells
// below, so each particle scans two ranges: scan(place, from, to).
template <class ScanFn>
void LeanKernel::forEachTurn(ScanFn&& scan) const
{
    for (int row = 0; row < rows_; ++row) {
        for (int column = 0; column < columns_; ++column) {
            const int g = column + row * columns_;
            const int begin = start_[at(g)];
            const int end = start_[at(g) + 1];
            if (begin == end) {
                continue;
            }
            const bool hasRight = column + 1 < columns_;
            const bool hasDown = row + 1 < rows_;
            const int endRight = hasRight ? start_[at(g) + 2] : end;
            const int d = g + columns_;
            const int beginDown = hasDown ? start_[at(column > 0 ? d - 1 : d)] : 0;
            const int endDown = hasDown ? start_[at(hasRight ? d + 2 : d + 1)] : 0;
            for (int i = begin; i < end; ++i) {
                scan(i, i + 1, endRight);
                scan(i, beginDown, endDown);
            }
        }
    }
}

void LeanKernel::collide()
{
    if (wide_) {
        forEachTurn([this](int i, int from, int to) { scanWide(i, from, to); });
    } else {
        forEachTurn([this](int i, int from, int to) { scanPlain(i, from, to); });
    }
    const auto n = at(particleCount_);
    for (std::size_t i = 0; i < n; ++i) {
        pos_[i].x += sep_[i].x;
        pos_[i].y += sep_[i].y;
    }
}

// The pair test of particle `place` against places [from, to): discs that overlap, of
// different IDs. Every pair tests the positions from before the step's separations, which
// are applied together once every pair has been seen.
void LeanKernel::scanPlain(int place, int from, int to)
{
    const float px = sx_[at(place)];
    const float py = sy_[at(place)];
    const float pr = sr_[at(place)];
    const std::int32_t pid = sid_[at(place)];
    for (int j = from; j < to; ++j) {
        const float dx = px - sx_[at(j)];
        const float dy = py - sy_[at(j)];
        const float d2 = dx * dx + dy * dy;
        const float sum = pr + sr_[at(j)];
        if (d2 < sum * sum && d2 > 0.0f && sid_[at(j)] != pid) {
            contact(slot_[at(place)], slot_[at(j)], dx, dy, d2, sum);
        }
    }
}

#if defined(KELVARA_LEAN_AVX2)
// scanPlain, eight partners at a time; the contacts are taken in the same order.
__attribute__((target("avx2"))) void LeanKernel::scanWide(int place, int from, int to)
{
    const float px = sx_[at(place)];
    const float py = sy_[at(place)];
    const float pr = sr_[at(place)];
    const std::int32_t pid = sid_[at(place)];
    const __m256 vpx = _mm256_set1_ps(px);
    const __m256 vpy = _mm256_set1_ps(py);
    const __m256 vpr = _mm256_set1_ps(pr);
    const __m256i vpid = _mm256_set1_epi32(pid);
    const __m256 zero = _mm256_setzero_ps();
    for (int j = from; j < to; j += static_cast<int>(kLanes)) {
        const __m256 dx = _mm256_sub_ps(vpx, _mm256_loadu_ps(&sx_[at(j)]));
        const __m256 dy = _mm256_sub_ps(vpy, _mm256_loadu_ps(&sy_[at(j)]));
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
        const __m256 sum = _mm256_add_ps(vpr, _mm256_loadu_ps(&sr_[at(j)]));
        const __m256 near =
            _mm256_and_ps(_mm256_cmp_ps(d2, _mm256_mul_ps(sum, sum), _CMP_LT_OQ), _mm256_cmp_ps(d2, zero, _CMP_GT_OQ));
        const __m256i ids = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&sid_[at(j)]));
        const __m256 sameId = _mm256_castsi256_ps(_mm256_cmpeq_epi32(ids, vpid));
        auto open = static_cast<unsigned>(_mm256_movemask_ps(_mm256_andnot_ps(sameId, near)));
        if (to - j < static_cast<int>(kLanes)) {
            open &= (1u << (to - j)) - 1u;
        }
        for (; open != 0; open &= open - 1) {
            const auto partner = at(j + __builtin_ctz(open));
            const float ddx = px - sx_[partner];
            const float ddy = py - sy_[partner];
            contact(slot_[at(place)], slot_[partner], ddx, ddy, ddx * ddx + ddy * ddy, pr + sr_[partner]);
        }
    }
}
#else
void LeanKernel::scanWide(int place, int from, int to) { scanPlain(place, from, to); }
#endif

// The engine's solid response in float: the normal velocities exchange an impulse shared by
// mass and lowered by the partner's friction, friction lowers each one's next step, and the
// overlap is taken back by mass share. The separation waits in sep_; the velocity is written
// at once, as an old position measured from the separated place.
void LeanKernel::contact(int a, int b, float dx, float dy, float d2, float radiusSum)
{
    const auto ia = at(a);
    const auto ib = at(b);
    const float inverseDist = inverseRoot(d2);
    const float dist = d2 * inverseDist;
    const float ux = dx * inverseDist;  // unit vector from b toward a
    const float uy = dy * inverseDist;
    const float vax = pos_[ia].x - old_[ia].x;
    const float vay = pos_[ia].y - old_[ia].y;
    const float vbx = pos_[ib].x - old_[ib].x;
    const float vby = pos_[ib].y - old_[ib].y;
    const float an = -(vax * ux + vay * uy);
    const float bn = -(vbx * ux + vby * uy);
    fricap_[ia] -= friction_[ib];
    fricap_[ib] -= friction_[ia];
    const float ma = mass_[ia];
    const float mb = mass_[ib];
    const float inverseSum = 1.0f / (ma + mb);
    const float impulse = 2.0f * (an - bn) * inverseSum;
    const float pen = (dist - radiusSum) * stiffness_ * inverseSum;  // (ka or kb) * s / 2 = m * s / (ma + mb)
    const float ja = impulse * mb * (1.0f - friction_[ib]);
    const float jb = impulse * ma * (1.0f - friction_[ia]);
    const float sax = -pen * mb * ux;
    const float say = -pen * mb * uy;
    const float sbx = pen * ma * ux;
    const float sby = pen * ma * uy;
    sep_[ia].x += sax;
    sep_[ia].y += say;
    old_[ia].x = pos_[ia].x + sax - (vax + ja * ux);
    old_[ia].y = pos_[ia].y + say - (vay + ja * uy);
    sep_[ib].x += sbx;
    sep_[ib].y += sby;
    old_[ib].x = pos_[ib].x + sbx - (vbx - jb * ux);
    old_[ib].y = pos_[ib].y + sby - (vby - jb * uy);
}

// One constraint's correction, applied at once: r = (d - length) / d along the ends' offset.
void LeanKernel::solveOne(std::size_t place, float factor)
{
    const auto i1 = at(rowFirst_[place]);
    const auto i2 = at(rowSecond_[place]);
    const float dx = pos_[i1].x - pos_[i2].x;
    const float dy = pos_[i1].y - pos_[i2].y;
    const float d2 = dx * dx + dy * dy;
    if (d2 == 0.0f) {
        return;
    }
    const float r = (1.0f - rowLength_[place] * inverseRoot(d2)) * factor * 0.5f;
    pos_[i1].x -= r * rowShareSecond_[place] * dx;
    pos_[i1].y -= r * rowShareSecond_[place] * dy;
    pos_[i2].x += r * rowShareFirst_[place] * dx;
    pos_[i2].y += r * rowShareFirst_[place] * dy;
}

// The constraint passes in the wide solver's order (each run in slot order, the runs side by
// side), one constraint at a time.
void LeanKernel::solve()
{
    for (int pass = 1; pass <= passes_; ++pass) {
        const float factor = passFactor(pass, passes_);
        for (std::size_t place = 0; place < rowFirst_.size(); ++place) {
            if (holds(place)) {
                solveOne(place, factor);
            }
        }
    }
}

#if defined(KELVARA_LEAN_AVX2)
namespace {

// Both ends of eight constraints, fetched from the interleaved positions.
struct Ends {
    __m256 x1, y1, x2, y2;
};

__attribute__((target("avx2"))) inline Ends gatherEnds(const float* positions, __m256i first, __m256i second)
{
    const __m256i f = _mm256_slli_epi32(first, 1);  // two floats per particle
    const __m256i s = _mm256_slli_epi32(second, 1);
    return Ends{_mm256_i32gather_ps(positions, f, 4), _mm256_i32gather_ps(positions + 1, f, 4),
                _mm256_i32gather_ps(positions, s, 4), _mm256_i32gather_ps(positions + 1, s, 4)};
}

// Writes (x, y) of lane l to particle index[l], two floats at once.
__attribute__((target("avx2"))) inline void scatterPairs(float* positions, const std::int32_t* index, __m256 x,
                                                         __m256 y)
{
    const __m256 low = _mm256_unpacklo_ps(x, y);   // lanes 0 1 | 4 5, as x y pairs
    const __m256 high = _mm256_unpackhi_ps(x, y);  // lanes 2 3 | 6 7
    const __m128 l0 = _mm256_castps256_ps128(low);
    const __m128 l1 = _mm256_extractf128_ps(low, 1);
    const __m128 h0 = _mm256_castps256_ps128(high);
    const __m128 h1 = _mm256_extractf128_ps(high, 1);
    auto put = [positions, index](int lane, __m128 pair, bool upper) {
        auto* target = reinterpret_cast<__m64*>(positions + 2 * static_cast<std::ptrdiff_t>(index[lane]));
        if (upper) {
            _mm_storeh_pi(target, pair);
        } else {
            _mm_storel_pi(target, pair);
        }
    };
    put(0, l0, false);
    put(1, l0, true);
    put(2, h0, false);
    put(3, h0, true);
    put(4, l1, false);
    put(5, l1, true);
    put(6, h1, false);
    put(7, h1, true);
}

}  // namespace

// The passes with a row's sixteen constraints at once, in two registers of eight lanes.
__attribute__((target("avx2"))) void LeanKernel::solveWide()
{
    float* const positions = &pos_[0].x;
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 threeHalves = _mm256_set1_ps(1.5f);
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 zero = _mm256_setzero_ps();
    for (int pass = 1; pass <= passes_; ++pass) {
        const float factor = passFactor(pass, passes_);
        const __m256 vfactor = _mm256_set1_ps(factor * 0.5f);
        for (std::size_t row = 0; row < rowCount_; ++row) {
            const std::size_t base = row * kChains;
            if (rowShared_[row] != 0) {
                for (std::size_t place = base; place < base + kChains; ++place) {
                    if (holds(place)) {
                        solveOne(place, factor);
                    }
                }
                continue;
            }
            for (std::size_t group = base; group < base + kChains; group += kLanes) {
                const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&rowFirst_[group]));
                const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&rowSecond_[group]));
                const Ends e = gatherEnds(positions, first, second);
                const __m256 dx = _mm256_sub_ps(e.x1, e.x2);
                const __m256 dy = _mm256_sub_ps(e.y1, e.y2);
                const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), _mm256_mul_ps(dy, dy));
                const __m256 estimate = _mm256_rsqrt_ps(d2);
                const __m256 inverse = _mm256_mul_ps(
                    estimate, _mm256_sub_ps(threeHalves,
                                            _mm256_mul_ps(_mm256_mul_ps(half, d2), _mm256_mul_ps(estimate, estimate))));
                __m256 r = _mm256_mul_ps(
                    _mm256_sub_ps(one, _mm256_mul_ps(_mm256_loadu_ps(&rowLength_[group]), inverse)), vfactor);
                r = _mm256_and_ps(r, _mm256_cmp_ps(d2, zero, _CMP_GT_OQ));  // coinciding ends: no direction
                const __m256 r1 = _mm256_mul_ps(r, _mm256_loadu_ps(&rowShareSecond_[group]));
                const __m256 r2 = _mm256_mul_ps(r, _mm256_loadu_ps(&rowShareFirst_[group]));
                const __m256 x1 = _mm256_sub_ps(e.x1, _mm256_mul_ps(r1, dx));
                const __m256 y1 = _mm256_sub_ps(e.y1, _mm256_mul_ps(r1, dy));
                const __m256 x2 = _mm256_add_ps(e.x2, _mm256_mul_ps(r2, dx));
                const __m256 y2 = _mm256_add_ps(e.y2, _mm256_mul_ps(r2, dy));
                scatterPairs(positions, &rowFirst_[group], x1, y1);
                scatterPairs(positions, &rowSecond_[group], x2, y2);
            }
        }
    }
}
#else
void LeanKernel::solveWide() { solve(); }
#endif

namespace {

// Pushed back inside along one axis, the far side first; the push becomes the velocity (the
// old position is the place before it).
void keepInside(float& position, float& old, float radius, float low, float high)
{
    if (position + radius > high) {
        old = position;
        position = high - radius;
    } else if (position - radius < low) {
        old = position;
        position = low + radius;
    }
}

}  // namespace

void LeanKernel::keepInBounds()
{
    const auto n = at(particleCount_);
    for (std::size_t i = 0; i < n; ++i) {
        keepInside(pos_[i].x, old_[i].x, radius_[i], left_, right_);
        keepInside(pos_[i].y, old_[i].y, radius_[i], top_, bottom_);
    }
}

LeanKernel::Health LeanKernel::health() const
{
    Health h;
    constexpr float kSlack = 1.0e-3f;
    const auto n = at(particleCount_);
    double sumY = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const float r = radius_[i];
        const bool inside = pos_[i].x - r >= left_ - kSlack && pos_[i].x + r <= right_ + kSlack &&
                            pos_[i].y - r >= top_ - kSlack && pos_[i].y + r <= bottom_ + kSlack;
        h.outOfBounds += inside ? 0 : 1;
        sumY += pos_[i].y;
    }
    h.meanY = n > 0 ? static_cast<float>(sumY / static_cast<double>(n)) : 0.0f;
    for (std::size_t place = 0; place < rowFirst_.size(); ++place) {
        const Vec2 a = pos_[at(rowFirst_[place])];
        const Vec2 b = pos_[at(rowSecond_[place])];
        const float length = rowLength_[place];
        if (holds(place) && length > 0.0f) {
            const float d = std::hypot(a.x - b.x, a.y - b.y);
            h.worstStretch = std::max(h.worstStretch, std::fabs(d - length) / length);
        }
    }
    // Overlaps, through the cells as the last step laid them out, with positions as they are
    // now (a step's motion later, which the tenth of a pixel allows for).
    forEachTurn([this, &h](int i, int from, int to) {
        const auto a = at(slot_[at(i)]);
        for (int j = from; j < to; ++j) {
            const auto b = at(slot_[at(j)]);
            const float dx = pos_[a].x - pos_[b].x;
            const float dy = pos_[a].y - pos_[b].y;
            const float reach = radius_[a] + radius_[b] - kOverlapMargin;
            if (id_[a] != id_[b] && dx * dx + dy * dy < reach * reach) {
                ++h.overlaps;
            }
        }
    });
    return h;
}

}  // namespace kelvara::bench
