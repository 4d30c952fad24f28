// hashes.test.mjs: the WebAssembly build steps every hashed scene to the native build's bits:
// the scenes' C++ in the module under Node.js (on one thread, and with four asked for, which
// the module runs on its one thread), the same worlds built through the JavaScript interface,
// and the native program; the native program's hashes of the scenes the determinism test
// records are the recorded ones.
import assert from "node:assert/strict";
import {before, test} from "node:test";

import {apiScenes} from "../sandbox/api_scenes.mjs";
import {loadEngine, loadSandbox, nativeHashes, recordedHashes} from "./support.mjs";

let native;
let sandbox;
let engine;
before(async () => {
    native = nativeHashes();
    [sandbox, engine] = await Promise.all([loadSandbox(), loadEngine()]);
});

test("the native program's scenes are the determinism test's: it gives the recorded hashes", () => {
    for (const [scene, hash] of Object.entries(recordedHashes())) {
        assert.equal(native[scene]?.hash, hash, scene);
    }
});

test("every scene steps to the native bits in the module, on one thread and with four asked for", () => {
    const rows = [];
    for (const scene of sandbox.sceneNames()) {
        const one = sandbox.runScene(scene, 1);
        const four = sandbox.runScene(scene, 4);
        const api = scene in apiScenes ? apiScenes[scene](engine) : "";
        rows.push({scene, particles: one.particles, native: native[scene]?.hash, wasm: one.hash,
                   "wasm, 4 asked": four.hash, "wasm, JavaScript": api});
        assert.equal(one.hash, native[scene]?.hash, `${scene} on one thread`);
        assert.equal(four.hash, one.hash, `${scene} with four threads asked for`);
        assert.equal(one.particles, native[scene].particles, `${scene}'s particles`);
        if (api) {
            assert.equal(api, one.hash, `${scene} through the JavaScript interface`);
        }
    }
    assert.deepEqual(rows.map((r) => r.scene), Object.keys(native), "the same scenes");
    console.table(rows);
});
