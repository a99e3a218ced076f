#!/usr/bin/env python3
"""Checks that the includes between source folders run one way.

Every folder of core/src and codecs/src has a place in the layer order below (docs/architecture.md,
"Layers", says what each layer holds). A file may include files of its own folder and of folders in
lower layers; an include of a folder in the same layer or a higher one fails, listed with its file
and line, unless it is one of the documented exceptions. The folder graph without the exceptions
must have no cycle.

Includes are read in both forms ("..." and <...>) and resolved as the compiler does: against the
including file's folder first, then against the include roots. Includes that resolve to no file of
the tree (the standard library, dependencies, generated files) are not checked.

    scripts/check-layers.py [--root DIR] [--summary]

--root names the repository (default: the one holding this script); --summary prints the arrows
between folders as well.
"""

import argparse
import os
import re
import sys

# Bottom to top. Each entry is one layer: a list of folders (relative to the tree's root) that may
# include every folder of the layers before it, but none of their own layer or later ones.
TREES = {
    "core/src": {
        "roots": ["core/src", "core/include"],
        "layers": [
            ["util"],
            ["core/moxx/log"],
            ["attributes"],
            ["rules"],
            ["values"],
            ["core/moxx/extensions"],
            ["core/moxx/materials"],
            ["core/moxx/geometry"],
            ["occlusion"],
            ["resources"],
            ["shape"],
            ["vm"],
            ["builtins"],
            ["core/moxx/reports"],
            ["core/moxx/shapeview"],
            ["core/moxx/encodeprep"],
            ["generate"],
            ["core/moxx/encoders"],
            ["api"],
        ],
    },
    "codecs/src": {
        # The plug-in sees the core's public headers and its utility layer (util/), nothing else of
        # the core.
        "roots": ["codecs/src", "codecs/include", "core/include", "core/src"],
        "layers": [
            ["../../core/src/util"],
            ["common"],
            ["textures"],
            ["collada", "fbx", "gltf", "i3s", "obj", "shapebuffer", "vask", "vistel"],
            ["."],
        ],
    },
}

# (including file, included folder or file, reason). The only includes allowed to point up.
EXCEPTIONS = [
    ("core/src/vm/Processor.h", "core/src/builtins/",
     "the builtins are members of the processor: Processor.h includes each family's member "
     "declarations (builtins/**/*Members.inc) inside its class"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".inc")


def norm(path):
    return os.path.normpath(path).replace(os.sep, "/")


def tree_files(repo, tree):
    """Every source file below the tree, as repository-relative paths."""
    files = []
    for folder, _, names in os.walk(os.path.join(repo, tree)):
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                files.append(norm(os.path.relpath(os.path.join(folder, name), repo)))
    return sorted(files)


def resolve(repo, including, target, roots):
    candidates = [norm(os.path.join(os.path.dirname(including), target))]
    candidates += [norm(os.path.join(root, target)) for root in roots]
    for candidate in candidates:
        if os.path.isfile(os.path.join(repo, candidate)):
            return candidate
    return None


class Layering:
    def __init__(self, tree, spec):
        self.tree = tree
        self.roots = spec["roots"]
        self.folder_layer = {}
        for index, layer in enumerate(spec["layers"]):
            for folder in layer:
                self.folder_layer[norm(os.path.join(tree, folder))] = index

    def folder_of(self, path):
        """The listed folder that holds path (the longest match), or None."""
        best = None
        for folder in self.folder_layer:
            inside = folder == "." or path.startswith(folder + "/")
            if folder == norm(self.tree):
                inside = os.path.dirname(path) == folder
            if inside and (best is None or len(folder) > len(best)):
                best = folder
        return best


def excepted(including, included):
    for source, target, _ in EXCEPTIONS:
        if including == source and (included == target or (target.endswith("/") and included.startswith(target))):
            return True
    return False


def find_cycle(graph):
    """One cycle of the folder graph as a list of folders, or None (iterative depth-first search)."""
    state = {}
    for start in sorted(graph):
        if state.get(start):
            continue
        stack = [(start, iter(sorted(graph.get(start, ()))))]
        path = [start]
        state[start] = 1
        while stack:
            node, successors = stack[-1]
            step = next(successors, None)
            if step is None:
                stack.pop()
                path.pop()
                state[node] = 2
            elif state.get(step) == 1:
                return path[path.index(step):] + [step]
            elif not state.get(step):
                state[step] = 1
                path.append(step)
                stack.append((step, iter(sorted(graph.get(step, ())))))
    return None


def check(repo, trees=TREES, summary=False, out=sys.stdout):
    """Returns the list of problems found (empty: the layering holds)."""
    problems = []
    for tree, spec in trees.items():
        layering = Layering(tree, spec)
        graph = {}
        arrows = {}
        for path in tree_files(repo, tree):
            own = layering.folder_of(path)
            if own is None:
                problems.append(f"{path}: its folder has no place in the layer order of {tree}")
                continue
            with open(os.path.join(repo, path), encoding="utf-8", errors="replace") as source:
                lines = source.readlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(repo, path, match.group(2), layering.roots)
                if target is None:
                    continue
                other = layering.folder_of(target)
                if other is None:
                    # Public headers lie outside every source tree; a source file outside the
                    # layers (another tree's, or an unlisted folder's) is refused.
                    if any(target.startswith(source + "/") for source in trees):
                        problems.append(f"{path}:{number}: includes {target}, which lies outside the layers of {tree}")
                    continue
                if other == own:
                    continue
                arrows[(own, other)] = arrows.get((own, other), 0) + 1
                if excepted(path, target):
                    continue
                graph.setdefault(own, set()).add(other)
                mine, theirs = layering.folder_layer[own], layering.folder_layer[other]
                if theirs >= mine:
                    where = "the same layer as" if theirs == mine else "a layer above"
                    problems.append(f"{path}:{number}: includes {target}: {other} is in {where} {own}")
        cycle = find_cycle(graph)
        if cycle:
            problems.append(f"{tree}: include cycle between folders: {' -> '.join(cycle)}")
        if summary:
            print(f"{tree}: {len(arrows)} arrows between folders", file=out)
            for (source, target), count in sorted(arrows.items()):
                print(f"    {source} -> {target}: {count}", file=out)
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--summary", action="store_true")
    args = parser.parse_args()
    problems = check(args.root, summary=args.summary)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} layering problem(s); the order is in scripts/check-layers.py and "
              "docs/architecture.md (Layers)")
        return 1
    print("layers: every include points down the order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
