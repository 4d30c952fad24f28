// page.test.mjs: the sandbox page and the hashes page in Chromium (Debian's, driven by
// Playwright), served on a local port: the page loads without errors and fetches nothing from
// elsewhere, every scene steps and draws on the canvas, the mouse drags a particle and the
// wheel zooms, the keys pause and step, the panel shows the stage timings, and the hashes the
// page computes are the native build's.
import assert from "node:assert/strict";
import {after, before, describe, test} from "node:test";

import {readFileSync} from "node:fs";
import {join} from "node:path";

import {nativeHashes, openBrowser, root} from "./support.mjs";

// The native sandbox's gallery (docs/sandbox/, which the test command keeps current), and the
// script its cloth is torn by, served beside the site for the page to compare with.
const kGallery = ["boxes", "funnel", "ropes", "walls", "fluids", "filters", "areas", "stress"];
const galleryFiles = Object.fromEntries(kGallery.map((name) => [`/gallery/${name}.png`,
                                                                 readFileSync(join(root, `docs/sandbox/${name}.png`))]));
const tearCloth = readFileSync(join(root, "tests/sandbox/tear_cloth.script"), "utf8");

let browser;
let page;
before(async () => {
    browser = await openBrowser({"/native-hashes.json": JSON.stringify(nativeHashes()), ...galleryFiles});
    page = await browser.newPage();
    await page.goto(browser.origin + "/");
    await page.waitForFunction(() => window.kelvaraSandbox?.frames > 10, null, {timeout: 30000});
});
after(async () => {
    await browser?.close();
});

// ==== What the page shows ====

const frames = () => page.evaluate(() => window.kelvaraSandbox.frames);
const steps = () => page.evaluate(() => window.kelvaraSandbox.sandbox.steps());
const sandboxCall = (name, ...args) => page.evaluate(([n, a]) => window.kelvaraSandbox.sandbox[n](...a), [name, args]);

async function waitFrames(count) {
    const target = (await frames()) + count;
    await page.waitForFunction((t) => window.kelvaraSandbox.frames >= t, target, {timeout: 30000});
}

// The canvas's pixels as the page drew them: how many are not black, and a fingerprint.
async function canvasPicture() {
    return page.evaluate(() => {
        const canvas = document.getElementById("view");
        const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
        let lit = 0;
        let statusLit = 0;  // the status line's corner
        let sum = 0;
        for (let i = 0; i < data.length; i += 4) {
            const on = data[i] + data[i + 1] + data[i + 2] > 0;
            lit += on ? 1 : 0;
            const x = (i / 4) % canvas.width;
            const y = Math.floor(i / 4 / canvas.width);
            statusLit += on && x < 200 && y < 20 ? 1 : 0;
            sum = (sum * 31 + data[i] + 7 * data[i + 1] + 13 * data[i + 2]) >>> 0;
        }
        return {lit, statusLit, sum};
    });
}

// A window point of the canvas for a world point, through the sandbox's view (camera, zoom
// about the world's centre), in the page's coordinates.
async function pagePointOf(x, y) {
    const box = await page.locator("#view").boundingBox();
    const view = await sandboxCall("view");
    const centre = 400;
    return [box.x + (x + view.camx - centre) * view.zoom + centre, box.y + (y + view.camy - centre) * view.zoom + centre];
}

async function selectScene(name) {
    await page.locator(`#scenes button[data-scene="${name}"]`).click();
    await page.waitForFunction((n) => {
        const s = window.kelvaraSandbox.sandbox;
        return s.sceneName(s.sceneIndex()) === n;
    }, name);
}

