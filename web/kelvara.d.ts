// kelvara.d.ts: the engine's JavaScript interface. The names are the C++ ones (see the
// reference); what differs is said here. Every object the module hands out is a handle that
// holds a reference to a C++ object: a script calls delete() on each handle it got once it is
// done with it (README.md, "Lifetime"). Numbers cross as JavaScript numbers: float fields keep
// float precision, int fields are truncated.

/** Makes a module instance; resolves once it is ready. Under Node.js: `require("kelvara")()`. */
declare function KelvaraModule(options?: KelvaraModule.Options): Promise<KelvaraModule.Kelvara>;

declare namespace KelvaraModule {
    /** Emscripten's module options that matter here. */
    interface Options {
        /** Where the .wasm file is, given its name and the script's folder. */
        locateFile?: (path: string, prefix: string) => string;
        /** The .wasm file's bytes, when the page has them already. */
        wasmBinary?: ArrayBuffer | Uint8Array;
    }

    /** What every object from the module is: one reference to a C++ object. */
    interface Handle {
        /** Drops this handle's reference. The object lives on while the world or another handle holds it. */
        delete(): void;
        /** A second handle to the same object, deleted on its own. */
        clone(): this;
        isDeleted(): boolean;
        /** True when both handles name the same C++ object. */
        isAliasOf(other: Handle): boolean;
        /** Deletes the handle once the current script task has finished. */
        deleteLater(): this;
    }

    /** [x, y], as Point in C++. */
    type Point = [number, number];

    /** A view of one of the world's registries: `w.verlets[i]`, `w.verlets.length` (the slot
     *  count, size() in C++), `w.verlets.forEach(fn)`. Each element read is a new handle
     *  (null for an empty slot); forEach deletes its handles after the callback. */
    interface Registry<T extends Handle> {
        readonly length: number;
        readonly [slot: number]: T | null;
        get(slot: number): T | null;
        forEach(fn: (item: T | null, slot: number) => void): void;
    }

    interface Image extends Handle {
        width: number;
        height: number;
        handlex: number;
        handley: number;
    }
    interface ImageClass {
        new (): Image;
    }

    interface Verlet extends Handle {
        X: number;
        Y: number;
        OX: number;
        OY: number;
        NX: number;
        NY: number;
        Siz: number;
        mass: number;
        fricap: number;
        index: number;
        active: number;
        ghost: number;
        done: number;
        ID: number;
        deleted: number;
        Collided: number;
        friccr: number;
        fluid: number;
        ppolyseg: number;
        flid: number;
        flrad: number;
        fllen: number;
        flflex: number;
        flflexi: number;
        ncnt: number;
        VX: number;
        VY: number;
        image: Image | null;
        angle: number;
        alph: number;
        sclx: number;
        scly: number;
        r: number;
        g: number;
        b: number;
        blendmode: number;
        hidden: number;
        fricacx: number;
        fricacy: number;
        name: string;
        replaceproperties(other: Verlet | null): number;
        setfluidproperties(fluidFlag: number, fluidRadius: number, fluidLength: number, stiffness: number,
                           stiffnessCompressed: number, fluidId: number): number;
        setposition(x: number, y: number): number;
        move(dx: number, dy: number): number;
        hide(): number;
        show(): number;
        setfriction(f: number): number;
        setmass(m: number): number;
        activate(): number;
        deactivate(): number;
        setghost(): number;
        unghost(): number;
        setradius(r: number): number;
        setvelocity(vx: number, vy: number): number;
        addvelocity(vx: number, vy: number): number;
        attachimage(img: Image | null): number;
        rotate(a: number): number;
        setangle(a: number): number;
        blend(mode: number): number;
        color(r: number, g: number, b: number): number;
        scale(sx: number, sy: number): number;
        alpha(a: number): number;
        remove(): number;
        updt(): number;
        checkverletbounds(): number;
    }
    interface VerletClass {
        /** A particle that is not registered: a template for FLReaction, Verlet.replaceproperties. */
        new (): Verlet;
        Create(x: number, y: number, radius: number, mass: number, id: number, active: number, oldOffsetX: number,
               oldOffsetY: number, friction: number, fluid: number, flrad: number, fllen: number, flflex: number,
               flflexi: number, flid: number): Verlet;
        Update(): number;
    }

