// support.mjs: what the web tests share: where the builds are, the modules, the native
// program, and Chromium driven by Playwright.
//
// KELVARA_WEB_BUILD      the Emscripten build (default build/web)
// KELVARA_WEB_NATIVE     the native build of web/ with kelvara-scenes (default build/web-native)
// KELVARA_CHROMIUM       the browser to drive (default: chromium, chromium-browser or
//                        google-chrome, the first found on PATH)
import {execFileSync} from "node:child_process";
import {accessSync, constants, readFileSync} from "node:fs";
import {createRequire} from "node:module";
import {delimiter, dirname, join, resolve} from "node:path";
import {fileURLToPath} from "node:url";

import {serve} from "../serve.mjs";

const require = createRequire(import.meta.url);
export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const webBuild = resolve(root, process.env.KELVARA_WEB_BUILD ?? "build/web");
export const nativeBuild = resolve(root, process.env.KELVARA_WEB_NATIVE ?? "build/web-native");
export const site = join(webBuild, "site");

/// The engine's module (the npm package's) and the sandbox's, each a fresh instance.
export const loadEngine = () => require(join(webBuild, "package/dist/kelvara.js"))();
export const loadSandbox = () => require(join(site, "kelvara-sandbox.js"))();

/// What the native program prints: one JSON object a line.
export function runNative(...args) {
    const out = execFileSync(join(nativeBuild, "kelvara-scenes"), args, {encoding: "utf8"});
    return out.trim().split("\n").map((line) => JSON.parse(line));
}

/// The native hashes by scene name, as hashes.html reads them from native-hashes.json.
export function nativeHashes() {
    return Object.fromEntries(runNative("--hashes").map((r) => [r.scene, r]));
}

/// The hashes the determinism test records, read from it (kGridSceneHash, ...), lower case.
export function recordedHashes() {
    const text = readFileSync(join(root, "tests/determinism_test.cpp"), "utf8");
    const read = (name) => {
        const m = new RegExp(`${name}\\s*=\\s*0x([0-9A-Fa-f]{16})ULL`).exec(text);
        if (!m) {
            throw new Error(`${name} not found in tests/determinism_test.cpp`);
        }
        return m[1].toLowerCase();
    };
    return {"grid-2000": read("kGridSceneHash"), "all-pairs-300": read("kAllPairsSceneHash")};
}

// ==== Chromium ====

export function findChromium() {
    if (process.env.KELVARA_CHROMIUM) {
        return process.env.KELVARA_CHROMIUM;
    }
    for (const dir of (process.env.PATH ?? "").split(delimiter)) {
        for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
            try {
                accessSync(join(dir, name), constants.X_OK);
                return join(dir, name);
            } catch {
                // not here
            }
        }
    }
    return null;
}

// Without the background services Chromium reaches for hosts a closed network refuses.
const kChromiumFlags = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync", "--disable-default-apps"];

/// The built site served on a free local port, and Chromium on it; `extra` files served
/// beside the site's (serve.mjs). Every request that leaves the server is refused and kept in
/// `outside`; console errors and page errors are kept in `errors`.
export async function openBrowser(extra = {}) {
    const {chromium} = await import("playwright-core");
    const executablePath = findChromium();
    if (!executablePath) {
        throw new Error("no chromium on PATH (apt-get install chromium, or set KELVARA_CHROMIUM)");
    }
    const server = await serve(site, 0, extra);
    const origin = `http://127.0.0.1:${server.address().port}`;
    const browser = await chromium.launch({executablePath, args: kChromiumFlags});
    const context = await browser.newContext({viewport: {width: 1200, height: 860}});
    const outside = [];
    await context.route("**/*", (route) => {
        const url = route.request().url();
        if (url.startsWith(origin + "/") || url.startsWith("data:")) {
            return route.continue();
        }
        outside.push(url);
        return route.abort();
    });
    const errors = [];
    const watch = (page) => {
        page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
        page.on("pageerror", (e) => errors.push(e.message));
        page.on("requestfailed", (r) => errors.push(`request failed: ${r.url()}`));
        page.on("response", (r) => r.status() >= 400 && errors.push(`${r.status()}: ${r.url()}`));
        return page;
    };
    return {
        origin,
        outside,
        errors,
        newPage: async () => watch(await context.newPage()),
        close: async () => {
            await browser.close();
            await new Promise((done) => server.close(done));
        },
    };
}
