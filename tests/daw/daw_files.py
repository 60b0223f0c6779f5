#!/usr/bin/env python3
"""File work for the Ardour test: the expected parameter list and the session snapshots.

  daw_files.py expected <info.json> <out.tsv>
  daw_files.py snapshots <session.ardour> <state-only.ardour> <no-state.ardour>
"""
import json
import sys
import xml.etree.ElementTree as ElementTree


def expected(info_path, out_path):
    """The host tool's parameter list in host order: index, name, default, power-on value."""
    parameters = json.load(open(info_path))["parameters"]
    own = [p for p in parameters if not p["bypass"]]
    if len(own) != 135:
        sys.exit("the host tool lists %d parameters of the plug-in's own, not 135" % len(own))
    with open(out_path, "w") as out:
        for p in parameters:
            out.write("%d\t%s\t%.9g\t%.9g\n" % (p["index"], p["name"], p["default"], p["value"]))


def snapshots(session_path, state_only_path, no_state_path):
    """Ardour keeps its own copy of every plug-in value in the session file (the VST3 node's
    Port values and the Controllable values) beside the plug-in's saved state (the chunk).
    The first snapshot drops Ardour's copies, so only the plug-in's state can bring the values
    back; the second also drops the chunk, which must leave the plug-in at its power-on values."""
    tree = ElementTree.parse(session_path)
    plugins = [p for p in tree.iter("Processor") if p.get("type") == "vst3" and p.get("name") == "TALVORN"]
    if len(plugins) != 1:
        sys.exit("the session holds %d TALVORN processors, not 1" % len(plugins))
    processor = plugins[0]
    vst3 = processor.find("vst3")
    ports = vst3.findall("Port")
    controllables = [c for c in processor.findall("Controllable") if c.get("value") is not None]
    chunk = vst3.find("chunk")
    if len(ports) < 135 or len(controllables) < 135 or chunk is None or not (chunk.text or "").strip():
        sys.exit("the saved TALVORN node has %d Port values, %d Controllable values and %s chunk"
                 % (len(ports), len(controllables), "a" if chunk is not None else "no"))
    for port in ports:
        vst3.remove(port)
    for controllable in controllables:
        del controllable.attrib["value"]
    tree.write(state_only_path, encoding="UTF-8", xml_declaration=True)
    vst3.remove(chunk)
    tree.write(no_state_path, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == "expected":
        expected(*arguments)
    elif command == "snapshots":
        snapshots(*arguments)
    else:
        sys.exit("unknown command " + command)