describe("the sandbox page", () => {
    test("loads without a console error and fetches nothing from outside its own files", async () => {
        await waitFrames(10);
        assert.deepEqual(browser.errors, []);
        assert.deepEqual(browser.outside, []);
        assert.match(await page.locator("#status").textContent(), /WebAssembly, one thread/);
    });

    const kScenes = ["boxes", "funnel", "ropes", "walls", "fluids", "filters", "areas", "stress"];
    for (const name of kScenes) {
        test(`scene ${name} steps and draws on the canvas`, async () => {
            await selectScene(name);
            await waitFrames(30);
            const first = await canvasPicture();
            const stepsBefore = await steps();
            await waitFrames(20);
            const later = await canvasPicture();
            assert.ok((await steps()) >= stepsBefore + 20, "a step every frame");
            assert.ok(later.lit > 500, `only ${later.lit} pixels drawn`);
            assert.ok(later.statusLit > 20, "the status line is drawn");
            assert.notEqual(later.sum, first.sum, "the picture moves");
            const claim = await sandboxCall("claim");
            assert.ok(claim.text.length > 0);
            assert.deepEqual(browser.errors, []);
        });
    }

    test("a drag holds a particle to the pointer and moves it", async () => {
        await selectScene("ropes");
        await waitFrames(10);
        const start = await sandboxCall("particle", 40);
        const [px, py] = await pagePointOf(start.x, start.y);
        await page.mouse.move(px, py);
        await page.mouse.down();
        await waitFrames(2);
        const held = await sandboxCall("grabbed");
        assert.notEqual(held, null, "a particle is held");
        for (let i = 1; i <= 10; ++i) {
            await page.mouse.move(px + 12 * i, py + 8 * i);
            await waitFrames(1);
        }
        await waitFrames(5);
        const moved = await sandboxCall("particle", held.index);
        const [mx, my] = await pagePointOf(moved.x, moved.y);
        assert.ok(Math.hypot(mx - (px + 120), my - (py + 80)) < 3, `at (${mx}, ${my}), the pointer at (${px + 120}, ${py + 80})`);
        assert.ok(Math.hypot(moved.x - start.x, moved.y - start.y) > 100, "moved with the pointer");
        await page.mouse.up();
        await waitFrames(2);
        assert.equal(await sandboxCall("grabbed"), null, "let go");
    });

    test("the wheel zooms by a notch about the pointer", async () => {
        await selectScene("funnel");
        await waitFrames(2);
        const box = await page.locator("#view").boundingBox();
        const [sx, sy] = [box.x + 200, box.y + 300];
        await page.mouse.move(sx, sy);
        const before = await sandboxCall("view");
        // the world point under the pointer
        const world = [(200 - 400) / before.zoom + 400 - before.camx, (300 - 400) / before.zoom + 400 - before.camy];
        await page.mouse.wheel(0, -100);
        await waitFrames(2);
        const zoomed = await sandboxCall("view");
        assert.equal(zoomed.zoom, before.zoom * 1.25);
        const [wx, wy] = await pagePointOf(...world);
        assert.ok(Math.hypot(wx - sx, wy - sy) < 0.01, "the point under the pointer stays there");
        await page.mouse.wheel(0, 100);
        await waitFrames(2);
        assert.equal((await sandboxCall("view")).zoom, before.zoom);
    });

    test("space pauses, the full stop steps once, space resumes", async () => {
        await page.locator("#view").focus();
        await page.keyboard.press(" ");
        await waitFrames(2);
        assert.equal(await sandboxCall("paused"), true);
        const paused = await steps();
        await waitFrames(10);
        assert.equal(await steps(), paused, "no steps while paused");
        await page.keyboard.press(".");
        await waitFrames(3);
        assert.equal(await steps(), paused + 1, "one step");
        await page.locator("#pause").click();
        await waitFrames(5);
        assert.equal(await sandboxCall("paused"), false);
        assert.ok((await steps()) > paused + 1);
    });

    test("the panel shows the five stages' times of the step", async () => {
        await selectScene("stress");
        await waitFrames(30);
        const rows = await page.locator("#stages tr").allTextContents();
        assert.deepEqual(rows.map((r) => r.replace(/[\d.]+ ms$/, "")),
                         ["particles", "constraints", "segments", "walls", "fluid links", "total"]);
        // the particle stage of a scene of 3,000 particles takes some of the page's clock
        const particles = await page.evaluate(async () => {
            let most = 0;
            for (let i = 0; i < 30; ++i) {
                await new Promise((done) => requestAnimationFrame(done));
                most = Math.max(most, window.kelvaraSandbox.sandbox.stageTimes()[0].ms);
            }
            return most;
        });
        assert.ok(particles > 0, "the clock saw the particle stage");
    });
});

