// unit_timing.cpp: timing a scene's units with the engine's profile.
#include "unit_timing.hpp"

#include <algorithm>
#include <chrono>

#include "timing.hpp"

namespace kelvara::bench {

namespace {

StageTimes difference(const StageTimes& after, const StageTimes& before)
{
    StageTimes d;
    for (const StageField& stage : kStageFields) {
        // Subtracts only the stages listed in kStageFields; a stage missing from that table never
        // gets its difference taken.
        d.*stage.field = after.*stage.field - before.*stage.field;
    }
    return d;
}

// Covers the half-open range [begin, end), so begin must not exceed end. Sorting happens on the
// copied values, which leaves the units in the order that endBlock's indices rely on.
template <class Pick>
double medianOf(const std::vector<UnitTimes>& units, std::size_t begin, std::size_t end, Pick pick)
{
    std::vector<double> values;
    values.reserve(end - begin);
    for (std::size_t i = begin; i < end; ++i) {
        values.push_back(pick(units[i]));
    }
    return median(std::move(values));
}

}  // namespace

UnitTimes timeUnit(BenchScene& scene)
{
    const StepProfile& profile = Profile(scene.world());
    // Must be a copy: `profile` is a reference, and its total is read again after the advance.
    const StageTimes before = profile.total;
    UnitTimes unit;
    // The CPU clock is read outside the wall clock's interval, so its own cost stays out of
    // wallMs.
    const double cpuStart = threadCpuMs();
    const auto start = std::chrono::steady_clock::now();
    scene.advance();
    unit.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    unit.cpuMs = threadCpuMs() - cpuStart;
    unit.stages = difference(profile.total, before);
    return unit;
}

void SettingTimes::add(const UnitTimes& unit) { units_.push_back(unit); }

void SettingTimes::endBlock()
{
    if (blockStart_ == units_.size()) {
        return;
    }
    // With blockStart_ 3 and five units, the block is units 3 and 4; wall times 4 and 6 give 6,
    // the upper middle.
    blocks_.push_back(medianOf(units_, blockStart_, units_.size(), [](const UnitTimes& u) { return u.wallMs; }));
    blockStart_ = units_.size();
}

// Also counts units added since the last endBlock, which the block figures leave out.
double SettingTimes::wallMedian() const
{
    return medianOf(units_, 0, units_.size(), [](const UnitTimes& u) { return u.wallMs; });
}

double SettingTimes::cpuMedian() const
{
    return medianOf(units_, 0, units_.size(), [](const UnitTimes& u) { return u.cpuMs; });
}

double SettingTimes::stageMedian(double StageTimes::*field) const
{
    return medianOf(units_, 0, units_.size(), [field](const UnitTimes& u) { return u.stages.*field; });
}

double SettingTimes::blockMin() const
{
    return blocks_.empty() ? 0.0 : *std::min_element(blocks_.begin(), blocks_.end());
}

double SettingTimes::blockMax() const
{
    return blocks_.empty() ? 0.0 : *std::max_element(blocks_.begin(), blocks_.end());
}

double SettingTimes::blockSpreadPercent() const
{
    const double low = blockMin();
    // Block medians from 2.0 to 2.5 ms give 25; the test avoids dividing by zero when there is no
    // block.
    return low > 0.0 ? (blockMax() / low - 1.0) * 100.0 : 0.0;
}

}  // namespace kelvara::bench
