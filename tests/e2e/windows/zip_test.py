#!/usr/bin/env python3
"""The zip that scripts/package-windows makes, as a Windows user gets it: what it holds, texts a
console reads (ASCII, CR LF), the repository's licence, and a stripped program that needs
kernel32 and the C runtime alone, names its debug file in the build tree and runs.

usage: zip_test.py ZIP BUILD_DIR OBJDUMP [unittest arguments]
"""

import binascii
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest
import zipfile

ZIP, BUILD, OBJDUMP = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
TEXTS = ["README.txt", "LICENSE.txt", "cuebatch.txt", "cuebatch-setup.cmd"]
with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as cmake:
    VERSION = re.search(r"^project\(cuebatch VERSION ([0-9.]+)", cmake.read(), re.M).group(1)


def run(command, timeout=120, **options):
    """Runs command in a process group of its own, killed with it on timeout; its output."""
    with tempfile.TemporaryFile() as output:
        child = subprocess.Popen(command, stdout=output, stderr=subprocess.STDOUT,
                                 stdin=subprocess.DEVNULL, start_new_session=True, **options)
        try:
            child.wait(timeout=timeout)
        finally:
            if child.poll() is None:
                os.killpg(child.pid, signal.SIGKILL)
                child.wait()
        output.seek(0)
        return child.returncode, output.read().decode("utf-8", "replace")


def objdump(*arguments):
    code, output = run([OBJDUMP, *arguments])
    assert code == 0, output
    return output


class ZipTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        with zipfile.ZipFile(ZIP) as archive:
            cls.names = archive.namelist()
            archive.extractall(cls.scratch.name)
        cls.program = os.path.join(cls.scratch.name, "cuebatch.exe")

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def read(self, name):
        with open(os.path.join(self.scratch.name, name), "rb") as f:
            return f.read()

    def test_holds_the_program_its_texts_and_a_data_folder(self):
        self.assertEqual(sorted(self.names), sorted(["cuebatch.exe", "DATA/"] + TEXTS))

    def test_texts_are_ascii_with_cr_lf_line_ends(self):
        for name in TEXTS:
            with self.subTest(name):
                text = self.read(name)
                self.assertTrue(text.endswith(b"\r\n"))
                stray = [i for i, byte in enumerate(text) if byte >= 0x80]
                self.assertEqual(stray[:5], [], "bytes outside ASCII")
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"), "a bare LF")
                self.assertEqual(text.count(b"\r"), text.count(b"\r\n"), "a bare CR")

    def test_readme_reads_in_a_console_with_the_windows_section_first(self):
        text = self.read("README.txt").decode("ascii", "replace")
        for markup in ["![", ".png", "```", "**", "](", "<img"]:
            self.assertTrue(markup not in text, f"{markup!r} is in README.txt")
        # The title, then the Windows section before any other.
        headings = re.findall(r"\r\n([^\r\n]+)\r\n[=-]+\r\n", "\r\n" + text)
        self.assertEqual(headings[:2], ["Cuebatch", "Windows"])
        flat = " ".join(text.split())
        for words in ["cuebatch-setup.cmd", "cuebatch -C", "start Cuebatch on the drive"]:
            self.assertTrue(words in flat, f"{words!r} is not in README.txt")

    def test_licence_is_the_repositorys(self):
        with open(os.path.join(SOURCE, "LICENSE"), "rb") as f:
            licence = f.read()
        self.assertEqual(self.read("LICENSE.txt"), licence.replace(b"\n", b"\r\n"))
        self.assertIn(b"MIT License", licence)

    def test_setup_script_opens_the_setup_screens_beside_it(self):
        script = self.read("cuebatch-setup.cmd").decode("ascii").splitlines()
        self.assertIn('cd /d "%~dp0"', script)
        self.assertEqual(script[-1], "cuebatch.exe -C")

    def test_program_is_stripped_and_names_its_debug_file_in_the_build_tree(self):
        sections = re.findall(r"^\s*\d+\s+(\S+)", objdump("-h", self.program), re.M)
        self.assertEqual([s for s in sections if s.startswith(".debug")], [])
        self.assertIn(".rsrc", sections)  # the version resource stays
        self.assertLess(os.path.getsize(self.program),
                        0.7 * os.path.getsize(os.path.join(BUILD, "cuebatch.exe")))
        # The debug link: the file's name, padded to four bytes, and its CRC-32.
        link = bytes.fromhex("".join(
            re.findall(r"^ [0-9a-f]+ ((?:[0-9a-f]{2,8} ?)+)",
                       objdump("-s", "-j", ".gnu_debuglink", self.program), re.M)
        ).replace(" ", ""))
        name = link[:link.index(b"\0")]
        self.assertEqual(name, b"cuebatch.exe.debug")
        debug = os.path.join(BUILD, "cuebatch.exe.debug")
        with open(debug, "rb") as f:
            crc = binascii.crc32(f.read())
        self.assertEqual(int.from_bytes(link[-4:], "little"), crc)
        self.assertIn(".debug_info", objdump("-h", debug))

    def test_program_needs_kernel32_and_the_c_runtime_alone(self):
        imports = re.findall(r"DLL Name: (\S+)", objdump("-p", self.program))
        self.assertNotIn("user32.dll", [name.lower() for name in imports])
        self.assertEqual(sorted(imports), ["KERNEL32.dll", "msvcrt.dll"])

    def test_program_runs(self):
        wine = os.path.join(BUILD, "wine-run")
        if not os.access(wine, os.X_OK):
            self.skipTest("no wine in this build (wine-run)")
        code, output = run([wine, self.program, "--version"], cwd=self.scratch.name)
        self.assertEqual(code, 0, output)
        self.assertEqual(output.splitlines()[0], "Cuebatch Version " + VERSION)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[4:])
