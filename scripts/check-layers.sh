#!/usr/bin/env bash
# check-layers.sh: checks that the engine's includes follow its one dependency direction.
# Usage: scripts/check-layers.sh [ROOT]   (default: the top of this tree)
#
# Under engine/src each folder may include only itself and the folders below it:
#     core  <-  rules  <-  grid, solver  <-  step  <-  state  <-  the public units (engine/src/*.cpp)
# so core includes core; rules core and rules; grid core, rules and grid; solver core, rules
# and solver; step all four and itself; state (snapshots, which read everything) all five and
# itself; the units anything. Every one of them may include the
# public headers (<kelvara/...>). The public headers (engine/include/kelvara) include only each
# other and the standard library, never an internal header. Outside the engine only tests/,
# bench/ and the fuzz target reach the internals; platform/ may take core/ (the lane types).
# Any include against this is listed with its file and line, and the script fails.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
python3 - "$root" <<'PY'
import os, re, sys
root = sys.argv[1]
src = os.path.join(root, "engine", "src")
allowed = {
    "core": {"core"},
    "rules": {"core", "rules"},
    "grid": {"core", "rules", "grid"},
    "solver": {"core", "rules", "solver"},
    "step": {"core", "rules", "grid", "solver", "step"},
    "state": {"core", "rules", "grid", "solver", "step", "state"},
    "": {"core", "rules", "grid", "solver", "step", "state"},  # the public units
}
quoted = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
angled = re.compile(r'^\s*#\s*include\s+<(kelvara/[^>]+)>')
faults = []

def sources(folder):
    for base, _, files in os.walk(folder):
        for name in sorted(files):
            if name.endswith((".hpp", ".cpp", ".h", ".in")):
                yield os.path.join(base, name)

def check(path, may_include, public_only=False):
    rel = os.path.relpath(path, root)
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = quoted.match(line)
            if m:
                target = m.group(1)
                layer = target.split("/")[0] if "/" in target else None
                if public_only or layer not in may_include:
                    faults.append(f"{rel}:{number}: includes \"{target}\"")
            m = angled.match(line)
            if m and m.group(1).startswith("kelvara/detail/"):
                faults.append(f"{rel}:{number}: includes <{m.group(1)}>")

if not os.path.isdir(src):
    sys.exit(f"check-layers: no engine/src under {root}")
for path in sources(src):
    rel = os.path.relpath(path, src)
    layer = rel.split(os.sep)[0] if os.sep in rel else ""
    if layer not in allowed:
        faults.append(f"{os.path.relpath(path, root)}: a folder the layers do not name")
        continue
    check(path, allowed[layer])
for path in sources(os.path.join(root, "engine", "include")):
    check(path, set(), public_only=True)
# outside the engine: what each folder may reach of its internals
for folder, may in (("platform", {"core"}), ("main", set()), ("examples", set()), ("sandbox", set())):
    for path in sources(os.path.join(root, folder)):
        with open(path, encoding="utf-8") as f:
            for number, line in enumerate(f, 1):
                m = quoted.match(line)
                if m and m.group(1).split("/")[0] in allowed and m.group(1).split("/")[0] not in may and "/" in m.group(1):
                    faults.append(f"{os.path.relpath(path, root)}:{number}: includes the engine's \"{m.group(1)}\"")
if faults:
    print("check-layers: includes against the dependency direction (docs/architecture.md, Layers):")
    for fault in faults:
        print("  " + fault)
    sys.exit(1)
print("check-layers: the engine's includes follow core <- rules <- grid, solver <- step <- state <- units")
PY
