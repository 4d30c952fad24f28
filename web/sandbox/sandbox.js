// sandbox.js: the sandbox page. The sandbox's world is stepped and drawn by the WebAssembly
// module (kelvara-sandbox.js) into the headless layer's pixels, which go onto the canvas every
// frame; the page's keys, buttons, pointer and wheel become the sandbox's input events.
import {registerPictures} from "./pictures.js";
import {readStageTimes, totalMs} from "./timings.js";

const kSeed = 20240601;        // every scene is built from the same numbers, so a reset replays it
const kMouseCodes = [1001, 1002, 1003];  // left, middle, right (sandbox/input.hpp)
const kKeyCodes = {" ": 32, ".": 46, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40};
const kHistory = 240;          // step totals in the plot
const kPanelEvery = 10;        // frames between two updates of the numbers

const $ = (id) => document.getElementById(id);
const page = {module: null, sandbox: null, frames: 0, errors: []};
window.kelvaraSandbox = page;  // for the browser tests and the console

// The sandbox's code of a key: sandbox/input.hpp numbers them as the platform does (letters
// and digits by their capital ASCII code); 0 for a key it has no use for.
function keyCode(key) {
    if (key in kKeyCodes) {
        return kKeyCodes[key];
    }
    if (/^[0-9a-zA-Z]$/.test(key)) {
        return key.toUpperCase().charCodeAt(0);
    }
    return 0;
}

// ==== The panel ====

function buildSceneList(sandbox) {
    const list = $("scenes");
    list.replaceChildren();
    for (let i = 0; i < sandbox.sceneCount(); ++i) {
        const item = document.createElement("li");
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = sandbox.sceneTitle(i);
        button.dataset.scene = sandbox.sceneName(i);
        button.addEventListener("click", () => selectScene(i));
        item.append(button);
        list.append(item);
    }
}

function buildParams(sandbox) {
    const box = $("params");
    box.replaceChildren();
    sandbox.params().forEach((p, i) => {
        const label = document.createElement("label");
        const name = document.createElement("span");
        name.textContent = p.label;
        const slider = document.createElement("input");
        slider.type = "range";
        slider.min = p.min;
        slider.max = p.max;
        slider.step = p.whole ? 1 : (p.max - p.min) / 200;
        slider.value = p.value;
        const value = document.createElement("span");
        const show = () => { value.textContent = p.whole ? String(Math.round(slider.value)) : Number(slider.value).toFixed(3); };
        slider.addEventListener("input", () => {
            sandbox.setParam(i, Number(slider.value));
            show();
        });
        show();
        label.append(name, slider, value);
        box.append(label);
    });
    if (!box.children.length) {
        box.textContent = "none";
    }
}

function showScene(sandbox) {
    const current = sandbox.sceneIndex();
    [...$("scenes").children].forEach((item, i) => item.classList.toggle("current", i === current));
    buildParams(sandbox);
}

function fillTable(table, rows) {
    const body = table.tBodies[0];
    body.replaceChildren(...rows.map(([name, value]) => {
        const row = document.createElement("tr");
        const a = document.createElement("td");
        const b = document.createElement("td");
        a.textContent = name;
        b.textContent = value;
        b.className = "number";
        row.append(a, b);
        return row;
    }));
}

const history = [];

function drawHistory() {
    const canvas = $("history");
    const g = canvas.getContext("2d");
    g.clearRect(0, 0, canvas.width, canvas.height);
    const top = Math.max(0.05, ...history);
    g.strokeStyle = "#7c7";
    g.beginPath();
    history.forEach((ms, i) => {
        const x = (i / (kHistory - 1)) * canvas.width;
        const y = canvas.height - (ms / top) * (canvas.height - 2);
        i === 0 ? g.moveTo(x, y) : g.lineTo(x, y);
    });
    g.stroke();
    g.fillStyle = "#aaa";
    g.fillText(top.toFixed(2) + " ms", 4, 10);
}

