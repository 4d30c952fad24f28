// pre.js: runs first inside the module's factory. Under Node.js the module reads its .wasm
// file itself, from beside this script or where locateFile says: this Emscripten would try
// fetch(), which reads no files.
if (typeof process === "object" && process.versions && process.versions.node && !Module["wasmBinary"] &&
    typeof require === "function") {
    Module["wasmBinary"] = require("fs").readFileSync(
        Module["locateFile"] ? Module["locateFile"]("@KELVARA_WASM_FILE@", "")
                             : require("path").join(__dirname, "@KELVARA_WASM_FILE@"));
}
