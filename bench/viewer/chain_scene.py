#!/usr/bin/env python3
"""Writes the viewer's scene of many operators: the picking camera, a pick
under the mouse and a chain of smoothing operators, each following the one
before, so that one evaluation of the last runs every operator of the
chain once a frame.

  chain_scene.py OPERATORS > scene.toml
"""

import sys


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 10000
    out = [
        f'title = "A chain of {count} operators behind a pick"',
        f'show = ["pick", "s{count - 1}"]',
        "",
        "[camera]",
        "eye = [0, -12, -16]",
        "at = [0, 0, 0]",
        "perspective = { fov = 45, near = 1, far = 100 }",
        "",
        "[cursor]",
        "path = [400, 300]",
        "",
        "[[channel]]",
        'name = "rate"',
        'type = "float"',
        "value = 0.5",
        "",
        "[[operator]]",
        'name = "pick"',
        "operationType = 19",
    ]
    previous = "pick"
    for i in range(1, count):
        out += ["", "[[operator]]", f'name = "s{i}"', "operationType = 11",
                f'operands = {{ v0 = "{previous}", f0 = "rate" }}']
        previous = f"s{i}"
    print("\n".join(out))


if __name__ == "__main__":
    main()
