// sandbox_step.cpp: one world step, stage by stage with a clock around each, and what the
// panel and the report count afterwards.
#include "sandbox.hpp"

#include <chrono>
#include <cstdio>
#include <sstream>

namespace kelvara::sandbox {

namespace {

// Takes the place of the drawing layer while particles meet the solid constraints: the
// engine draws a disc at each contact and the quad a wall swept over a particle's old place,
// in world units and under whatever drawing state is left. Kept here, they are drawn later
// through the view, over the world, and counted.
class MarkRecorder final : public DrawLayer {
public:
    MarkRecorder(const DrawLayer& real, Marks& marks)
        : width_(real.windowWidth()), height_(real.windowHeight()), marks_(marks)
    {
    }
    int windowWidth() const override { return width_; }
    int windowHeight() const override { return height_; }
    void clearScreen() override {}
    void present(bool) override {}
    void setColor(int, int, int) override {}
    void setAlpha(float) override {}
    void setBlend(int) override {}
    void setRotation(float) override {}
    void setScale(float, float) override {}
    void drawLine(float, float, float, float) override {}
    // a contact disc: its box's corner, 8 wide
    void drawOval(float x, float y, float w, float h) override { marks_.contacts.push_back({x + w / 2, y + h / 2}); }
    void drawPolygon(const std::vector<float>& xy) override { marks_.sweeps.push_back(xy); }
    void drawImage(const Image&, float, float, int) override {}
    void drawText(const std::string&, float, float) override {}

private:
    int width_;
    int height_;
    Marks& marks_;
};

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

// The five stages that UpdateWorld(1) runs, called one by one in the same order so each can
// be timed; the world comes out of them exactly as out of UpdateWorld(1). Between two stages
// the sandbox only reads: the segment touches after the third, the fluid links before the
// fifth drops them.
void Sandbox::step()
{
    World& w = *world_;
    StageTimes t;
    Clock::time_point start = Clock::now();
    Verlet::Update();
    t.ms[0] = millisSince(start);

    start = Clock::now();
    UpdateConstraints();
    t.ms[1] = millisSince(start);

    start = Clock::now();
    CollidePolysegs();
    t.ms[2] = millisSince(start);

    int touches = 0;
    for (int i = 0; i < w.verletcount; ++i) {
        touches += w.verlets[static_cast<std::size_t>(i)]->Collided != 0 ? 1 : 0;
    }
    marks_ = {};
    {
        MarkRecorder recorder(drawLayer(), marks_);
        DrawLayerScope recording(recorder);
        start = Clock::now();
        CollideConstraints();
        t.ms[3] = millisSince(start);
    }

    const int links = w.flconstraintcount;
    start = Clock::now();
    flconstraint::update();
    t.ms[4] = millisSince(start);

    lastTimes_ = t;
    history_[static_cast<std::size_t>(historyNext_)] = static_cast<float>(t.total());
    historyNext_ = (historyNext_ + 1) % kHistory;
    countAfterStep();
    counts_.segmentTouches = touches;
    counts_.fluidLinks = links;
    counts_.wallContacts = static_cast<int>(marks_.contacts.size());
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
        << counts_.segmentTouches << ", fluid links " << counts_.fluidLinks << "\n";
    out << "positions: " << (positionsFinite() ? "finite" : "NOT FINITE") << "\n";
    const Claim c = scene_->claim();
    out << "claim: " << c.text << ": " << (c.holds ? "holds" : "does not hold") << "\n";
    return out.str();
}

}  // namespace kelvara::sandbox
