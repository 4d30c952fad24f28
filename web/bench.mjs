// bench.mjs: the step's time of the demonstration's world in Chromium beside the native one
// (scripts/web.sh --bench). For each box count the native program (kelvara-scenes --time) and
// then the page (bench.html) build the same world and time 300 steps on one thread; prints
// both, their ratio and whether both worlds ended with the same hash, as a Markdown table.
//
//   node web/bench.mjs 1000,5000,10000
import {nativeBuild, openBrowser, runNative} from "./test/support.mjs";

const sizes = (process.argv[2] ?? "1000,5000,10000").split(",").map(Number);
const steps = 300;

const native = {};
for (const boxes of sizes) {
    const [t] = runNative("--time", String(boxes), "--steps", String(steps));
    native[boxes] = t;
    console.error(`native ${boxes} boxes: ${t.mean_ms.toFixed(3)} ms (${nativeBuild})`);
}

const browser = await openBrowser({"/native-timings.json": JSON.stringify(native)});
try {
    const page = await browser.newPage();
    const version = await page.evaluate(() => navigator.userAgent.match(/Chrome\/[\d.]+/)?.[0] ?? navigator.userAgent);
    await page.goto(`${browser.origin}/bench.html?boxes=${sizes.join(",")}&steps=${steps}&native=1`);
    await page.waitForFunction(() => window.kelvaraBench?.done, null, {timeout: 0, polling: 1000});
    const result = await page.evaluate(() => window.kelvaraBench);
    if (result.error) {
        throw new Error(result.error);
    }
    console.log(`| boxes | particles | native ms/step | ${version} ms/step | page / native | same hash |`);
    console.log("| ---: | ---: | ---: | ---: | ---: | :---: |");
    for (const row of result.rows) {
        const n = native[row.boxes];
        console.log(`| ${row.boxes} | ${row.boxes * 4} | ${n.mean_ms.toFixed(3)} | ${row.mean_ms.toFixed(3)} | ` +
                    `${(row.mean_ms / n.mean_ms).toFixed(2)} | ${row.hash === n.hash ? "yes" : "NO"} |`);
    }
} finally {
    await browser.close();
}
