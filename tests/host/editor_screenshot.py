#!/usr/bin/env python3
"""Checks screenshots of the plug-in's editor taken by talvorn-host in a real window.

  editor_screenshot.py check FILE.png WIDTH HEIGHT
      The PNG has that size and shows a painted window, not a blank one.

  editor_screenshot.py same FILE.png OTHER.png
      The two PNGs show the same picture: a window resized to a width against one opened at it.

  editor_screenshot.py run HOST BUNDLE OUTPUT_DIR
      Runs the host's editor-screenshot (inside an X display, e.g. under xvfb-run) with a fresh home
      folder: the first opening, a width asked for by the host, and the reopening at that width.
"""
import collections
import os
import shutil
import struct
import subprocess
import sys
import zlib

# The editor is laid out in a 1540 x 1206 design space and first opens 847 pixels wide.
DESIGN_WIDTH, DESIGN_HEIGHT = 1540, 1206
FIRST_WIDTH = 847


def height_for(width):
    """The height of the editor at a width: it keeps the design's proportions."""
    return round(width * DESIGN_HEIGHT / DESIGN_WIDTH)


def read_png(path):
    """(width, height, rows of RGB triples) of an 8-bit RGB or RGBA, non-interlaced PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, compressed, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError(f"{path}: no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour_type)
    if depth != 8 or channels is None or interlace:
        raise ValueError(f"{path}: not an 8-bit RGB(A) non-interlaced PNG")

    raw = zlib.decompress(b"".join(compressed))
    stride = width * channels
    if len(raw) != height * (stride + 1):
        raise ValueError(f"{path}: image data of the wrong length")
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, previous))
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + previous[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b = previous[i]
                c = previous[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        elif kind != 0:
            raise ValueError(f"{path}: unknown row filter {kind}")
        rows.append([bytes(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return width, height, rows


def check(path, width, height):
    """None when the screenshot is right, else what is wrong."""
    if not os.path.isfile(path):
        return f"{path} was not written"
    try:
        got_width, got_height, rows = read_png(path)
    except (ValueError, zlib.error) as e:
        return str(e)
    if (got_width, got_height) != (width, height):
        return f"{path} is {got_width} x {got_height}, expected {width} x {height}"

    # A blank, black or half-painted window shows one colour over a large part of the picture: every
    # tile of a 4 x 4 grid must show many colours, and no colour may cover most of the picture.
    counts = collections.Counter()
    for row in rows:
        counts.update(row)
    colour, most = counts.most_common(1)[0]
    share = most / (width * height)
    if len(counts) < 256 or share > 0.5:
        return f"{path} looks blank: {len(counts)} colours, #{colour.hex()} covers {100 * share:.0f} %"
    for ty in range(4):
        for tx in range(4):
            tile = {row[x] for row in rows[ty * height // 4:(ty + 1) * height // 4]
                    for x in range(tx * width // 4, (tx + 1) * width // 4)}
            if len(tile) < 8:
                return f"{path}: tile ({tx}, {ty}) of a 4 x 4 grid is almost plain ({len(tile)} colours)"
    print(f"screenshot {os.path.basename(path)}: {width} x {height}, {len(counts)} colours, "
          f"the commonest (#{colour.hex()}) covers {100 * share:.0f} %")
    return None


def same(path, other):
    """None when two screenshots show the same picture, else how they differ. A window resized
    from a smaller size that kept parts of its old picture differs over a large area."""
    try:
        width, height, rows = read_png(path)
        other_width, other_height, other_rows = read_png(other)
    except (OSError, ValueError, zlib.error) as e:
        return str(e)
    if (width, height) != (other_width, other_height):
        return f"{path} is {width} x {height}, {other} is {other_width} x {other_height}"
    differing = sum(a != b for row, other_row in zip(rows, other_rows) for a, b in zip(row, other_row))
    share = differing / (width * height)
    if share > 0.01:
        return f"{path} and {other} differ in {100 * share:.1f} % of their pixels"
    print(f"screenshots {os.path.basename(path)} and {os.path.basename(other)}: "
          f"{differing} of {width * height} pixels differ")
    return None


def run(host, bundle, output_dir):
    home = os.path.join(output_dir, "home")
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    # The editor remembers its width in the user's settings: keep them inside the test folder.
    environment = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    asked = 1200
    cases = [
        ("first-opening", [], FIRST_WIDTH),
        ("width-1200", ["--width", str(asked)], asked),
        ("reopened", [], asked),  # at the width the window was closed at
    ]
    failures = []
    for name, options, width in cases:
        path = os.path.join(output_dir, f"editor-{name}.png")
        if os.path.exists(path):
            os.remove(path)
        result = subprocess.run([host, "editor-screenshot", bundle, "--out", path] + options,
                                env=environment, capture_output=True, text=True, timeout=120)
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        problem = f"{name}: the host exited with {result.returncode}" if result.returncode != 0 else \
            check(path, width, height_for(width))
        if problem:
            failures.append(f"{name}: {problem}")
    # The window resized to 1200 must show what the one opened at 1200 shows.
    if not failures:
        problem = same(*(os.path.join(output_dir, f"editor-{name}.png") for name in ("width-1200", "reopened")))
        if problem:
            failures.append(problem)
    for failure in failures:
        print(f"FAILED: {failure}", file=sys.stderr)
    return 1 if failures else 0


def main(argv):
    if len(argv) == 5 and argv[1] == "check":
        problem = check(argv[2], int(argv[3]), int(argv[4]))
        if problem:
            print(f"FAILED: {problem}", file=sys.stderr)
        return 1 if problem else 0
    if len(argv) == 4 and argv[1] == "same":
        problem = same(argv[2], argv[3])
        if problem:
            print(f"FAILED: {problem}", file=sys.stderr)
        return 1 if problem else 0
    if len(argv) == 5 and argv[1] == "run":
        return run(argv[2], argv[3], argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
