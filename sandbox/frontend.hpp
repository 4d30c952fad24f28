// frontend.hpp: the window's side of the sandbox: SDL events as the sandbox's input, and the
// side panel drawn with Dear ImGui. Only the window build has these; the sandbox itself
// (sandbox.hpp) knows neither SDL nor ImGui.
#pragma once

#include <vector>

#include "input.hpp"
#include "sandbox.hpp"

union SDL_Event;

namespace kelvara::sandbox {

/// The sandbox's events for one SDL event (a button press also gives the pointer's place
/// first); none for events it has no use for. When the panel has the pointer or the keyboard,
/// presses, wheel turns and keys that are its own are left out; releases and moves never are,
/// so a drag that ends over the panel still ends.
std::vector<InputEvent> translateEvent(const SDL_Event& e, bool panelHasPointer, bool panelHasKeyboard);

/// Frame rate as the window measures it.
struct FrameRate {
    double frameMs = 0.0;  ///< the last frame, work and waiting
    double fps = 0.0;      ///< smoothed
};

/// The side panel: scene list, settings, timings with a rolling plot, counts, frame rate and
/// the controls. Call between ImGui::NewFrame and ImGui::Render.
void drawPanel(Sandbox& sandbox, const FrameRate& rate, float left, float width, float height);

}  // namespace kelvara::sandbox
