#!/usr/bin/env python3
"""cmake/unity_groups.py: which names keep two sources out of one batch, and how little the batches
move when a source is added."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "unity_groups.py")


def batches(paths, max_files=8, max_lines=2400, programs=False):
    """{batch: [sources]} as the build reads the script's output."""
    args = [sys.executable, SCRIPT] + (["--programs"] if programs else []) + [str(max_files), str(max_lines)]
    out = subprocess.run(args + paths, check=True, capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        batch, path = line.split(" ", 1)
        found.setdefault(batch, []).append(path)
    return found


class UnityGroups(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def source(self, name, text="", lines=20):
        path = os.path.join(self.folder.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text + "\n" * lines)
        return path

    def test_sources_that_declare_one_file_local_name_are_apart(self):
        # (declaration in both files, whether the two may share a batch)
        cases = [
            ("namespace { int counter = 0; }", False),
            ("static int counter = 0;", False),
            ("const int kLimit = 3;", False),
            ("constexpr auto kLimit = 3;", False),
            ("namespace ui {\nconst QString kTitle = QStringLiteral(\"x\");\n}", False),
            ("const char* const kNames[] = {\"a\"};", False),
            ("static const int kLimit = 3;", False),
            ("#define LIMIT 3", False),
            ("extern const int kLimit;", True),
            ("inline constexpr int kLimit = 3;", True),
            ("const QString& title();", True),
            ("const QString& Page::title() const { return title_; }", True),
            ("constexpr int twice(int x) { return 2 * x; }", True),
        ]
        for declaration, together in cases:
            with self.subTest(declaration=declaration):
                first = self.source("a/one.cpp", declaration)
                second = self.source("a/two.cpp", declaration)
                found = batches([first, second])
                self.assertEqual(len(found) == 1, together, found)

    def test_adding_a_source_moves_at_most_its_batch_and_one_neighbour(self):
        names = ["%s_%s.cpp" % (folder, word) for folder in ("book", "shelf", "main", "stats")
                 for word in ("list", "view", "item", "bar", "menu", "card", "page", "row", "tab", "frame",
                              "panel", "badge", "chip", "cell", "pane", "strip", "tile", "grid", "box", "band")]
        paths = sorted(self.source(name, lines=50 + 37 * (i % 7)) for i, name in enumerate(names))
        before = {tuple(sources) for sources in batches(paths).values()}
        self.assertGreater(len(before), 8)
        for added in ("book_zoom.cpp", "main_dock.cpp", "shelf_a.cpp", "stats_zz.cpp", "a.cpp", "zz.cpp"):
            with self.subTest(added=added):
                path = self.source(added, lines=90)
                after = batches(sorted(paths + [path]))
                moved = [sources for sources in after.values() if tuple(sources) not in before]
                self.assertLessEqual(len(moved), 2, [[os.path.basename(p) for p in sources] for sources in moved])
                # and the batches that did not move keep their names
                unchanged = {batch for batch, sources in after.items() if tuple(sources) in before}
                self.assertEqual(len(unchanged), len(after) - len(moved))
                os.remove(path)


if __name__ == "__main__":
    unittest.main()
