// hashes.js: steps every hashed scene in the page and shows its hash beside the native one.
// The native hashes come from native-hashes.json, which scripts/web.sh writes into the site
// from the native program (kelvara-scenes --hashes); without it the column stays empty.
import {apiScenes} from "./api_scenes.mjs";

const result = {done: false, rows: [], error: null};
window.kelvaraHashes = result;  // for the browser tests

async function nativeHashes() {
    try {
        const response = await fetch("native-hashes.json");
        return response.ok ? await response.json() : {};
    } catch {
        return {};
    }
}

function addRow(row) {
    const tr = document.createElement("tr");
    const same = row.native === undefined ? "" : row.page === row.native && (row.api ?? row.page) === row.page;
    for (const text of [row.scene, row.particles, row.page, row.api ?? "", row.native ?? "",
                        same === "" ? "" : same ? "same" : "DIFFERENT"]) {
        const td = document.createElement("td");
        td.textContent = text;
        tr.append(td);
    }
    document.querySelector("#hashes tbody").append(tr);
}

// One scene a task, so the table fills in as the scenes finish.
const nextTask = () => new Promise((done) => setTimeout(done, 0));

async function run() {
    const [sandbox, engine, native] = await Promise.all([KelvaraSandbox(), KelvaraModule(), nativeHashes()]);
    for (const scene of sandbox.sceneNames()) {
        await nextTask();
        const r = sandbox.runScene(scene, 1);
        const row = {scene, particles: r.particles, page: r.hash, native: native[scene]?.hash};
        if (scene in apiScenes) {
            row.api = apiScenes[scene](engine);
        }
        result.rows.push(row);
        addRow(row);
    }
    const compared = result.rows.filter((r) => r.native !== undefined);
    const differ = compared.filter((r) => r.page !== r.native || (r.api ?? r.page) !== r.page);
    document.getElementById("status").textContent = compared.length === 0
        ? "No native hashes to compare with (scripts/web.sh --serve writes them)."
        : differ.length === 0 ? `All ${compared.length} scenes step to the same bits as native.`
                              : `${differ.length} of ${compared.length} scenes differ from native.`;
    result.done = true;
}

run().catch((error) => {
    result.error = String(error);
    result.done = true;
    document.getElementById("status").textContent = "Failed: " + error;
    console.error(error);
});
