// rollback: the frame loop of a networked game that predicts the other player's input, and
// when the real input arrives late and differs, rewinds the world to that frame and steps it
// again, so that both machines end with the same world to the bit.
//
// No window is needed. Two pushers (one per player) shove a heap of balls about. Each frame
// this machine knows its own player's input at once and the other's only ten frames later;
// until then it guesses that the other player still does what they did last. A snapshot is
// kept of each of the last frames: when a late input shows a guess was wrong, the world goes
// back to the snapshot of that frame and the frames since are stepped again with what is now
// known. At the end the world is hashed beside a world that was stepped with every input on
// time: they must match.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>

#include <kelvara/kelvara.hpp>

using namespace kelvara;

namespace {

constexpr int kFrames = 600;
constexpr int kDelay = 10;  // frames before the other player's input arrives
constexpr int kKept = kDelay + 1;

// What each player does in each frame: push left (-1), nothing (0) or right (+1).
int localInput(int frame) { return (frame / 40) % 3 - 1; }
int remoteInput(int frame) { return 1 - (frame / 23 + frame / 61) % 3; }

struct Players {
    Ref<Verlet> local;
    Ref<Verlet> remote;
};

// A heap of balls on the floor and a pusher for each player, in the current world.
Players buildWorld()
{
    InitWorld();
    Grid::Activate(10);
    world().gravityy = 0.2f;
    for (int i = 0; i < 300; ++i) {
        const auto x = 250.0f + static_cast<float>(i % 30) * 10.0f;
        const auto y = 600.0f + static_cast<float>(i / 30) * 10.0f;
        Verlet::Create({.x = x, .y = y, .radius = 4.5f, .id = 10 + i, .friction = 0.05f});
    }
    return Players{Verlet::Create({.x = 200, .y = 760, .radius = 20, .mass = 20, .id = 1}),
                   Verlet::Create({.x = 600, .y = 760, .radius = 20, .mass = 20, .id = 2})};
}

// One frame: both inputs applied, one step.
void stepFrame(const Players& p, int local, int remote)
{
    p.local->addvelocity(0.6f * static_cast<float>(local), 0.0f);
    p.remote->addvelocity(0.6f * static_cast<float>(remote), 0.0f);
    UpdateWorld(1);
}

// Where every particle stands, to the bit (FNV-1a over the X and Y bits in slot order).
std::uint64_t positionsHash(const World& w)
{
    std::uint64_t h = 14695981039346656037ULL;
    const auto mix = [&h](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h = (h ^ ((v >> (8 * i)) & 0xFFU)) * 1099511628211ULL;
        }
    };
    mix(static_cast<std::uint32_t>(w.verletcount));
    for (int i = 0; i < w.verletcount; ++i) {
        const Verlet& v = *w.verlets[static_cast<std::size_t>(i)];
        mix(std::bit_cast<std::uint32_t>(v.X));
        mix(std::bit_cast<std::uint32_t>(v.Y));
    }
    return h;
}

}  // namespace

int main()
{
    // The world as a machine with every input on time steps it.
    World truth;
    {
        WorldScope scope(truth);
        const Players p = buildWorld();
        for (int frame = 0; frame < kFrames; ++frame) {
            stepFrame(p, localInput(frame), remoteInput(frame));
        }
    }

    // This machine: the other player's input is guessed until it arrives.
    World w;
    WorldScope scope(w);
    const Players p = buildWorld();
    std::array<Snapshot, kKept> before;  // the world as each of the last frames began
    std::array<int, kFrames> remoteUsed{};
    int lastKnown = 0;  // the other player's last input that has arrived
    int rollbacks = 0;
    int replayed = 0;
    for (int frame = 0; frame < kFrames + kDelay; ++frame) {
        // The input of frame `frame - kDelay` arrives. If it is not what was guessed, the
        // world goes back to the start of that frame, and that frame and the ones after it
        // are stepped again with the input that arrived (and the guesses it gives).
        const int arrived = frame - kDelay;
        if (arrived >= 0) {
            lastKnown = remoteInput(arrived);
            if (remoteUsed[static_cast<std::size_t>(arrived)] != lastKnown) {
                if (RestoreSnapshot(before[static_cast<std::size_t>(arrived % kKept)]) != kRestored) {
                    std::printf("the snapshot of frame %d did not restore\n", arrived);
                    return 1;
                }
                ++rollbacks;
                // the frames since have no input of the other player yet: the new guess is the one
                // that arrived; each frame stepped again takes its snapshot anew
                for (int again = arrived; again < std::min(frame, kFrames); ++again) {
                    if (again > arrived) {
                        const Snapshot& previous = before[static_cast<std::size_t>((again + kKept - 1) % kKept)];
                        before[static_cast<std::size_t>(again % kKept)] = TakeSnapshot(previous);
                    }
                    remoteUsed[static_cast<std::size_t>(again)] = lastKnown;
                    stepFrame(p, localInput(again), lastKnown);
                    ++replayed;
                }
            }
        }
        if (frame >= kFrames) {
            continue;  // only the last inputs still arrive
        }
        // The frame itself: a snapshot first (sharing with the last one what did not change),
        // then the step with this machine's input and the guess of the other's.
        const Snapshot& previous = before[static_cast<std::size_t>((frame + kKept - 1) % kKept)];
        before[static_cast<std::size_t>(frame % kKept)] = TakeSnapshot(previous);
        remoteUsed[static_cast<std::size_t>(frame)] = lastKnown;
        stepFrame(p, localInput(frame), lastKnown);
    }

    const std::uint64_t mine = positionsHash(w);
    const std::uint64_t theirs = positionsHash(truth);
    std::printf("%d frames, the other player's input %d frames late: rolled back %d times, replayed %d frames\n",
                kFrames, kDelay, rollbacks, replayed);
    std::printf("positions hash %016llx here, %016llx with every input on time: %s\n",
                static_cast<unsigned long long>(mine), static_cast<unsigned long long>(theirs),
                mine == theirs ? "match" : "DIFFER");
    return mine == theirs ? 0 : 1;
}
