# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs the analysis core's digest natively and in WebAssembly (under node)
and fails on the first line that differs: a float of the core that glibc's
and emscripten's libm make differently."""
import subprocess
import sys


def main():
    native, node, wasm = sys.argv[1:4]
    here = subprocess.run([native], check=True, capture_output=True, text=True).stdout.splitlines()
    there = subprocess.run([node, wasm], check=True, capture_output=True, text=True).stdout.splitlines()
    for mine, theirs in zip(here, there):
        print(mine)
        if mine != theirs:
            print(f"WebAssembly differs: {theirs}")
            return 1
    if len(here) != len(there) or not here:
        print(f"{len(here)} lines natively, {len(there)} in WebAssembly")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
