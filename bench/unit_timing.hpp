// unit_timing.hpp: timing a scene's units (steps, or frames of the disc scene) with the
// engine's profile, for the measurements that take several settings in turn on one world
// (thread counts, event reporting): each unit's wall and CPU time and the time of each stage
// of its steps, gathered per setting and per block of units.
#pragma once

#include <vector>

#include <kelvara/profile.hpp>

#include "scene.hpp"

namespace kelvara::bench {

/// A stage of the profile by name, for the programs' counters and columns.
struct StageField {
    const char* name;
    double StageTimes::*field;
};

inline constexpr StageField kStageFields[] = {
    {"particles", &StageTimes::particles}, {"constraints", &StageTimes::constraints},
    {"segments", &StageTimes::segments},   {"walls", &StageTimes::walls},
    {"links", &StageTimes::links},         {"step", &StageTimes::step},
};

/// One timed unit: wall ms, the calling thread's CPU ms, and the wall ms of each stage summed
/// over the unit's steps (from the world's profile).
struct UnitTimes {
    double wallMs = 0.0;
    double cpuMs = 0.0;
    StageTimes stages;
};

/// Advances the scene one unit and times it.
UnitTimes timeUnit(BenchScene& scene);

/// The times of one setting: every unit's, and the median wall time of each block of units.
class SettingTimes {
public:
    void add(const UnitTimes& unit);
    /// Closes the block of units added since the last call (none: nothing happens).
    void endBlock();

    double wallMedian() const;
    double cpuMedian() const;
    /// Median over the units of one stage's time.
    double stageMedian(double StageTimes::*field) const;
    const std::vector<double>& blockMedians() const { return blocks_; }
    /// Smallest and largest block median; 0 when there is no block.
    double blockMin() const;
    double blockMax() const;
    /// How far the block medians lie apart: largest / smallest - 1, in percent.
    double blockSpreadPercent() const;

private:
    std::vector<UnitTimes> units_;
    std::size_t blockStart_ = 0;
    std::vector<double> blocks_;
};

}  // namespace kelvara::bench
