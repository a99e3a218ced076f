"""Tests of scripts/check-layers.py on small trees of its own."""

import importlib.util
import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SPEC = importlib.util.spec_from_file_location("check_layers", os.path.join(HERE, "..", "check-layers.py"))
check_layers = importlib.util.module_from_spec(SPEC)
SPEC.loader.exec_module(check_layers)

TREES = {
    "lib/src": {
        "roots": ["lib/src", "lib/include"],
        "layers": [["base"], ["mid"], ["left", "right"], ["top"]],
    }
}


class CheckLayers(unittest.TestCase):
    def tree(self, files):
        root = tempfile.TemporaryDirectory()
        self.addCleanup(root.cleanup)
        for path, text in files.items():
            full = os.path.join(root.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as out:
                out.write(text)
        return root.name

    def problems(self, files, exceptions=()):
        saved = check_layers.EXCEPTIONS
        check_layers.EXCEPTIONS = list(exceptions)
        try:
            return check_layers.check(self.tree(files), trees=TREES)
        finally:
            check_layers.EXCEPTIONS = saved

    def test_includes_down_the_order_pass(self):
        self.assertEqual(self.problems({
            "lib/src/base/A.h": "#include <vector>\n",
            "lib/src/mid/B.h": '#include "base/A.h"\n#include "Public.h"\n',
            "lib/src/left/C.cpp": '#include "mid/B.h"\n#include <base/A.h>\n#include "C.h"\n',
            "lib/src/left/C.h": "",
            "lib/src/top/D.cpp": '#include "left/C.h"\n#include "../mid/B.h"\n',
            "lib/include/Public.h": "",
        }), [])

    def test_each_form_of_an_upward_include_is_found_with_its_line(self):
        cases = {
            "quoted from the root": '#include "top/D.h"\n',
            "angle form": "#include <top/D.h>\n",
            "relative to the file": '#include "../top/D.h"\n',
            "spaced directive": '  #  include "top/D.h"\n',
        }
        for name, text in cases.items():
            with self.subTest(name):
                problems = self.problems({"lib/src/top/D.h": "", "lib/src/mid/B.cpp": "// x\n" + text})
                self.assertEqual(len(problems), 1, problems)
                self.assertTrue(problems[0].startswith("lib/src/mid/B.cpp:2: includes lib/src/top/D.h"), problems[0])
                self.assertIn("a layer above", problems[0])

    def test_folders_of_one_layer_may_not_include_each_other(self):
        problems = self.problems({"lib/src/left/C.h": '#include "right/E.h"\n', "lib/src/right/E.h": ""})
        self.assertEqual(len(problems), 1, problems)
        self.assertIn("the same layer as", problems[0])

    def test_a_listed_exception_passes_and_a_cycle_of_the_rest_would_fail(self):
        files = {"lib/src/mid/B.h": '#include "top/Members.inc"\n', "lib/src/top/Members.inc": '#include "mid/B.h"\n'}
        problems = self.problems(files)
        self.assertEqual(len(problems), 2, problems)
        self.assertIn("a layer above", problems[0])
        self.assertEqual(problems[1], "lib/src: include cycle between folders: lib/src/mid -> lib/src/top -> lib/src/mid")
        self.assertEqual(self.problems(files, [("lib/src/mid/B.h", "lib/src/top/", "members")]), [])
        graph = {"a": {"b"}, "b": {"c"}, "c": {"a"}, "d": {"a"}}
        self.assertEqual(check_layers.find_cycle(graph), ["a", "b", "c", "a"])
        self.assertIsNone(check_layers.find_cycle({"a": {"b"}, "b": set()}))

    def test_a_folder_outside_the_order_is_named(self):
        problems = self.problems({"lib/src/stray/F.h": "", "lib/src/base/A.h": '#include "stray/F.h"\n'})
        self.assertEqual(problems, ["lib/src/base/A.h:1: includes lib/src/stray/F.h, which lies outside the layers of lib/src",
                                    "lib/src/stray/F.h: its folder has no place in the layer order of lib/src"])


if __name__ == "__main__":
    sys.exit(unittest.main())
