// bench.js: times the demonstration's world at a few sizes in the page (web/src/scenes.cpp,
// timeDemoSteps, the same code as the native kelvara-scenes --time) and, with ?native=1, shows
// the native times of native-timings.json beside them (scripts/web.sh --bench serves it).
const result = {done: false, rows: [], error: null};
window.kelvaraBench = result;  // for scripts/web.sh --bench

const params = new URLSearchParams(location.search);
const sizes = (params.get("boxes") ?? "1000,5000,10000").split(",").filter((s) => s !== "").map(Number)
    .filter((n) => n >= 0);
const steps = Number(params.get("steps") ?? 300);

// the native times, when the page is asked for them (?native=1): bench.mjs serves them
async function nativeTimings() {
    if (params.get("native") !== "1") {
        return {};
    }
    try {
        const response = await fetch("native-timings.json");
        return response.ok ? await response.json() : {};
    } catch {
        return {};
    }
}

async function run() {
    const [sandbox, native] = await Promise.all([KelvaraSandbox(), nativeTimings()]);
    for (const boxes of sizes) {
        await new Promise((done) => setTimeout(done, 0));
        const t = sandbox.timeSteps(boxes, steps);
        const n = native[boxes];
        const row = {...t, native_mean_ms: n?.mean_ms, native_hash: n?.hash};
        result.rows.push(row);
        const tr = document.createElement("tr");
        for (const text of [boxes, boxes * 4, t.mean_ms.toFixed(3), t.median_ms.toFixed(3),
                            n ? n.mean_ms.toFixed(3) : "", n ? (t.mean_ms / n.mean_ms).toFixed(2) + " x" : "",
                            t.hash + (n ? (n.hash === t.hash ? " (same)" : " (DIFFERENT)") : "")]) {
            const td = document.createElement("td");
            td.textContent = text;
            tr.append(td);
        }
        document.querySelector("#times tbody").append(tr);
    }
    document.getElementById("status").textContent = "Done.";
    result.done = true;
}

run().catch((error) => {
    result.error = String(error);
    result.done = true;
    document.getElementById("status").textContent = "Failed: " + error;
});
