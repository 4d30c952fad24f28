// api.test.mjs: the engine's JavaScript interface under Node.js: it has the C++ names and
// kelvara.d.ts declares exactly those, the records' fields are the engine's own, the registry
// views and the handles behave as the lifetime rules say, and a drawing layer written in
// JavaScript gets the engine's drawing.
import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {join} from "node:path";
import {before, describe, test} from "node:test";

import {loadEngine, root} from "./support.mjs";

let k;
before(async () => {
    k = await loadEngine();
});

// A fresh world, current while fn runs, with the handles fn makes deleted afterwards.
function inWorld(fn) {
    const w = new k.World();
    const handles = [];
    const keep = (h) => (handles.push(h), h);
    try {
        return k.web.withWorld(w, () => fn(w, keep));
    } finally {
        handles.forEach((h) => h && !h.isDeleted() && h.delete());
        w.delete();
    }
}

const particle = (x, y, more = {}) => k.Verlet.Create(x, y, more.radius ?? 4, 1, more.id ?? 0, more.active ?? 1, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 0);

// ==== The names: the module's and kelvara.d.ts's are the same ====

// Members of each `interface NAME {` block of the declarations, at the block's own indent.
function declared() {
    const text = readFileSync(join(root, "web/kelvara.d.ts"), "utf8");
    const blocks = {};
    let current = null;
    let nested = null;
    for (const line of text.split("\n")) {
        const open = /^ {4}interface (\w+)(?:<[^>]*>)?(?: extends \w+)? \{(\})?$/.exec(line);
        if (open) {
            current = open[2] ? null : open[1];
            blocks[open[1]] = new Set();
            continue;
        }
        if (/^ {4}\}$/.test(line)) {
            current = null;
            continue;
        }
        const member = /^ {8}(?:readonly )?(\w+)\??[(:<]/.exec(line);
        if (current && member) {
            blocks[current].add(member[1]);
            nested = /: \{$/.test(line) ? `${current}.${member[1]}` : null;
            if (nested) {
                blocks[nested] = new Set();
            }
            continue;
        }
        const inner = /^ {12}(\w+)\??[(:<]/.exec(line);
        if (nested && inner) {
            blocks[nested].add(inner[1]);
        }
    }
    return blocks;
}

// Emscripten's own names on a module, and on a class's constructor.
const kModuleOwn = new Set(["ready", "wasmBinary", "inspect", "preloadedImages", "preloadedAudios", "BindingError",
                            "InternalError", "UnboundTypeError", "PureVirtualError", "count_emval_handles",
                            "get_first_emval", "getInheritedInstanceCount", "getLiveInheritedInstances",
                            "flushPendingDeletes", "setDelayFunction", "run", "asm", "calledRun",
                            "ScriptDrawLayer"]);
const kFunctionOwn = new Set(["length", "name", "prototype", "argCount"]);
const sorted = (names) => [...names].sort();

describe("the names", () => {
    test("every engine name of the module is declared in kelvara.d.ts, and every declared one is there", () => {
        const d = declared();
        const moduleNames = Object.keys(k).filter((n) => !kModuleOwn.has(n) && !/^(HEAP|_)/.test(n));
        assert.deepEqual(sorted(moduleNames), sorted(d.Kelvara));
        for (const space of ["demo", "platform", "web"]) {
            assert.deepEqual(sorted(Object.keys(k[space])), sorted(d[`Kelvara.${space}`]), space);
        }
    });

    test("every class has the declared fields and methods, and its type-level functions", () => {
        const d = declared();
        const classes = Object.keys(k).filter((n) => `${n}Class` in d);
        assert.ok(classes.length >= 19, `only ${classes.length} classes`);
        for (const name of classes) {
            const instance = Object.getOwnPropertyNames(k[name].prototype)
                .filter((n) => n !== "constructor" && !n.startsWith("_"));
            assert.deepEqual(sorted(instance), sorted(d[name] ?? []), `${name}'s fields and methods`);
            const statics = Object.getOwnPropertyNames(k[name]).filter((n) => !kFunctionOwn.has(n));
            const declaredStatics = [...d[`${name}Class`]].filter((n) => n !== "new");
            assert.deepEqual(sorted(statics), sorted(declaredStatics), `${name}'s type-level functions`);
        }
    });

    test("the version is the engine's, and the package's", () => {
        const pkg = JSON.parse(readFileSync(join(root, "web/package.json"), "utf8"));
        const cmake = /project\(kelvara VERSION (\d+\.\d+\.\d+)/.exec(readFileSync(join(root, "CMakeLists.txt"), "utf8"));
        assert.equal(k.kVersionString, cmake[1]);
        assert.equal(pkg.version, k.kVersionString);
    });
});

// ==== The records and the world ====

describe("the world", () => {
    test("a first world: a particle falls under gravity onto the floor and rests there", () => {
        inWorld((w, keep) => {
            k.SetBounds(0, 0, 800, 600);
            const v = keep(particle(400, 100));
            k.UpdateWorld(600);
            assert.equal(w.verletcount, 1);
            assert.equal(v.X, 400);
            assert.ok(Math.abs(v.Y - (600 - v.Siz)) < 0.5, `rests on the floor, at y ${v.Y}`);
        });
    });

    // A field written between two calls is what the next step reads.
    const kFieldCases = [
        {name: "active 0 pins a particle", set: (w, v) => (v.active = 0), moved: false},
        {name: "ghost still falls", set: (w, v) => v.setghost(), moved: true},
        {name: "no gravity, no damping: at rest stays", set: (w) => (w.gravityy = 0), moved: false},
        {name: "gravity along x moves it sideways", set: (w) => ((w.gravityy = 0), (w.gravityx = 0.1)), moved: true},
    ];
    for (const c of kFieldCases) {
        test(`a field the host writes steers the next step: ${c.name}`, () => {
            inWorld((w, keep) => {
                k.SetBounds(0, 0, 800, 800);
                const v = keep(particle(400, 100));
                c.set(w, v);
                k.UpdateWorld(20);
                assert.equal(v.X !== 400 || v.Y !== 100, c.moved, `at (${v.X}, ${v.Y})`);
            });
        });
    }

    test("float fields keep a float's precision, int fields a whole number", () => {
        inWorld((w, keep) => {
            const v = keep(particle(0, 0));
            v.X = 0.1;
            v.ID = 7.9;
            w.damping = 1 / 3;
            assert.equal(v.X, Math.fround(0.1));
            assert.equal(v.ID, 7);
            assert.equal(w.damping, Math.fround(1 / 3));
        });
    });

    test("records' references are handles to the same objects", () => {
        inWorld((w, keep) => {
            const a = keep(particle(100, 100));
            const b = keep(particle(130, 100));
            const c = keep(k.Constraint.Create(a, b, 1, 0, 0, -1));
            const end = keep(c.v2);
            assert.ok(end.isAliasOf(b));
            assert.equal(c.Length, 30);
            const r = keep(k.FLReaction.Create(1, 2, 0, 1, null, a));
            assert.equal(r.v1cpy, null);
            assert.ok(keep(r.v2cpy).isAliasOf(a));
        });
    });

    test("geometry takes and gives points as [x, y] and polygons as flat arrays", () => {
        assert.deepEqual(k.PushOutOfCircle(0, 0, 1, 0, 5), [5, 0]);
        const hits = k.LineCircleIntersections([-10, 0], [10, 0.0001], [0, 0], 2);
        assert.equal(hits.length, 2);
        assert.ok(hits[0][0] > hits[1][0], "larger x first");
        assert.equal(k.PointInPolygon(1, 1, [0, 0, 4, 0, 4, 4, 0, 4]), 1);
        assert.equal(k.PointInPolygon(5, 1, [0, 0, 4, 0, 4, 4, 0, 4]), 0);
        inWorld((w) => {
            assert.equal(k.SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0), 1);
            assert.equal(w.intersectx, 5);
        });
    });
});

// ==== Registries and lifetime ====

describe("registries and handles", () => {
    test("a registry view has the slot count, a handle per slot and null past the used ones", () => {
        inWorld((w, keep) => {
            const made = [0, 1, 2].map((i) => keep(particle(10 * i, 0)));
            assert.equal(w.verlets.length, 100, "the first 100 slots");
            for (let i = 0; i < 3; ++i) {
                assert.ok(keep(w.verlets[i]).isAliasOf(made[i]), `slot ${i}`);
            }
            assert.equal(w.verlets[3], null);
            assert.equal(w.verlets.get(-1), null);
            const seen = [];
            w.verlets.forEach((v, i) => v && seen.push([i, v.X]));
            assert.deepEqual(seen, [[0, 0], [1, 10], [2, 20]]);
        });
    });

    test("remove() moves the last particle into the freed slot; the script's handle still reads it", () => {
        inWorld((w, keep) => {
            const first = keep(particle(1, 0));
            keep(particle(2, 0));
            const last = keep(particle(3, 0));
            first.remove();
            assert.equal(w.verletcount, 2);
            assert.equal(first.deleted, 1);
            assert.equal(first.X, 1, "the handle keeps the removed particle alive");
            assert.ok(keep(w.verlets[0]).isAliasOf(last));
            assert.equal(last.index, 0);
        });
    });

    test("deleting a handle leaves the object to the world", () => {
        inWorld((w) => {
            const v = particle(5, 5);
            v.delete();
            assert.equal(v.isDeleted(), true);
            assert.equal(w.verletcount, 1);
            const again = w.verlets[0];
            assert.equal(again.X, 5);
            again.delete();
        });
    });

    test("the current world's handle owns nothing, and scopes nest", () => {
        const outer = k.world();
        outer.gravityy = 0.25;
        outer.delete();  // the world is not destroyed
        const a = new k.World();
        const b = new k.World();
        const scopeA = new k.WorldScope(a);
        const inA = k.world();
        const scopeB = new k.WorldScope(b);
        const inB = k.world();
        assert.ok(inA.isAliasOf(a) && inB.isAliasOf(b), "world() names the scope's world");
        particle(0, 0).delete();
        assert.equal(b.verletcount, 1);
        assert.equal(a.verletcount, 0);
        scopeB.delete();
        particle(0, 0).delete();
        assert.equal(a.verletcount, 1);
        scopeA.delete();
        const back = k.world();
        assert.equal(back.gravityy, Math.fround(0.25));
        for (const h of [inA, inB, back, a, b]) {
            h.delete();
        }
    });
});

// ==== Drawing ====

describe("a drawing layer in JavaScript", () => {
    test("gets the engine's drawing: lines for constraints, ovals for particles, pictures by key", () => {
        const calls = [];
        const layer = k.web.makeDrawLayer({
            windowWidth: () => 640,
            windowHeight: () => 480,
            drawLine: (...a) => calls.push(["line", ...a]),
            drawOval: (...a) => calls.push(["oval", ...a]),
            drawImage: (key, x, y, frame) => calls.push(["image", key, x, y, frame]),
        });
        inWorld((w, keep) => {
            const scope = new k.DrawLayerScope(layer);
            try {
                k.InitWorld();
                assert.equal(w.boundright, 640, "InitWorld reads the script's window");
                const a = keep(particle(100, 100));
                const b = keep(particle(200, 100));
                b.hide();  // hidden 0: not drawn (a particle is made shown)
                const c = keep(k.Constraint.Create(a, b, 1, 0, 0, -1));
                const image = keep(new k.Image());
                image.width = 16;
                image.height = 16;
                keep(k.PhysicsImage.Create(c, image, 255, 255, 255, 1, 1, 1, 3, 1));
                k.DrawWorld();
                assert.deepEqual(calls.find((x) => x[0] === "line"), ["line", 100, 100, 200, 100]);
                assert.deepEqual(calls.filter((x) => x[0] === "oval").length, 1, "one particle shown");
                assert.deepEqual(calls.find((x) => x[0] === "image"), ["image", k.web.imageKey(image), 150, 100, 0]);
            } finally {
                scope.delete();
            }
        });
        layer.delete();
    });

    test("web.positions gives every particle's x and y in registry order", () => {
        inWorld((w, keep) => {
            keep(particle(1.5, 2.5));
            keep(particle(3.5, 4.5));
            assert.deepEqual(Array.from(k.web.positions(w)), [1.5, 2.5, 3.5, 4.5]);
        });
    });
});
