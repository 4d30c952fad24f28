// post.js: runs once the module's bindings are registered, before its promise resolves.
// - Gathers the names registered as "demo_SpawnBox" into namespaces: demo.SpawnBox,
//   platform.SeedRnd, web.positions, as the C++ names read kelvara::demo::SpawnBox.
// - Lays a view over each of the world's registries: w.verlets[i], w.verlets.length (the slot
//   count, as size() in C++), w.verlets.forEach(fn).
// - web.makeDrawLayer(impl), a drawing layer written in JavaScript, and web.withWorld(w, fn).
addOnPostRun(function () {
    var M = Module;
    var spaces = {demo: {}, platform: {}, web: {}};
    Object.keys(M).forEach(function (key) {
        var parts = /^(demo|platform|web)_(.+)$/.exec(key);
        if (parts) {
            spaces[parts[1]][parts[2]] = M[key];
            delete M[key];
        }
    });
    M.demo = spaces.demo;
    M.platform = spaces.platform;
    M.web = spaces.web;
    if (!M.World) {
        return;  // a module without the engine's interface (the sandbox's)
    }

    // ==== Registries ====

    var registries = ["verlets", "constraints", "solidconstraints", "polysegs", "collisionareas", "ccollisions",
                      "vcollisions", "flconstraints", "idexclusions", "idalls", "flproperties", "flreactions",
                      "physicsimages", "grids"];
    // Each element read is a new handle (null for an empty slot), which the script deletes;
    // forEach deletes the handles it hands out once the callback returns (clone() one to keep it).
    function registryView(world, name) {
        var size = function () { return world["_" + name + "Size"](); };
        var at = function (i) { return world["_" + name + "At"](i); };
        var view = {
            get length() { return size(); },
            get: at,
            forEach: function (fn) {
                for (var i = 0, n = size(); i < n; ++i) {
                    var handle = at(i);
                    try {
                        fn(handle, i);
                    } finally {
                        if (handle) {
                            handle.delete();
                        }
                    }
                }
            },
        };
        return new Proxy(view, {
            get: function (target, key) {
                if (typeof key === "string" && /^(0|[1-9][0-9]*)$/.test(key)) {
                    return at(Number(key));
                }
                return target[key];
            },
        });
    }
    registries.forEach(function (name) {
        Object.defineProperty(M.World.prototype, name, {
            get: function () { return registryView(this, name); },
            configurable: true,
        });
    });

    // ==== A drawing layer in JavaScript, and a world made current for a while ====

    var layerDefaults = {
        windowWidth: function () { return 800; },
        windowHeight: function () { return 800; },
        clearScreen: function () {},
        present: function (vsync) {},
        setColor: function (r, g, b) {},
        setAlpha: function (alpha) {},
        setBlend: function (mode) {},
        setRotation: function (degrees) {},
        setScale: function (sx, sy) {},
        drawLine: function (x1, y1, x2, y2) {},
        drawOval: function (x, y, w, h) {},
        drawPolygon: function (xy) {},
        drawImage: function (imageKey, x, y, frame) {},
        drawText: function (text, x, y) {},
    };
    // Every call the script leaves out does nothing; an 800 x 800 window unless it says otherwise.
    M.web.makeDrawLayer = function (impl) {
        return M.DrawLayer.implement(Object.assign({}, layerDefaults, impl));
    };
    // Runs fn(w) with w the current world, then makes the world current before current again.
    M.web.withWorld = function (w, fn) {
        var scope = new M.WorldScope(w);
        try {
            return fn(w);
        } finally {
            scope.delete();
        }
    };
});
