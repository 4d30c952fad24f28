// api_scenes.js: two of the hashed scenes of web/src/scenes.cpp written again in JavaScript,
// through the engine's interface (kelvara.js): the demonstration's world and the world with
// every kind of object. Their hashes must equal those the C++ scenes give, natively and in
// the module: the bindings change no bit either. Used by the page (hashes.js) and by Node.js.

const kSeed = 20240601;

/// The demonstration's world: a box spawned every step for `spawnSteps` steps, `steps` steps.
export function demoWorldHash(k, steps, spawnSteps, seed = kSeed) {
    const w = new k.World();
    const image = new k.Image();  // never drawn: the boxes only need something to attach
    image.width = 30;
    image.height = 30;
    try {
        return k.web.withWorld(w, () => {
            k.platform.SeedRnd(seed);
            k.demo.setUpWorldWithoutDisplay(w, k.demo.PairSearch.Grid);
            for (let frame = 0; frame < steps; ++frame) {
                if (frame < spawnSteps) {
                    k.demo.SpawnBox(frame, image);
                }
                k.UpdateWorld(1);
            }
            return k.demo.PositionsHash(w);
        });
    } finally {
        image.delete();
        w.delete();
    }
}

// Deletes every handle the engine hands back: the world's registries keep the objects.
function drop(...handles) {
    for (const h of handles) {
        if (h) {
            h.delete();
        }
    }
}

/// Segments, ropes that tear, a solid wall, fluids that bond and react, on the grid, 300 steps.
export function mixedWorldHash(k, {fluids, wall}) {
    const w = new k.World();
    const layer = new k.NullDrawLayer(800, 800);
    try {
        return k.web.withWorld(w, () => {
            const drawing = new k.DrawLayerScope(layer);
            try {
                k.InitWorld();
                k.Grid.Activate(8);
                drop(k.Polyseg.Create(100, 300, 380, 520, 0.02, 1),  // a funnel over a floor
                     k.Polyseg.Create(700, 300, 420, 520, 0.02, 1), k.Polyseg.Create(0, 760, 800, 760, 0.05, 1));
                const random = new k.platform.Random(99);
                for (let i = 0; i < 700; ++i) {
                    const x = random.uniform(120, 680);
                    const y = random.uniform(20, 280);
                    const fluid = fluids && i % 5 === 0;
                    drop(k.Verlet.Create(x, y, 3, 1, 10 + i, 1, random.uniform(-2, 2), 0, 0.01, fluid ? 1 : 0, 6, 4,
                                         0.3, 0.3, fluid ? 1 + (i % 2) : 0));
                }
                random.delete();
                for (let rope = 0; rope < 8; ++rope) {  // ropes from pins, the first of which tear
                    const y = 40 + 12 * rope;
                    let previous = k.Verlet.Create(50, y, 2, 1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
                    for (let n = 1; n < 25; ++n) {
                        const next = k.Verlet.Create(50 + 6 * n, y, 2, 1, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
                        drop(k.Constraint.Create(previous, next, 1, rope < 3 ? 3 : 0, 0, -1), previous);
                        previous = next;
                    }
                    drop(previous);
                }
                if (wall) {
                    const a = k.Verlet.Create(560, 600, 2, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
                    const b = k.Verlet.Create(760, 640, 2, 5, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
                    drop(k.Constraint.Create(a, b, 1, 0, 1, -1), a, b);
                }
                if (fluids) {
                    drop(k.FLProperty.Create(1, 1, 4, 3, 0.2, 0.2), k.FLReaction.Create(1, 2, 0, 1, null, null));
                }
                w.gravityy = 0.1;
                k.UpdateWorld(300);
                return k.demo.PositionsHash(w);
            } finally {
                drawing.delete();
            }
        });
    } finally {
        layer.delete();
        w.delete();
    }
}

/// The scenes above by the names web/src/scenes.cpp gives them.
export const apiScenes = {
    "demo-300": (k) => demoWorldHash(k, 300, 300),
    "mixed-fluids-wall": (k) => mixedWorldHash(k, {fluids: true, wall: true}),
    "mixed-plain": (k) => mixedWorldHash(k, {fluids: false, wall: false}),
};
