// serve.mjs: serves a folder (the built page, build/web/site) on 127.0.0.1 only, with nothing
// but the folder's own files. Sent with the headers that isolate the page from other origins,
// which give its clock microsecond steps (the stage timings need them) and cost nothing here:
// every file comes from this server.
//
//   node web/serve.mjs FOLDER [PORT]    PORT 0 picks a free one; the address is printed
import {createServer} from "node:http";
import {readFile, realpath} from "node:fs/promises";
import {extname, resolve, sep} from "node:path";

const kTypes = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".wasm": "application/wasm",
    ".png": "image/png",
};

// The file under `root` that `url` names, or null for one outside it or of a type not served.
async function fileFor(root, url) {
    let path;
    try {
        path = decodeURIComponent(new URL(url, "http://127.0.0.1").pathname);
    } catch {
        return null;
    }
    if (path.endsWith("/")) {
        path += "index.html";
    }
    const full = resolve(root, "." + path);
    if (!(extname(full) in kTypes)) {
        return null;
    }
    try {
        const real = await realpath(full);
        return real === root || real.startsWith(root + sep) ? real : null;
    } catch {
        return null;
    }
}

const kHeaders = {
    "Cache-Control": "no-store",
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
};

/// Serves `folder` on 127.0.0.1:`port` (0: a free port); `extra` maps paths ("/x.json") to
/// contents served from memory beside the folder's files. Resolves to the listening server.
export async function serve(folder, port, extra = {}) {
    const root = await realpath(folder);
    const server = createServer(async (request, response) => {
        const reading = request.method === "GET" || request.method === "HEAD";
        const path = reading ? new URL(request.url, "http://127.0.0.1").pathname : "";
        let body = reading && path in extra ? Buffer.from(extra[path]) : null;
        const file = reading && !body ? await fileFor(root, request.url) : null;
        try {
            body ??= file ? await readFile(file) : null;
        } catch {
            body = null;
        }
        if (!body) {
            response.writeHead(404, {"Content-Type": "text/plain"}).end("not found\n");
            return;
        }
        response.writeHead(200, {"Content-Type": kTypes[extname(file ?? path)] ?? "application/octet-stream", ...kHeaders});
        response.end(request.method === "HEAD" ? undefined : body);
    });
    await new Promise((done, fail) => {
        server.once("error", fail);
        server.listen(port, "127.0.0.1", done);
    });
    return server;
}

if (import.meta.url === `file://${process.argv[1]}`) {
    const [folder, portText = "8080"] = process.argv.slice(2);
    const port = Number(portText);
    if (!folder || !Number.isInteger(port) || port < 0 || port > 65535) {
        console.error("usage: node serve.mjs FOLDER [PORT]");
        process.exit(2);
    }
    try {
        const server = await serve(folder, port);
        console.log(`serving ${folder} at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
    } catch (error) {
        const why = error.code === "EADDRINUSE" ? `port ${port} is taken` : error.message;
        console.error(`serve.mjs: cannot serve ${folder}: ${why}`);
        process.exit(1);
    }
}
