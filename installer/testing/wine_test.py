#!/usr/bin/env python3
"""End-to-end tests of tarnbrook's Windows programs under wine, in one prefix per test run.

Usage: wine_test.py --prefix DIR --bin DIR COMMAND
  start     creates a fresh prefix and keeps its wine server running (the CTest fixture)
  stop      ends the prefix's wine server
  SCENARIO  one of the scenarios below; the exit status is the verdict
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

WINE_START_SECONDS = 180
RUN_SECONDS = 60


class Failure(Exception):
    pass


class Wine:
    def __init__(self, prefix, bin_dir):
        self.prefix = os.path.abspath(prefix)
        self.bin_dir = os.path.abspath(bin_dir)
        self.env = dict(os.environ)
        for name in ("DISPLAY", "WAYLAND_DISPLAY"):
            self.env.pop(name, None)
        self.env.update(
            WINEPREFIX=self.prefix,
            WINEARCH="win64",
            WINEDEBUG="-all",
            # No mono or gecko installers, no desktop integration.
            WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d",
        )

    def tool(self, name):
        path = shutil.which(name)
        if not path:
            raise Failure(f"'{name}' is not installed; scripts/setup installs wine")
        return path

    def run(self, args, timeout=RUN_SECONDS):
        # Output goes through files: wine's background services inherit the handles and would
        # hold pipes open long after the program ended.
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            try:
                result = subprocess.run([self.tool("wine")] + args, env=self.env,
                                        timeout=timeout, stdout=out, stderr=err)
            except subprocess.TimeoutExpired:
                raise Failure(f"wine {' '.join(args)} did not finish within {timeout} s")
            out.seek(0)
            err.seek(0)
            result.stdout, result.stderr = out.read(), err.read()
            return result

    def program(self, name, *args):
        return self.run([os.path.join(self.bin_dir, name)] + list(args))

    def windows_path(self, unix_path):
        """The path of a file outside the prefix, through wine's drive Z:."""
        return "Z:" + os.path.abspath(unix_path).replace("/", "\\")

    def reg(self, *args):
        result = self.run(["reg"] + list(args))
        if result.returncode != 0:
            raise Failure(f"reg {' '.join(args)} failed: {result.stderr.strip()}")

    def probe(self, *args, expect_code=0):
        result = self.program("wine_probe.exe", *args)
        if result.returncode != expect_code:
            raise Failure(f"wine_probe {' '.join(args)} exited with {result.returncode}, "
                          f"expected {expect_code}; stderr: {result.stderr.strip()}")
        return result.stdout

    def unix_path(self, windows_path):
        if not re.match(r"^[Cc]:\\", windows_path):
            raise Failure(f"not a path on drive C: {windows_path!r}")
        parts = [p for p in windows_path[3:].split("\\") if p]
        return os.path.join(self.prefix, "drive_c", *parts)

    def temp(self):
        """The temporary folder as Windows and as Unix path."""
        windows = self.probe("temp")
        if not windows.endswith("\\"):
            raise Failure(f"temporary folder without trailing backslash: {windows!r}")
        return windows, self.unix_path(windows)

    def start(self):
        # A server left by an interrupted run would keep the old prefix alive.
        if os.path.isdir(self.prefix):
            self.stop()
        shutil.rmtree(self.prefix, ignore_errors=True)
        os.makedirs(self.prefix)
        # A persistent server keeps the prefix loaded between the tests of this run; it runs on
        # in the background, so it must not hold our output pipes.
        server = subprocess.run([self.tool("wineserver"), "-p"], env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=RUN_SECONDS)
        if server.returncode != 0:
            raise Failure(f"wineserver -p exited with {server.returncode}")
        boot = self.run(["wineboot", "--init"], timeout=WINE_START_SECONDS)
        if boot.returncode != 0 or not os.path.isdir(self.unix_path("C:\\windows\\system32")):
            raise Failure(f"wine could not create the prefix {self.prefix} "
                          f"(exit {boot.returncode}): {boot.stderr.strip()}")
        # The first program run proves that wine can start programs at all.
        self.temp()

    def stop(self):
        # -k only signals the server; a new one started on the same prefix before the old one
        # has gone finds a half-removed prefix, so wait for it (-w).
        for flag in ("-k", "-w"):
            subprocess.run([self.tool("wineserver"), flag], env=self.env, timeout=RUN_SECONDS,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_files(root, tree):
    """Creates directories (dict values) and files (str values) under root."""
    os.makedirs(root, exist_ok=True)
    for name, content in tree.items():
        path = os.path.join(root, name)
        if isinstance(content, dict):
            make_files(path, content)
        else:
            with open(path, "w") as f:
                f.write(content)


def expect(condition, message):
    if not condition:
        raise Failure(message)


def scenario_sweep(wine):
    _, temp = wine.temp()
    long_name = "TV_" + "x" * 40
    make_files(temp, {
        "TV_1A2B3.tmp": {"setup.exe": "MZ", "sub": {"lib.dll": "x"}},
        "tv_lower": {},
        "lumiva_unpack": {"lumiva.packed.7z": "7z"},
        "LUMIVA_UPPER": {},
        long_name: {"a-long-library-name.dll": "x"},
        "TV_plain.tmp": "a plain file with the prefix",
        "lumiva_plain": "another",
        "other": {"TV_inner": {}},
    })
    wine.probe("sweep")
    left = set(os.listdir(temp))
    for name in ["TV_1A2B3.tmp", "tv_lower", "lumiva_unpack", "LUMIVA_UPPER", long_name]:
        expect(name not in left, f"{name} was not swept")
    for name in ["TV_plain.tmp", "lumiva_plain", "other"]:
        expect(name in left, f"{name} was swept")
    expect(os.path.isdir(os.path.join(temp, "other", "TV_inner")), "swept below the top level")


def scenario_sweep_links(wine):
    _, temp = wine.temp()
    outside = os.path.join(wine.prefix, "drive_c", "outside")
    make_files(outside, {"keep.txt": "keep", "nested": {"keep2.txt": "keep"}})
    make_files(temp, {"TV_links": {"file.txt": "x"}})
    links = [os.path.join(temp, "TV_links", "link"), os.path.join(temp, "lumiva_link")]
    os.symlink(outside, links[0])
    os.symlink(os.path.join(outside, "nested"), links[1])
    try:
        sweep_through_links(wine, temp, outside)
    finally:
        for link in links:
            os.unlink(link)


def sweep_through_links(wine, temp, outside):
    listing = wine.probe("list", wine.probe("temp") + "TV_links\\*")
    expect(re.search(r"^link\t[^\t]*\t00000410$", listing, re.M),
           f"wine no longer shows a symlink as a directory link:\n{listing}")
    wine.probe("sweep")
    expect(os.path.isfile(os.path.join(outside, "keep.txt")), "the sweep followed a link")
    expect(os.path.isfile(os.path.join(outside, "nested", "keep2.txt")),
           "the sweep followed a top-level link")
    # wine cannot remove a Unix symlink through RemoveDirectory, so the links themselves stay.
    expect(os.listdir(os.path.join(temp, "TV_links")) == ["link"], "the plain file was not swept")


def scenario_work_directory(wine):
    temp_windows, _ = wine.temp()
    pattern = "^" + re.escape(temp_windows) + r"TV_[0-9A-F]{5}\.tmp\\$"
    paths = [wine.probe("workdir") for _ in range(2)]
    for path in paths:
        expect(re.match(pattern, path), f"unexpected work directory {path!r}")
        expect(os.path.isdir(wine.unix_path(path)), f"{path} was not created")
        expect(os.listdir(wine.unix_path(path)) == [], f"{path} is not empty")
    expect(paths[0] != paths[1], "two runs chose the same work directory")
    wine.probe("sweep")
    for path in paths:
        expect(not os.path.exists(wine.unix_path(path)), f"{path} survived the sweep")


SETUP_LOG = "C:\\setup-log.txt"
WORK = r"C:\\users\\[^\\]+\\Temp\\TV_[0-9A-F]{5}\.tmp\\"
PRODUCT_KEY = r"HKCU\Software\Talvenor"


def run_installer(wine, variant, *args, setup_exit=0, command=None):
    """Runs an installer variant; answers its exit code and the command lines setup saw."""
    log = wine.unix_path(SETUP_LOG)
    if os.path.exists(log):
        os.remove(log)
    wine.env.update(FAKE_SETUP_LOG=SETUP_LOG, FAKE_SETUP_EXIT=str(setup_exit))
    program = os.path.join(wine.bin_dir, f"tarnbrook_{variant}.exe")
    result = wine.run(command(wine.windows_path(program)) if command else [program] + list(args))
    lines = []
    if os.path.exists(log):
        with open(log, encoding="utf-8") as f:
            lines = f.read().splitlines()
    return result.returncode, lines


def expect_code(expected, code):
    expect(code == expected, f"the installer exited with {code}, expected {expected}")


def work_directory_of(wine, line):
    match = re.match(f'^"({WORK})setup\\.exe"', line)
    expect(match, f"setup ran from an unexpected place: {line}")
    return wine.unix_path(match.group(1))


def scenario_setup_exit_code(wine):
    code, lines = run_installer(wine, "normal", "--system-level", "x", "a b", setup_exit=3)
    expect_code(3, code)
    expect(len(lines) == 1, f"setup ran {len(lines)} times")
    pattern = (f'^"(?P<work>{WORK})setup\\.exe" --install-archive="(?P=work)LUMIVA\\.PACKED\\.7Z"'
               f' --system-level x "a b"$')
    expect(re.match(pattern, lines[0]), f"setup saw: {lines[0]}")
    # The archive and setup go; the libraries keep the directory until the next sweep.
    left = sorted(os.listdir(work_directory_of(wine, lines[0])))
    expect(left == ["FIRST.DLL", "SECOND.DLL"], f"left in the work directory: {left}")


def scenario_keep_work_directory(wine):
    wine.reg("add", PRODUCT_KEY, "/v", "LumivaInstallerCleanup", "/t", "REG_SZ", "/d", "0", "/f")
    try:
        code, lines = run_installer(wine, "normal")
    finally:
        wine.reg("delete", PRODUCT_KEY, "/v", "LumivaInstallerCleanup", "/f")
    expect_code(0, code)
    expect(len(lines) == 1, f"setup ran {len(lines)} times")
    left = sorted(os.listdir(work_directory_of(wine, lines[0])))
    expected = ["FIRST.DLL", "LUMIVA.PACKED.7Z", "SECOND.DLL", "setup.exe"]
    expect(left == expected, f"left in the work directory: {left}")


def scenario_cleanup_only(wine):
    _, temp = wine.temp()
    make_files(temp, {"TV_STALE.tmp": {"setup.exe": "MZ"}})
    code, lines = run_installer(wine, "normal", "--cleanup")
    expect_code(0, code)
    expect(not lines, "a clean-up run ran setup")
    expect(not os.path.exists(os.path.join(temp, "TV_STALE.tmp")), "the clean-up did not sweep")
    made = [n for n in os.listdir(temp)
            if n.startswith("TV_") and os.path.isdir(os.path.join(temp, n))]
    expect(not made, f"a work directory was made: {made}")
    code, lines = run_installer(wine, "normal", "--cleanup", "--LUMIVA-FRAME")
    expect_code(118, code)
    expect(not lines, "an unsupported switch ran setup")


def scenario_payload_failures(wine):
    for variant, expected in [("empty_cabinet", 122), ("spanning", 115), ("wrong_archive", 112)]:
        code, lines = run_installer(wine, variant)
        expect(code == expected, f"{variant} exited with {code}, expected {expected}")
        expect(not lines, f"{variant} ran setup")


def scenario_two_cabinets(wine):
    code, lines = run_installer(wine, "two_cabinets")
    expect_code(0, code)
    expect(len(lines) == 1, f"setup ran {len(lines)} times")


def scenario_patch(wine):
    installed = wine.unix_path("C:\\installed\\setup.exe")
    os.makedirs(os.path.dirname(installed), exist_ok=True)
    shutil.copy(os.path.join(wine.bin_dir, "fake_setup.exe"), installed)
    wine.reg("add", PRODUCT_KEY, "/v", "UninstallString", "/t", "REG_SZ", "/d",
             '"C:\\installed\\setup.exe"', "/reg:32", "/f")
    try:
        code, lines = run_installer(wine, "patch", "--verbose")
    finally:
        wine.reg("delete", PRODUCT_KEY, "/v", "UninstallString", "/reg:32", "/f")
    expect_code(0, code)
    expect(len(lines) == 2, f"expected the installed and the new setup, got {lines}")
    patch = (f'^"C:\\\\installed\\\\setup\\.exe" --update-setup-exe="(?P<work>{WORK})SETUP\\.PATCH"'
             f' --new-setup-exe="(?P=work)setup\\.exe" --verbose$')
    expect(re.match(patch, lines[0]), f"the installed setup saw: {lines[0]}")
    expect(re.match(f'^"{WORK}setup\\.exe" --install-archive=".*" --verbose$', lines[1]),
           f"the new setup saw: {lines[1]}")


# Whoever sets WINDIR or SYSTEMROOT must not choose the cabinet library the installer runs.
def scenario_planted_cabinet_library(wine):
    planted = wine.unix_path("C:\\planted\\system32\\cabinet.dll")
    os.makedirs(os.path.dirname(planted), exist_ok=True)
    shutil.copy(os.path.join(wine.bin_dir, "cabinet.dll"), planted)
    # wine prefers its own cabinet library by name; let a library found on disk win, as on
    # Windows.
    wine.env["WINEDLLOVERRIDES"] += ";cabinet=n,b"
    expect(wine.probe("load", "C:\\planted\\system32\\cabinet.dll", expect_code=77) == "",
           "the planted library printed something")
    code, lines = run_installer(
        wine, "normal", command=lambda program: [
            "cmd", "/c",
            f"set WINDIR=C:\\planted&& set SYSTEMROOT=C:\\planted&& {program}"])
    expect(code != 77, "the installer loaded the planted cabinet library")
    expect_code(0, code)
    expect(len(lines) == 1, f"setup ran {len(lines)} times")


SCENARIOS = {
    "cleanup_only": scenario_cleanup_only,
    "keep_work_directory": scenario_keep_work_directory,
    "patch": scenario_patch,
    "payload_failures": scenario_payload_failures,
    "planted_cabinet_library": scenario_planted_cabinet_library,
    "setup_exit_code": scenario_setup_exit_code,
    "sweep": scenario_sweep,
    "sweep_links": scenario_sweep_links,
    "two_cabinets": scenario_two_cabinets,
    "work_directory": scenario_work_directory,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("command", choices=["start", "stop"] + sorted(SCENARIOS))
    args = parser.parse_args()
    wine = Wine(args.prefix, args.bin)
    try:
        if args.command == "start":
            wine.start()
        elif args.command == "stop":
            wine.stop()
        else:
            SCENARIOS[args.command](wine)
    except Failure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