function updatePanel(sandbox) {
    const stages = readStageTimes(sandbox);
    fillTable($("stages"), [...stages.map((s) => [s.name, s.ms.toFixed(3) + " ms"]),
                            ["total", totalMs(stages).toFixed(3) + " ms"]]);
    const c = sandbox.counts();
    fillTable($("counts"), [["steps", String(sandbox.steps())], ["particles", c.particles],
                            ["constraints", c.constraints], ["solid", c.solid], ["segments", c.segments],
                            ["wall contacts", c.wallContacts], ["segment contacts", c.segmentContacts],
                            ["pair contacts", c.pairContacts], ["fluid links", c.fluidLinks],
                            ["reactions", c.reactions], ["broken", c.breaks]]);
    const claim = sandbox.claim();
    $("claim").textContent = claim.text + ": " + (claim.holds ? "holds" : "does not hold yet");
    $("claim").className = claim.holds ? "holds" : "fails";
    $("pause").textContent = sandbox.paused() ? "Resume" : "Pause";
    $("debug").checked = sandbox.debugDrawing();
    $("grid").checked = sandbox.gridOn();
    drawHistory();
}

// ==== Input ====

function canvasPoint(canvas, event) {
    const box = canvas.getBoundingClientRect();
    return [(event.clientX - box.left) * (canvas.width / box.width),
            (event.clientY - box.top) * (canvas.height / box.height)];
}

function listen(canvas, sandbox) {
    canvas.addEventListener("pointermove", (e) => sandbox.move(...canvasPoint(canvas, e)));
    canvas.addEventListener("pointerdown", (e) => {
        if (e.button > 2) {
            return;
        }
        canvas.focus();
        canvas.setPointerCapture(e.pointerId);  // a drag that leaves the canvas still ends
        sandbox.move(...canvasPoint(canvas, e));
        sandbox.press(kMouseCodes[e.button]);
        e.preventDefault();
    });
    canvas.addEventListener("pointerup", (e) => {
        if (e.button <= 2) {
            sandbox.move(...canvasPoint(canvas, e));
            sandbox.release(kMouseCodes[e.button]);
        }
    });
    canvas.addEventListener("contextmenu", (e) => e.preventDefault());
    canvas.addEventListener("wheel", (e) => {
        sandbox.move(...canvasPoint(canvas, e));
        sandbox.wheel(e.deltaY < 0 ? 1 : -1);  // away from the user zooms in
        e.preventDefault();
    }, {passive: false});
    window.addEventListener("keydown", (e) => {
        const code = keyCode(e.key);
        if (code === 0 || e.target instanceof HTMLInputElement || e.ctrlKey || e.metaKey || e.altKey) {
            return;
        }
        const scene = sandbox.sceneIndex();
        sandbox.press(code);
        if (sandbox.sceneIndex() !== scene || code === 82) {  // a number key or R built a scene
            showScene(sandbox);
        }
        e.preventDefault();
    });
    window.addEventListener("keyup", (e) => {
        const code = keyCode(e.key);
        if (code !== 0) {
            sandbox.release(code);
        }
    });
    $("pause").addEventListener("click", () => sandbox.setPaused(!sandbox.paused()));
    $("step").addEventListener("click", () => sandbox.stepOnce());
    $("reset").addEventListener("click", () => {
        sandbox.reset();
        showScene(sandbox);
    });
    $("debug").addEventListener("change", (e) => sandbox.setDebugDrawing(e.target.checked));
    $("grid").addEventListener("change", (e) => sandbox.setGrid(e.target.checked));
}

function selectScene(i) {
    page.sandbox.selectScene(i);
    showScene(page.sandbox);
}

// ==== The frame loop ====

function frame(canvas, g, picture) {
    const sandbox = page.sandbox;
    sandbox.update();
    picture.data.set(sandbox.draw());
    g.putImageData(picture, 0, 0);
    history.push(totalMs(readStageTimes(sandbox)));
    if (history.length > kHistory) {
        history.shift();
    }
    if (page.frames % kPanelEvery === 0) {
        updatePanel(sandbox);
    }
    ++page.frames;
    requestAnimationFrame(() => frame(canvas, g, picture));
}

async function start() {
    const module = await KelvaraSandbox();
    await registerPictures(module);
    const sandbox = new module.Sandbox(kSeed);
    page.module = module;
    page.sandbox = sandbox;
    const canvas = $("view");
    const size = sandbox.canvasSize();
    canvas.width = size;
    canvas.height = size;
    const g = canvas.getContext("2d");
    buildSceneList(sandbox);
    showScene(sandbox);
    listen(canvas, sandbox);
    $("status").textContent = "WebAssembly, one thread" + (crossOriginIsolated ? "" : " (coarse clock: timings in 0.1 ms steps)");
    requestAnimationFrame(() => frame(canvas, g, new ImageData(size, size)));
}

start().catch((error) => {
    page.errors.push(String(error));
    $("status").textContent = "The sandbox could not start: " + error;
    console.error(error);
});
