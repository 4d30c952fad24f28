// window_input.cpp: SDL's events as the sandbox's input events.
#include <SDL.h>

#include "frontend.hpp"

namespace kelvara::sandbox {

namespace {

// The sandbox's code for an SDL key, 0 for keys it does not use.
int codeOfKey(SDL_Keycode key)
{
    // SDL's letter keycodes are the lowercase ASCII codes, so the offset from SDLK_a picks the
    // capital: SDLK_d is 3 past it and gives 'D', with Shift or without.
    if (key >= SDLK_a && key <= SDLK_z) {
        return 'A' + (key - SDLK_a);
    }
    // Only the main row's digits: the keypad's have keycodes outside this range and end up as 0.
    if (key >= SDLK_0 && key <= SDLK_9) {
        return '0' + (key - SDLK_0);
    }
    switch (key) {
        case SDLK_ESCAPE: return kKeyEscape;
        case SDLK_SPACE: return kKeySpace;
        case SDLK_PERIOD:
        case SDLK_KP_PERIOD: return kKeyPeriod;
        case SDLK_LEFTBRACKET: return kKeyBracketLeft;
        case SDLK_RIGHTBRACKET: return kKeyBracketRight;
        case SDLK_LEFT: return kKeyLeft;
        case SDLK_UP: return kKeyUp;
        case SDLK_RIGHT: return kKeyRight;
        case SDLK_DOWN: return kKeyDown;
        default: return 0;
    }
}

// 0 stands for a button with no code, such as SDL_BUTTON_X1, and translateEvent drops it, so no
// real code may be 0.
int codeOfButton(Uint8 button)
{
    switch (button) {
        case SDL_BUTTON_LEFT: return kMouseLeft;
        case SDL_BUTTON_MIDDLE: return kMouseMiddle;
        case SDL_BUTTON_RIGHT: return kMouseRight;
        default: return 0;
    }
}

InputEvent moveTo(int x, int y)
{
    return InputEvent{InputEvent::Kind::Move, 0, static_cast<float>(x), static_cast<float>(y), 0};
}

}  // namespace

// The panel can hold back presses and the wheel, but releases and moves still pass: a button
// pressed in the scene and let go over the panel would otherwise seem held down.
std::vector<InputEvent> translateEvent(const SDL_Event& e, bool panelHasPointer, bool panelHasKeyboard)
{
    using Kind = InputEvent::Kind;
    switch (e.type) {
        case SDL_MOUSEMOTION: return {moveTo(e.motion.x, e.motion.y)};
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int code = codeOfButton(e.button.button);
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (code == 0 || (down && panelHasPointer)) {
                return {};
            }
            // The move goes first, since the button's own event carries 0, 0 for its place.
            return {moveTo(e.button.x, e.button.y), InputEvent{down ? Kind::Press : Kind::Release, code, 0, 0, 0}};
        }
        case SDL_MOUSEWHEEL: {
            // A purely sideways scroll has y 0 and gives no event.
            if (panelHasPointer || e.wheel.y == 0) {
                return {};
            }
            // A flipped wheel reports its sign reversed; negating undoes that, so -2 becomes 2.
            const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            return {InputEvent{Kind::Wheel, 0, 0, 0, notches}};
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int code = codeOfKey(e.key.keysym.sym);
            const bool down = e.type == SDL_KEYDOWN;
            if (code == 0 || (down && (e.key.repeat != 0 || panelHasKeyboard))) {
                return {};  // a held key presses once
            }
            return {InputEvent{down ? Kind::Press : Kind::Release, code, 0, 0, 0}};
        }
        default: return {};
    }
}

}  // namespace kelvara::sandbox
