// guide.test.mjs: the web page of the guide (docs/guide/web.md) cannot drift from the engine:
// each `js NAME` block runs under Node.js, with require("kelvara") the built package, and
// prints the `text` block under it; its page is the file web/sandbox/first-world.html.
import assert from "node:assert/strict";
import {readFileSync} from "node:fs";
import {createRequire} from "node:module";
import {join} from "node:path";
import {describe, test} from "node:test";

import {root, webBuild} from "./support.mjs";

const guide = readFileSync(join(root, "docs/guide/web.md"), "utf8");
const fenced = [...guide.matchAll(/^```(\w*)( \w+)?\n([\s\S]*?)^```$/gm)].map((m) => ({
    kind: m[1],
    name: m[2]?.trim(),
    body: m[3],
}));

const packageRequire = createRequire(join(webBuild, "package/"));
const AsyncFunction = Object.getPrototypeOf(async function () {}).constructor;

// Runs a program of the guide with its own console.log, and gives what it printed.
async function run(body) {
    const printed = [];
    const require = (name) => packageRequire(name === "kelvara" ? "./dist/kelvara.js" : name);
    const console = {log: (...parts) => printed.push(parts.join(" "))};
    await new AsyncFunction("require", "console", body)(require, console);
    return printed.join("\n") + "\n";
}

describe("the web guide", () => {
    const programs = fenced.filter((b) => b.kind === "js" && b.name);
    test("has programs, each followed by what it prints", () => {
        assert.ok(programs.length >= 3, `${programs.length} programs`);
        for (const p of programs) {
            const next = fenced[fenced.indexOf(p) + 1];
            assert.equal(next?.kind, "text", `${p.name} is followed by its output`);
        }
    });
    for (const p of programs) {
        test(`program ${p.name} prints what the guide shows`, async () => {
            const expected = fenced[fenced.indexOf(p) + 1].body;
            assert.equal(await run(p.body), expected);
        });
    }
    test("its page is web/sandbox/first-world.html", () => {
        const pages = fenced.filter((b) => b.kind === "html");
        assert.equal(pages.length, 1);
        assert.equal(pages[0].body, readFileSync(join(root, "web/sandbox/first-world.html"), "utf8"));
    });
});