    interface Constraint extends Handle {
        v1: Verlet | null;
        v2: Verlet | null;
        Length: number;
        Elasticity: number;
        breakpoint: number;
        setremove: number;
        index: number;
        caindex: number;
        solid: number;
        hidden: number;
        hide(): number;
        show(): number;
        remove(): number;
    }
    interface ConstraintClass {
        Create(v1: Verlet, v2: Verlet, elasticity: number, breakpoint: number, solid: number, length: number): Constraint;
    }

    interface Polyseg extends Handle {
        X1: number;
        Y1: number;
        X2: number;
        Y2: number;
        Friction: number;
        flipped: number;
        ID: number;
        index: number;
        v1: Verlet | null;
        v2: Verlet | null;
        setfriction(f: number): number;
        reposition(x1: number, y1: number, x2: number, y2: number): number;
        ChangeID(id: number): number;
        remove(): number;
    }
    interface PolysegClass {
        Create(x1: number, y1: number, x2: number, y2: number, friction: number, id: number): Polyseg;
    }

    interface IDexc extends Handle {
        id1: number;
        id2: number;
        remove(): number;
    }
    interface IDexcClass {
        Create(id1: number, id2: number): IDexc;
    }

    interface IDALL extends Handle {
        ID: number;
    }
    interface IDALLClass {
        Create(id: number): IDALL;
    }

    interface CollisionArea extends Handle {
        typ: number;
        x: number;
        y: number;
        radius: number;
        xlen: number;
        ylen: number;
        ID: number;
        index: number;
        resize(a: number, b: number): number;
        remove(): number;
    }
    interface CollisionAreaClass {
        Create(typ: number, x: number, y: number, id: number, size1: number, size2: number): CollisionArea;
    }

    /** A cell of the grid. Its particles (VIG in C++) are the grid's own; VIGcount says how many. */
    interface Grid extends Handle {
        x: number;
        y: number;
        VIGcount: number;
        add(v: Verlet): number;
    }
    interface GridClass {
        Active(): number;
        GridSize(): number;
        Activate(cellsize: number): number;
        Clear(): number;
        Update(): number;
        Collisions(): number;
        CollideGrid(a: Grid, b: Grid): number;
        Sort(): number;
        IsActive(): number;
    }

    interface ccollide extends Handle {
        c: Constraint | null;
        v: Verlet | null;
        cv1x: number;
        cv1y: number;
        cv2x: number;
        cv2y: number;
        vx: number;
        vy: number;
        ocv1x: number;
        ocv1y: number;
        ocv2x: number;
        ocv2y: number;
        ovx: number;
        ovy: number;
    }
    interface ccollideClass {
        Create(c: Constraint, v: Verlet, cv1x: number, cv1y: number, cv2x: number, cv2y: number, vx: number,
               vy: number): ccollide;
        clear(): number;
        update(): number;
    }

    interface vcollision extends Handle {
        index: number;
        x: number;
        y: number;
        ox: number;
        oy: number;
        vindex: number;
        vptr: Verlet | null;
    }
    interface vcollisionClass {
        Create(v: Verlet, x: number, y: number, ox: number, oy: number): vcollision;
        clear(): number;
        update(): number;
    }

    interface FLProperty extends Handle {
        frad: number;
        flen: number;
        fflex: number;
        fflexi: number;
        flid1: number;
        flid2: number;
        set(flid1: number, flid2: number, radius: number, length: number, flex: number, flexi: number): number;
        getradius(): number;
        getlength(): number;
        remove(): number;
    }
    interface FLPropertyClass {
        Create(flid1: number, flid2: number, radius: number, length: number, flex: number, flexi: number): FLProperty;
    }

    interface FLReaction extends Handle {
        v1id: number;
        v2id: number;
        v1delt: number;
        v2delt: number;
        v1cpy: Verlet | null;
        v2cpy: Verlet | null;
    }
    interface FLReactionClass {
        Create(v1id: number, v2id: number, v1delt: number, v2delt: number, v1cpy: Verlet | null,
               v2cpy: Verlet | null): FLReaction;
        react(first: Verlet, second: Verlet, r: FLReaction): number;
    }

    interface flconstraint extends Handle {
        index: number;
        length: number;
        elasticity: number;
        elasticityi: number;
        v1: Verlet | null;
        v2: Verlet | null;
        v1v2flag: number;
        mass: number;
        remove(): number;
    }
    interface flconstraintClass {
        Create(v1: Verlet, v2: Verlet, length: number, elasticity: number, elasticityi: number,
               v1v2flag: number): flconstraint;
        update(): number;
    }

