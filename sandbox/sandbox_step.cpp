// sandbox_step.cpp: one world step, and what the panel and the report count afterwards from
// its events and its profile.
#include "sandbox.hpp"

#include <sstream>

namespace kelvara::sandbox {

// One world step, UpdateWorld(1); then what it reported (Events()) and how long its stages
// took (Profile()) are read for the panel, the marks and the report.
void Sandbox::step()
{
    UpdateWorld(1);
    const World& w = *world_;
    const StepEvents& events = Events(w);
    history_[static_cast<std::size_t>(historyNext_)] = static_cast<float>(Profile(w).last.step);
    historyNext_ = (historyNext_ + 1) % kHistory;
    countAfterStep();
    marks_.contacts.clear();
    for (const WallContact& c : events.wallContacts) {
        marks_.contacts.push_back({c.x, c.y});
    }
    int links = 0;
    for (const LinkCount& l : events.links) {
        links += l.links;
    }
    counts_.wallContacts = static_cast<int>(events.wallContacts.size());
    counts_.segmentContacts = static_cast<int>(events.segmentContacts.size());
    counts_.fluidLinks = links;
    counts_.breaks = static_cast<int>(events.breaks.size());
    counts_.reactions = static_cast<int>(events.reactions.size());
    counts_.pairContacts = events.pairContacts;
    wallContactsTotal_ += counts_.wallContacts;
}

void Sandbox::countAfterStep()
{
    const World& w = *world_;
    counts_.particles = w.verletcount;
    counts_.constraints = w.constraintcount;
    counts_.solid = w.solidcount;
    counts_.segments = w.polysegcount;
}

std::vector<float> Sandbox::history() const
{
    std::vector<float> out;
    out.reserve(history_.size());
    for (int i = 0; i < kHistory; ++i) {
        out.push_back(history_[static_cast<std::size_t>((historyNext_ + i) % kHistory)]);
    }
    return out;
}

std::string Sandbox::report() const
{
    std::ostringstream out;
    out << "scene: " << sceneList()[static_cast<std::size_t>(sceneIndex_)].name << "\n";
    out << "steps: " << steps_ << "\n";
    out << "particles: " << counts_.particles << " constraints: " << counts_.constraints << " solid: " << counts_.solid
        << " segments: " << counts_.segments << "\n";
    out << "contacts: walls " << counts_.wallContacts << " (all steps " << wallContactsTotal_ << "), segments "
        << counts_.segmentContacts << ", fluid links " << counts_.fluidLinks << "\n";
    out << "positions: " << (positionsFinite() ? "finite" : "NOT FINITE") << "\n";
    const Claim c = scene_->claim();
    out << "claim: " << c.text << ": " << (c.holds ? "holds" : "does not hold") << "\n";
    return out.str();
}

}  // namespace kelvara::sandbox