// A sandbox script's events ("FRAME ACTION ARGS", sandbox/input.hpp) as the page's module
// takes them: [frame, method, ...arguments]. Only what the gallery's script uses.
function scriptEvents(text) {
    const codes = {"mouse-left": 1001, "mouse-middle": 1002, "mouse-right": 1003};
    const events = [];
    for (const line of text.split("\n")) {
        const words = line.replace(/#.*/, "").trim().split(/\s+/).filter(Boolean);
        if (words.length === 0) {
            continue;
        }
        const [frame, action, ...args] = words;
        if (action === "move") {
            events.push([Number(frame), "move", Number(args[0]), Number(args[1])]);
        } else if ((action === "press" || action === "release") && args[0] in codes) {
            events.push([Number(frame), action, codes[args[0]]]);
        } else {
            throw new Error(`the test reads no '${line}'`);
        }
    }
    return events;
}

describe("the page draws as the native sandbox", () => {
    // The gallery's run: seed 1, 600 frames, the cloth torn by its script. The status line is
    // text, which the page draws with the browser's font, and the Areas scene labels its areas
    // with text: those pixels are left out (its world is held to native bits by the hashes).
    for (const name of kGallery.filter((n) => n !== "areas")) {
        test(`scene ${name} after 600 frames: the native gallery's picture, pixel for pixel`, async () => {
            const other = await browser.newPage();  // a module instance of its own: one sandbox each
            await other.goto(browser.origin + "/bench.html?boxes=");
            const events = name === "ropes" ? scriptEvents(tearCloth) : [];
            const differing = await other.evaluate(async ([scene, events]) => {
                const {registerPictures} = await import("./pictures.js");
                const module = await KelvaraSandbox();
                await registerPictures(module);
                const sandbox = new module.Sandbox(1);
                sandbox.selectScene([...Array(sandbox.sceneCount()).keys()].find((i) => sandbox.sceneName(i) === scene));
                let next = 0;
                for (let frame = 0; frame < 600; ++frame) {
                    for (; next < events.length && events[next][0] <= frame; ++next) {
                        sandbox[events[next][1]](...events[next].slice(2));
                    }
                    sandbox.update();
                }
                const drawn = sandbox.draw();
                const bitmap = await createImageBitmap(await (await fetch(`gallery/${scene}.png`)).blob(),
                                                       {premultiplyAlpha: "none", colorSpaceConversion: "none"});
                const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext("2d");
                g.drawImage(bitmap, 0, 0);
                const native = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
                let count = 0;
                for (let i = 0; i < native.length; i += 4) {
                    const statusLine = (i / 4) < 22 * bitmap.width;
                    const same = native[i] === drawn[i] && native[i + 1] === drawn[i + 1] && native[i + 2] === drawn[i + 2];
                    count += same || statusLine ? 0 : 1;
                }
                return count;
            }, [name, events]);
            assert.equal(differing, 0, `${differing} pixels differ from docs/sandbox/${name}.png`);
            await other.close();
        });
    }
});

describe("the guide's first world", () => {
    test("steps and draws a ball and a box on its canvas through a layer written in JavaScript", async () => {
        const first = await browser.newPage();
        await first.goto(browser.origin + "/first-world.html");
        // lit pixels of the canvas, and the lowest lit row
        const picture = () => first.evaluate(() => {
            const canvas = document.getElementById("view");
            const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            let lit = 0;
            let lowest = -1;
            for (let i = 3; i < data.length; i += 4) {
                if (data[i] > 0) {
                    ++lit;
                    lowest = Math.floor(i / 4 / canvas.width);
                }
            }
            return {lit, lowest};
        });
        await first.waitForFunction(() => document.getElementById("view").getContext("2d")
                                              .getImageData(0, 0, 400, 400).data.some((v) => v > 0));
        const early = await picture();
        await first.waitForFunction(() => {
            const data = document.getElementById("view").getContext("2d").getImageData(0, 395, 400, 5).data;
            return data.some((v) => v > 0);
        }, null, {timeout: 30000});
        const late = await picture();
        assert.ok(early.lit > 300, `${early.lit} pixels: the ball and the box`);
        assert.ok(late.lowest > early.lowest && late.lowest >= 395, "fallen onto the floor");
        assert.deepEqual(browser.errors, []);
        await first.close();
    });
});

describe("the hashes page", () => {
    test("steps every scene to the native build's bits, in C++ and through the JavaScript interface", async () => {
        const hashes = await browser.newPage();
        await hashes.goto(browser.origin + "/hashes.html");
        await hashes.waitForFunction(() => window.kelvaraHashes?.done, null, {timeout: 120000});
        const result = await hashes.evaluate(() => window.kelvaraHashes);
        assert.equal(result.error, null);
        const native = nativeHashes();
        assert.deepEqual(result.rows.map((r) => r.scene), Object.keys(native));
        for (const row of result.rows) {
            assert.equal(row.page, native[row.scene].hash, row.scene);
            assert.equal(row.api ?? row.page, row.page, `${row.scene} through the JavaScript interface`);
        }
        assert.ok(result.rows.filter((r) => r.api).length >= 3, "the JavaScript scenes ran");
        assert.equal(await hashes.locator("#status").textContent(),
                     `All ${result.rows.length} scenes step to the same bits as native.`);
        assert.deepEqual(browser.errors, []);
        await hashes.close();
    });
});
