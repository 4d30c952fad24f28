// sandbox.hpp: the sandbox without its window: the current scene in a world of its own, the
// camera, dragging, pausing and single steps, the timed world step and what the side panel
// shows. The window (main.cpp, panel.cpp) and the tests drive it through the same calls.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include <kelvara/kelvara.hpp>
#include <kelvara/platform/random.hpp>

#include "input.hpp"
#include "scene.hpp"

namespace kelvara::sandbox {

/// The five stages of one world step, in the order the step runs them.
constexpr int kStages = 5;
constexpr const char* kStageNames[kStages] = {"particles", "constraints", "segments", "walls", "fluid links"};

/// Stage `stage` (0 to kStages - 1, in kStageNames' order) of a step's times, in milliseconds.
double stageTime(const StageTimes& times, int stage);

/// A contact mark of the last step: where a particle met a solid constraint, in world units
/// (the step's wall-contact events).
struct Marks {
    std::vector<Point> contacts;
};

class Sandbox {
public:
    /// `seed` seeds the random generator whenever a scene is built, so a reset replays it;
    /// `threads` step each scene's world (SetThreads).
    explicit Sandbox(std::uint64_t seed, int threads = 1);
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    /// Builds scene `index` of sceneList() in a fresh world (the same scene again: a reset).
    void selectScene(int index);
    void reset();
    /// Applies one input event (keys, buttons, pointer, wheel).
    void handle(const InputEvent& e);
    /// The frame's work before drawing: panning with held arrows, the dragged particle, and
    /// one world step unless paused (a pending single step runs even then).
    void update();
    /// Draws the world (debug drawing or the scene's look), the contact marks, the scene's
    /// overlay, the dragged particle and the status line on the current drawing layer.
    void draw();

    // ==== State, for the panel, the report and the tests ====
    int sceneIndex() const { return sceneIndex_; }
    Scene& scene() { return *scene_; }
    const Scene& scene() const { return *scene_; }
    World& simWorld() { return *world_; }
    long long steps() const { return steps_; }
    bool paused() const { return paused_; }
    void setPaused(bool on);
    /// Asks for one step while paused.
    void stepOnce();
    bool debugDrawing() const { return debugDrawing_; }
    void setDebugDrawing(bool on);
    bool gridOn() const;
    void setGrid(bool on);
    /// Puts the camera back where the scene starts: its own zoom and place (key C).
    void resetView();
    bool quitRequested() const { return quit_; }
    /// The particle held by the mouse, or nullptr.
    const Ref<Verlet>& grabbed() const { return grabbed_; }

    /// The stages' times of the last step, as the world's profile has them.
    const StageTimes& lastTimes() const { return Profile(*world_).last; }
    /// Total step times of the last kHistory steps, oldest first.
    static constexpr int kHistory = 240;
    std::vector<float> history() const;
    const Counts& counts() const { return counts_; }
    const Marks& marks() const { return marks_; }
    /// Wall contacts over all steps since the scene was built.
    long long wallContactsTotal() const { return wallContactsTotal_; }

    // ==== Rewind: a snapshot of every frame, the last kRewindFrames ====
    /// Ten seconds at 60 frames a second.
    static constexpr int kRewindFrames = 600;
    /// Frames kept to go back to, the one shown among them (at least 1 once a scene is built).
    int keptFrames() const { return static_cast<int>(kept_.size()); }
    /// The place of the frame shown among them: 0 the oldest, keptFrames() - 1 the newest.
    int shownFrame() const { return shown_; }
    /// Shows kept frame `place` (clamped): the world as it was then, its step count, paused.
    /// Stepping on from there forgets the frames after it. The view stays as it is.
    void rewindTo(int place);
    /// rewindTo(shownFrame() + frames): back (negative) or forward through the kept frames.
    void rewindBy(int frames);

    /// How many actions have been told so far (whether or not a log is set).
    long long actions() const { return actions_; }
    /// Where actions are told as they happen ("grab particle 12 at (400.0, 300.0)"); none by default.
    void setLog(std::ostream* log) { log_ = log; }
    /// The report of the run so far: scene, steps, counts, finiteness and the scene's claim.
    std::string report() const;

private:
    void step();
    void countAfterStep();
    void press(const InputEvent& e);
    void release(int code);
    void move(float x, float y);
    void zoomAbout(float sx, float sy, int notches);
    void grab(float sx, float sy);
    void dropGrab();
    void applyDrag(bool releasing);
    void keepGridFitting();
    void applyView();
    void drawMarks() const;
    void drawGridLines() const;
    void drawStatus() const;
    void log(const std::string& line) const;
    void keepFrame();
    void forgetFramesAfterShown();

    std::uint64_t seed_;
    int threads_;
    std::unique_ptr<World> world_;
    std::unique_ptr<WorldScope> scope_;
    std::unique_ptr<Scene> scene_;
    int sceneIndex_ = -1;
    long long steps_ = 0;
    bool paused_ = false;
    int pendingSteps_ = 0;
    bool debugDrawing_ = true;
    bool quit_ = false;

    // pointer and keys
    float mouseX_ = 0.0f;
    float mouseY_ = 0.0f;
    bool panning_ = false;
    std::array<bool, 4> arrows_{};  ///< left, up, right, down held
    Ref<Verlet> grabbed_;
    int grabbedActive_ = 1;  ///< its `active` before it was pinned to the pointer
    Point grabTarget_{};
    Point grabMotion_{};  ///< its last move, given back as velocity when released

    std::vector<float> history_;  ///< a ring of kHistory totals
    int historyNext_ = 0;
    Counts counts_;
    Marks marks_;
    long long wallContactsTotal_ = 0;
    std::ostream* log_ = nullptr;
    mutable long long actions_ = 0;

    /// A frame to go back to: the world, its step count, and the program's random numbers
    /// (which the scenes draw spawns from), as the frame ended.
    struct KeptFrame {
        Snapshot snapshot;
        long long steps = 0;
        platform::Random random;
    };
    std::deque<KeptFrame> kept_;
    int shown_ = 0;
    int scrubbing_ = 0;      ///< -1 while [ is held, +1 while ] is held
    bool scrubbed_ = false;  ///< the press itself went one frame: the frame it came in goes no further
};

}  // namespace kelvara::sandbox
