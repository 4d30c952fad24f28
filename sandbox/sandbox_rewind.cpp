// sandbox_rewind.cpp: a snapshot of every frame in a ring of the last ten seconds, and going
// back and forth through them; stepping on from a frame gone back to forgets the ones after it.
#include "sandbox.hpp"

#include <algorithm>

namespace kelvara::sandbox {

// Each frame's snapshot shares with the one before it what did not change, so a frame costs
// about what moved in it.
void Sandbox::keepFrame()
{
    const Snapshot& previous = kept_.empty() ? Snapshot() : kept_.back().snapshot;
    kept_.push_back(KeptFrame{TakeSnapshot(*world_, previous), steps_, platform::programRandom()});
    if (static_cast<int>(kept_.size()) > kRewindFrames) {
        kept_.pop_front();
    }
    shown_ = static_cast<int>(kept_.size()) - 1;
}

void Sandbox::forgetFramesAfterShown()
{
    if (shown_ + 1 < static_cast<int>(kept_.size())) {
        kept_.resize(static_cast<std::size_t>(shown_) + 1);
        log("going on from step " + std::to_string(steps_));
    }
}

void Sandbox::rewindTo(int place)
{
    if (kept_.empty()) {
        return;
    }
    place = std::clamp(place, 0, static_cast<int>(kept_.size()) - 1);
    if (place == shown_) {
        return;
    }
    dropGrab();  // the hand lets go: the frame shown is as it was
    World& w = *world_;
    // the view is the user's, not the world's past
    const float view[] = {w.camx, w.camy, w.zoomx, w.zoomy, w.zoomcenterx, w.zoomcentery};
    const KeptFrame& frame = kept_[static_cast<std::size_t>(place)];
    RestoreSnapshot(w, frame.snapshot);
    w.camx = view[0];
    w.camy = view[1];
    w.zoomx = view[2];
    w.zoomy = view[3];
    w.zoomcenterx = view[4];
    w.zoomcentery = view[5];
    platform::programRandom() = frame.random;
    steps_ = frame.steps;
    shown_ = place;
    paused_ = true;
    pendingSteps_ = 0;
    marks_ = {};
    countAfterStep();
    log("rewind to step " + std::to_string(steps_) + " (" + std::to_string(place + 1) + " of " +
        std::to_string(kept_.size()) + " kept)");
}

void Sandbox::rewindBy(int frames) { rewindTo(shown_ + frames); }

}  // namespace kelvara::sandbox
