#!/usr/bin/env python3
"""Checks that the libraries under src/ depend on each other as src/CMakeLists.txt declares.

Every library exports the same include root, so an include of a header from a library the
including one does not link compiles silently. This fails when:
  - a file includes a header of a library its own library does not depend on, directly or
    through the libraries it depends on;
  - a library declares a library it never includes (a stale dependency);
  - a library depends on one declared after it (the declaration order is the layer order,
    bottom first);
  - a source with a header of its name does not include that header first. Compiled alone,
    the source then shows that its header compiles on its own, so the header check compiles
    only the headers without such a source.
Run from anywhere: scripts/check-layers.py [source-root]
"""

import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s+["<]([^">]+)[">]')
LIBRARY = re.compile(r"holvik_library\(([^)]*)\)", re.S)


def libraries(cmake_file):
    """The libraries in declaration order: name -> (folder, declared library dependencies)."""
    text = re.sub(r"#[^\n]*", "", cmake_file.read_text())
    found = {}
    for match in LIBRARY.finditer(text):
        words = match.group(1).split()
        name, folder, deps, key = words[0], None, [], None
        for word in words[1:]:
            if word in ("DIR", "DEPS", "EXTRA"):
                key = word
            elif key == "DIR":
                folder = word
            elif key == "DEPS":
                deps.append(word)
        found[name] = (folder, deps)
    # Outside targets (Qt, FFmpeg, resources) are not layers.
    return {name: (folder, [d for d in deps if d in found]) for name, (folder, deps) in found.items()}


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    src = root / "src"
    libs = libraries(src / "CMakeLists.txt")
    order = list(libs)
    by_folder = {folder: name for name, (folder, _) in libs.items()}
    errors = []

    for name, (_, deps) in libs.items():
        for dep in deps:
            if order.index(dep) > order.index(name):
                errors.append(f"src/CMakeLists.txt: {name} depends on {dep}, which is declared above it")

    reach = {}
    for name in order:  # bottom first, so every dependency's reach is known already
        seen = set()
        for dep in libs[name][1]:
            if dep in reach:
                seen |= {dep} | reach[dep]
        reach[name] = seen

    for name, (folder, deps) in libs.items():
        used = set()
        for path in sorted((src / folder).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            lines = path.read_text(errors="replace").splitlines()
            own = path.with_suffix(".h")
            if path.suffix == ".cpp" and own.is_file():
                first = next((m.group(1) for m in map(ANY_INCLUDE.match, lines) if m), None)
                if first != str(own.relative_to(src)):
                    errors.append(f"{path.relative_to(root)}: includes \"{first}\" first, not its own header "
                                  f"\"{own.relative_to(src)}\"")
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match or not (src / match.group(1)).is_file():
                    continue
                target = by_folder.get(str(Path(match.group(1)).parent))
                if target is None or target == name:
                    continue
                used.add(target)
                if target not in reach[name]:
                    errors.append(f"{path.relative_to(root)}:{number}: includes \"{match.group(1)}\" of {target}, "
                                  f"which {name} does not depend on")
        for dep in deps:
            if dep not in used:
                errors.append(f"src/CMakeLists.txt: {name} declares {dep} but includes none of its headers")

    for error in errors:
        print(error, file=sys.stderr)
    if errors:
        print(f"layer check: {len(errors)} problem(s); the layer order is the order of src/CMakeLists.txt",
              file=sys.stderr)
        return 1
    print(f"layer check: {len(libs)} libraries, bottom first: {' '.join(order)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