    interface PhysicsImage extends Handle {
        c: Constraint | null;
        rotationoffset: number;
        image: Image | null;
        alph: number;
        r: number;
        g: number;
        b: number;
        sclx: number;
        scly: number;
        blendmode: number;
        rotate(degrees: number): number;
        scale(sx: number, sy: number): number;
        alpha(a: number): number;
        blend(mode: number): number;
        color(r: number, g: number, b: number): number;
        remove(): number;
    }
    interface PhysicsImageClass {
        Create(c: Constraint, image: Image | null, r: number, g: number, b: number, alpha: number, sclx: number,
               scly: number, blendmode: number, autorotate: number): PhysicsImage;
    }

    interface World extends Handle {
        boundleft: number;
        boundtop: number;
        boundright: number;
        boundbottom: number;
        gravityx: number;
        gravityy: number;
        damping: number;
        iterations: number;
        threads: number;
        maxsize: number;
        debugmode: number;
        collisionstiffness: number;
        camx: number;
        camy: number;
        zoomx: number;
        zoomy: number;
        zoomcenterx: number;
        zoomcentery: number;
        intersectx: number;
        intersecty: number;
        intersectua: number;
        intersectub: number;
        verletcount: number;
        constraintcount: number;
        solidcount: number;
        polysegcount: number;
        collisionareacount: number;
        ccollisioncount: number;
        vcollisioncount: number;
        flconstraintcount: number;
        gridsize: number;
        gridcolumns: number;
        gridrows: number;
        gridactive: number;
        readonly verlets: Registry<Verlet>;
        readonly constraints: Registry<Constraint>;
        readonly solidconstraints: Registry<Constraint>;
        readonly polysegs: Registry<Polyseg>;
        readonly collisionareas: Registry<CollisionArea>;
        readonly ccollisions: Registry<ccollide>;
        readonly vcollisions: Registry<vcollision>;
        readonly flconstraints: Registry<flconstraint>;
        readonly idexclusions: Registry<IDexc>;
        readonly idalls: Registry<IDALL>;
        readonly flproperties: Registry<FLProperty>;
        readonly flreactions: Registry<FLReaction>;
        readonly physicsimages: Registry<PhysicsImage>;
        readonly grids: Registry<Grid>;
    }
    interface WorldClass {
        /** A world of its own, current only inside a WorldScope (or web.withWorld). */
        new (): World;
    }
    interface WorldScope extends Handle {}
    interface WorldScopeClass {
        /** Makes `w` the current world until delete(); scopes end in the reverse order of their making. */
        new (w: World): WorldScope;
    }

    /** The drawing layer. A script writes its own with web.makeDrawLayer. */
    interface DrawLayer extends Handle {
        windowWidth(): number;
        windowHeight(): number;
    }
    /** The calls of a drawing layer written in JavaScript; each one left out does nothing. */
    interface DrawLayerCalls {
        windowWidth?(): number;
        windowHeight?(): number;
        clearScreen?(): void;
        present?(vsync: boolean): void;
        setColor?(r: number, g: number, b: number): void;
        setAlpha?(alpha: number): void;
        setBlend?(mode: number): void;
        setRotation?(degrees: number): void;
        setScale?(sx: number, sy: number): void;
        drawLine?(x1: number, y1: number, x2: number, y2: number): void;
        drawOval?(x: number, y: number, w: number, h: number): void;
        drawPolygon?(xy: number[]): void;
        /** `imageKey` is what web.imageKey gives for the picture. */
        drawImage?(imageKey: number, x: number, y: number, frame: number): void;
        drawText?(text: string, x: number, y: number): void;
    }
    interface DrawLayerClass {
        implement(calls: Required<DrawLayerCalls>): DrawLayer;
        extend(name: string, calls: object): new () => DrawLayer;
    }
    interface NullDrawLayerClass {
        new (width: number, height: number): DrawLayer;
    }
    interface DrawLayerScope extends Handle {}
    interface DrawLayerScopeClass {
        /** Installs `layer` until delete(), which restores the layer before. */
        new (layer: DrawLayer): DrawLayerScope;
    }

    interface PairSearchValue {
        readonly value: number;
    }

