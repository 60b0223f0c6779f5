#!/usr/bin/env python3
"""Drives the plug-in's real editor window with a real pointer and keyboard (xdotool) and checks what
reached the host: the value read back from the saved state and the log of every edit the plug-in sent.

  editor_input.py test HOST BUNDLE OUTPUT_DIR
      What ctest runs: starts a virtual X display larger than the editor (xvfb-run) and runs the
      cases in it. Without xvfb-run or xdotool it fails at once and says to run scripts/setup.

  editor_input.py run HOST BUNDLE OUTPUT_DIR
      Inside an X display larger than the editor (xvfb-run -s "-screen 0 2000x1600x24"). Each case
      opens talvorn-host's editor-interactive at width 1540 from its own start state, acts, closes the
      window and checks the saved state and the log.
"""
import json
import os
import shutil
import subprocess
import sys
import time

WIDTH = 1540  # the design width: the editor's layout maps one to one onto the window
HEADER = 76  # the controls' body coordinates start below the header band (editor/EditorLayout.cpp)
PAUSE = 0.5  # more than JUCE's double-click time (400 ms): after a case's input, before a menu item
CLICK_GAP_MS = 80  # the presses of a double or triple click

# Where the controls are, in body coordinates, from placeControlsInBody and its tables.
ROOT_BOX = (810, 7, 58, 25)  # its text fills all but the 30 px of the arrow at the right
SCALE_BOX = (922, 7, 228, 25)
CUTOFF_KNOB = (127, 348, 86, 82)  # the first column of the filter row; a 17 px value box below
TEMPO_NUMBER = (510, 163, 160, 40)
TEMPO_UP = (626, 175, 16, 16)
SEQ1_STEP1_OCTAVE_UP = (26 + 141 // 2 - 11, 459 + 58, 22, 12)
SEQ1_DIRECTION_BOX = (747, 459 + 10, 120, 22)
RHYTHM1_TO_SEQ2 = (33 + 72, 1024, 58, 21)
LFO1_RATE = (1189, 978 + 24, 320, 22)  # a 76 px value box at the right


def at(box, dx=None, dy=None):
    """A point in a body box, by default its centre, in design coordinates."""
    x, y, w, h = box
    return (x + (w / 2 if dx is None else dx), y + HEADER + (h / 2 if dy is None else dy))


ROOT_TEXT = at(ROOT_BOX, dx=12)
ROOT_ARROW = at(ROOT_BOX, dx=ROOT_BOX[2] - 12)
CUTOFF = at(CUTOFF_KNOB, dy=(CUTOFF_KNOB[3] - 17) / 2)  # the knob itself, not its value box
LFO1_RATE_LOW = at(LFO1_RATE, dx=40)  # far left of the rate the window opens with
TEMPO_DIGITS = at(TEMPO_NUMBER, dx=70)  # on the number, left of the arrows inside it

BASE_STATE = {"scale_root": "F", "daw_sync": "Off", "filter_cutoff": "5000 Hz", "manual_tempo": "120"}


class Window:
    """One editor-interactive session of the host and the xdotool calls on its window."""

    def __init__(self, host, bundle, state, out, env):
        self.state_out, self.log_out = out + ".state", out + ".log"
        self.process = subprocess.Popen(
            [host, "editor-interactive", bundle, "--state-in", state, "--width", str(WIDTH),
             "--state-out", self.state_out, "--log-out", self.log_out, "--seconds", "60"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        said = []
        while not (said and said[-1].startswith("editor open")):
            said.append(self.process.stdout.readline())
            if not said[-1]:
                raise RuntimeError(f"the host did not open the editor: {''.join(said)}")
        windows = xdotool("search", "--name", "^talvorn-host editor$").split()
        if len(windows) != 1:
            raise RuntimeError(f"{len(windows)} windows named talvorn-host editor")
        self.id = windows[0]
        geometry = dict(item.split("=") for item in xdotool("getwindowgeometry", "--shell", self.id).split())
        self.left, self.top = int(geometry["X"]), int(geometry["Y"])
        self.scale = int(geometry["WIDTH"]) / WIDTH

    def screen(self, point):
        return [str(round(self.left + point[0] * self.scale)), str(round(self.top + point[1] * self.scale))]

    def click(self, point, times=1, key=None, hold=None):
        """Clicks in a row, CLICK_GAP_MS apart, each released at once or after hold seconds."""
        xdotool("mousemove", *self.screen(point))
        if key:
            xdotool("keydown", key)
        if hold is None:
            xdotool("click", "--repeat", str(times), "--delay", str(CLICK_GAP_MS), "1")
        for _ in range(times if hold is not None else 0):
            xdotool("mousedown", "1")
            time.sleep(hold)
            xdotool("mouseup", "1")
            time.sleep(CLICK_GAP_MS / 1000)
        if key:
            xdotool("keyup", key)

    def drag(self, point, dy):
        """A press, a move of dy px in 1 px steps, as a hand makes it, and the release."""
        x, y = point
        xdotool("mousemove", *self.screen(point), "mousedown", "1")
        for step in range(1, abs(dy) + 1):
            xdotool("mousemove", *self.screen((x, y + step * (1 if dy > 0 else -1))))
            time.sleep(0.01)
        xdotool("mouseup", "1")

    def focus(self):
        """Input focus for the window, before the click that opens a text field: moved there after,
        it would take the focus from the field, which closes on losing it."""
        xdotool("windowfocus", "--sync", self.id)

    def type(self, text):
        xdotool("type", "--delay", "30", text)
        xdotool("key", "Return")

    def pick(self, index, count):
        """Clicks item index of count in the open menu, a window of its own below the box. A hand
        takes a moment to get there; JUCE's menu ignores a release within 250 ms of its opening."""
        deadline = time.time() + 5
        while True:
            menus = xdotool("search", "--onlyvisible", "--name", "^menu$", check=False).split()
            if menus or time.time() > deadline:
                break
            time.sleep(0.05)
        if not menus:
            raise RuntimeError("no menu opened")
        time.sleep(PAUSE)
        geometry = dict(item.split("=") for item in xdotool("getwindowgeometry", "--shell", menus[0]).split())
        top, height = int(geometry["Y"]), int(geometry["HEIGHT"])
        x = int(geometry["X"]) + int(geometry["WIDTH"]) // 2
        xdotool("mousemove", str(x), str(round(top + height * (index + 0.5) / count)), "click", "1")

    def close(self):
        # A hand is never quite still after its last click, and here the move matters: the
        # plug-in's repaint timer (JUCE's check for finished shared-memory paints) can read input
        # waiting on the plug-in's X connection into Xlib's queue, where it stays until the next X
        # event makes the host's run loop call the plug-in's input handler. With the pointer left
        # still, 3 in 67 triple clicks on the tempo arrow kept their last click back that way.
        xdotool("mousemove_relative", "1", "0")
        time.sleep(PAUSE)
        self.process.stdin.write("close\n")
        self.process.stdin.flush()
        output = self.process.stdout.read()
        if self.process.wait(timeout=30) != 0:
            raise RuntimeError(f"the host exited with {self.process.returncode}: {output}")


def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *args], capture_output=True, text=True, timeout=30)
    if check and result.returncode != 0:
        raise RuntimeError(f"xdotool {' '.join(args)}: {result.stderr.strip()}")
    return result.stdout


# name, change of the start state, what the hands do, and for each parameter that may change the
# texts of the values the host must receive, in order, each in a gesture of its own. Every other
# parameter must be left alone.
CASES = [
    ("ROOT double-click on its text", {}, lambda w: w.click(ROOT_TEXT, 2), {"Scale Root": ["C"]}),
    ("ROOT double-click on its arrow", {}, lambda w: w.click(ROOT_ARROW, 2), {"Scale Root": ["C"]}),
    # Released slowly, the second press's release reaches the box after its menu has closed.
    ("ROOT double-click, presses held", {}, lambda w: w.click(ROOT_TEXT, 2, hold=0.1), {"Scale Root": ["C"]}),
    ("ROOT double-click at C", {"scale_root": "C"}, lambda w: w.click(ROOT_TEXT, 2), {"Scale Root": []}),
    ("ROOT click, then G", {}, lambda w: (w.click(ROOT_TEXT), w.pick(7, 12)), {"Scale Root": ["G"]}),
    ("SCALE double-click", {}, lambda w: w.click(at(SCALE_BOX), 2), {"Scale": []}),
    # A press that moves nothing changes nothing, though 5000 Hz is no exact knob position on the
    # logarithmic travel: the host hears only the double-click's 602 Hz.
    ("CUTOFF double-click", {}, lambda w: w.click(CUTOFF, 2), {"Filter Cutoff": ["602 Hz"]}),
    ("CUTOFF click", {}, lambda w: w.click(CUTOFF), {"Filter Cutoff": []}),
    # Nor does a linear slider jump to a click away from its value.
    ("LFO 1 RATE click", {}, lambda w: w.click(LFO1_RATE_LOW), {"LFO 1 Rate": []}),
    ("CUTOFF ALT-click", {}, lambda w: w.click(CUTOFF, key="alt"), {"Filter Cutoff": ["602 Hz"]}),
    ("tempo number drag -8 px", {}, lambda w: w.drag(TEMPO_DIGITS, -8),
     {"Manual Tempo": ["121.0 BPM", "122.0 BPM"]}),
    ("tempo number double-click, 140.6", {}, lambda w: (w.focus(), w.click(TEMPO_DIGITS, 2), w.type("140.6")),
     {"Manual Tempo": ["141.0 BPM"]}),
    ("tempo arrow, three clicks", {}, lambda w: w.click(at(TEMPO_UP), 3),
     {"Manual Tempo": ["121.0 BPM", "122.0 BPM", "123.0 BPM"]}),
    ("SEQ1 step 1 octave up", {}, lambda w: w.click(at(SEQ1_STEP1_OCTAVE_UP)), {"SEQ1 Step 1 Octave": ["1"]}),
    ("RHYTHM 1 SEQ 2 toggle", {}, lambda w: w.click(at(RHYTHM1_TO_SEQ2)), {"Rhythm 1 to SEQ2": ["On"]}),
    ("RHYTHM 1 SEQ 2 toggle, three clicks", {}, lambda w: w.click(at(RHYTHM1_TO_SEQ2), 3),
     {"Rhythm 1 to SEQ2": ["On", "Off", "On"]}),
    ("SEQ1 DIR, then PENDULUM", {}, lambda w: (w.click(at(SEQ1_DIRECTION_BOX)), w.pick(2, 4)),
     {"SEQ1 Direction": ["Pendulum"]}),
]


def parameter_texts(host, bundle, *args):
    """Every parameter's text by name, from the host's state command."""
    result = subprocess.run([host, "state", bundle, *args], capture_output=True, text=True, timeout=60)
    if result.returncode != 0:
        raise RuntimeError(f"state {' '.join(args)}: {result.stdout}{result.stderr}")
    return {p["name"]: p["text"] for p in json.loads(result.stdout)}


def read_log(path):
    """(kind, name, text) of every line of the host's edit log."""
    with open(path) as f:
        return [tuple(line.rstrip("\n").split("\t")[i] for i in (1, 3, 5)) for line in f if line.strip()]


def check(start, state, log, expected):
    """What is wrong, or None: the state and the log against the expected changes."""
    problems = []
    wanted = [entry for name, texts in expected.items() for text in texts
              for entry in (("begin", name), ("change", name, text), ("end", name))]
    got = [(kind, name, text) if kind == "change" else (kind, name) for kind, name, text in log]
    if got != wanted:
        problems.append(f"log {got}, expected {wanted}")
    for name, text in state.items():
        changes = expected.get(name)
        want = changes[-1] if changes else start[name]
        if text != want:
            problems.append(f"state: {name} is {text}, expected {want}")
    return "; ".join(problems) or None


def run(host, bundle, output_dir):
    out = os.path.join(output_dir, "editor-input")
    shutil.rmtree(out, ignore_errors=True)
    home = os.path.join(out, "home")
    os.makedirs(home)
    # The editor remembers its width in the user's settings: keep them inside the test folder.
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))

    failures, starts, began = [], {}, time.time()
    for number, (name, change, act, expected) in enumerate(CASES, 1):
        settings = tuple(dict(BASE_STATE, **change).items())
        if settings not in starts:
            state_in = os.path.join(out, f"start-{len(starts) + 1}.state")
            sets = [a for key, value in settings for a in ("--set-text", f"{key}={value}")]
            starts[settings] = (state_in, parameter_texts(host, bundle, "--save", state_in, *sets))
        state_in, start = starts[settings]
        try:
            window = Window(host, bundle, state_in, os.path.join(out, f"{number:02d}"), env)
            try:
                act(window)
            finally:
                window.close()
            problem = check(start, parameter_texts(host, bundle, "--load", window.state_out),
                            read_log(window.log_out), expected)
        except (RuntimeError, OSError, subprocess.TimeoutExpired) as e:
            problem = str(e)
        told = "; ".join(f"{p}: {', '.join(t) or 'nothing'}" for p, t in expected.items())
        print(f"{'FAILED' if problem else 'ok    '} {name} -> {problem or told}")
        if problem:
            failures.append(name)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} cases passed in {time.time() - began:.1f} s")
    return 1 if failures else 0


def test(host, bundle, output_dir):
    missing = [tool for tool in ("xvfb-run", "xdotool") if shutil.which(tool) is None]
    if missing:
        print(f"editor input: {' and '.join(missing)} not found; run scripts/setup to install them",
              file=sys.stderr)
        return 1
    return subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 2000x1600x24", sys.executable,
                           os.path.abspath(__file__), "run", host, bundle, output_dir]).returncode


def main(argv):
    if len(argv) == 5 and argv[1] in ("test", "run"):
        return (test if argv[1] == "test" else run)(argv[2], argv[3], argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