    interface Kelvara {
        Image: ImageClass;
        Verlet: VerletClass;
        Constraint: ConstraintClass;
        Polyseg: PolysegClass;
        IDexc: IDexcClass;
        IDALL: IDALLClass;
        CollisionArea: CollisionAreaClass;
        Grid: GridClass;
        ccollide: ccollideClass;
        vcollision: vcollisionClass;
        FLProperty: FLPropertyClass;
        FLReaction: FLReactionClass;
        flconstraint: flconstraintClass;
        PhysicsImage: PhysicsImageClass;
        World: WorldClass;
        WorldScope: WorldScopeClass;
        DrawLayer: DrawLayerClass;
        NullDrawLayer: NullDrawLayerClass;
        DrawLayerScope: DrawLayerScopeClass;

        /** The current world, good while that world lives; deleting this handle leaves the world. */
        world(): World;
        InitWorld(): number;
        SetBounds(x: number, y: number, w: number, h: number): number;
        SetZoom(zx: number, zy: number): number;
        MoveCamera(dx: number, dy: number): number;
        SetCamera(x: number, y: number): number;
        /** Stepping in the module is on one thread whatever the count; results are the same. */
        SetThreads(count: number): number;
        UpdateWorld(steps: number): number;
        FindVerlet(name: string): Verlet | null;
        CollideVerlets(a: Verlet, b: Verlet): number;
        UpdateConstraints(): number;
        CollideConstraints(): number;
        CollidePolysegs(): number;
        CollideVerletPolysegs(v: Verlet): number;
        RotatePolyseg(seg: Polyseg, angle: number, cx: number, cy: number): number;
        AddIDExclusion(id1: number, id2: number): IDexc;
        AddIDALL(id: number): IDALL;
        SegmentsIntersect(x1: number, y1: number, x2: number, y2: number, x3: number, y3: number, x4: number,
                          y4: number): number;
        LineCircleIntersections(p1: Point, p2: Point, centre: Point, radius: number): Point[];
        PushOutOfCircle(cx: number, cy: number, px: number, py: number, radius: number): Point;
        PointAwayFrom(x: number, y: number, fromx: number, fromy: number, distance: number): Point;
        EdgeCrossesRay(x1: number, y1: number, x2: number, y2: number, px: number, py: number): number;
        /** The polygon as [x0, y0, x1, y1, ...]. */
        PointInPolygon(px: number, py: number, polygon: number[]): number;
        DrawWorld(): number;
        DrawConstraints(): number;
        DrawVerlets(): number;
        DrawPolysegs(): number;
        DrawPhysicsImages(): number;
        DrawImageZoomed(image: Image | null, x: number, y: number, frame: number): number;
        DrawImageOnScreen(image: Image | null, x: number, y: number, frame: number): number;
        DrawVerletOval(x: number, y: number, rx: number, ry: number): number;
        DrawLineZoomed(x1: number, y1: number, x2: number, y2: number): number;
        /** Installs a drawing layer (null: the null layer); the script keeps it alive meanwhile. */
        setDrawLayer(layer: DrawLayer | null): void;
        /** "major.minor.patch" */
        kVersionString: string;

        /** The demonstration's scene (main/ in C++). */
        demo: {
            PairSearch: {Grid: PairSearchValue; AllPairs: PairSearchValue};
            kWindowWidth: number;
            kWindowHeight: number;
            setUpWorld(search: PairSearchValue): void;
            setUpWorldWithoutDisplay(w: World, search: PairSearchValue): void;
            /** One demonstration box, drawn from the program's generator (platform.SeedRnd). */
            SpawnBox(boxcount: number, blockimage: Image | null): void;
            /** The determinism test's hash of every particle's position bits, as 16 hex digits. */
            PositionsHash(w: World): string;
        };
        /** The demonstration's random numbers; seeds are whole numbers up to 2^53. */
        platform: {
            Random: new (seed: number) => Random;
            SeedRnd(seed: number): void;
            Rnd(min: number, max: number): number;
        };
        /** What a page needs beyond the C++ interface. */
        web: {
            /** x0, y0, x1, y1, ... of the registered particles: a view into the module's memory,
             *  good until the next call or until the memory grows; slice() keeps a copy. */
            positions(w: World): Float32Array;
            /** The key drawImage is called with for this picture (0 for none). */
            imageKey(image: Image | null): number;
            makeDrawLayer(calls: DrawLayerCalls): DrawLayer;
            /** Runs fn(w) with `w` the current world, then restores the world before. */
            withWorld<T>(w: World, fn: (w: World) => T): T;
        };
    }

    interface Random extends Handle {
        uniform(min: number, max: number): number;
    }
}

export = KelvaraModule;
