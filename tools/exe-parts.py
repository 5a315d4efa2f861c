#!/usr/bin/env python3
"""Prints what each part of the shipped uninstall.exe costs in bytes of the file.

    tools/exe-parts.py [build/win32/bin/uninstall.exe]

Reads the linker map the build writes beside the executable (uninstall.exe.map) and adds up
the input sections that landed in the file's sections (code, read-only data, data, unwind
tables), by the archive or object they came from: each library layer, the engine, the
standard C++ library, the rest of the compiler's and MinGW's run time, and the two embedded
image tables. The resource section (the icon and the manifest), the import and relocation
tables and the headers with the alignment padding come from the executable's own section
table. One line per part, `<part>: <bytes>`, then the total, which is the file's size.
"""
import collections
import os
import re
import struct
import sys

# Parts in the order printed; the key is what the map names the archive or object.
LAYERS = [
    ("code gui/core", "libkm_core.a"),
    ("code gui/app", "libkm_app.a"),
    ("code gui/scene", "libkm_scene.a"),
    ("code gui/event", "libkm_event.a"),
    ("code gui/window", "libkm_window.a"),
    ("code gui/widgets", "libkm_widgets.a"),
    ("code gui/text", "libkm_text.a"),
    ("code gui/text/edit", "libkm_text_edit.a"),
    ("code uninstall (engine and windows)", "libqx_engine.a"),
    ("code uninstall entry", "main.cpp.obj"),
    ("artwork (embedded PNG tables)", "libkm_resources.a"),
    ("libstdc++", "libstdc++.a"),
    ("libstdc++ (support)", "libsupc++.a"),
    ("winpthread (the threads under std::thread)", "libwinpthread.a"),
    ("winpthread (the threads under std::thread)", "libpthread.a"),
    ("libgcc and its unwinder", "libgcc.a"),
    ("libgcc and its unwinder", "libgcc_eh.a"),
    ("MinGW C run time", "libmingwex.a"),
    ("MinGW C run time", "libmingw32.a"),
    ("MinGW C run time", "libmsvcrt.a"),
]
CONTENT_SECTIONS = {".text", ".rdata", ".data", ".eh_frame", ".CRT", ".tls"}


def part_of(name):
    for part, key in LAYERS:
        if name.endswith(key) or ("/" + key + "(") in name or name.startswith(key + "("):
            return part
    base = os.path.basename(name.split("(")[0])
    if base.endswith(".o") and ("crt" in base or base.startswith("lib32_")):
        return "MinGW C run time"
    if re.search(r"lib[a-z0-9_]+\.a", base):
        # Import libraries of system DLLs (their jump thunks) and libuuid's interface ids.
        return "import thunks and interface ids (system DLLs)"
    return "MinGW C run time"


def map_parts(map_path):
    parts = collections.Counter()
    started = False
    section = None
    with open(map_path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith("Linker script and memory map"):
                started = True
                continue
            if not started:
                continue
            header = re.match(r"^(\.\S+)\s+0x[0-9a-f]+\s+0x[0-9a-f]+", line)
            if header:
                section = header.group(1)
                continue
            if re.match(r"^\S", line):
                section = None
                continue
            entry = re.match(r"^ (\.\S+)?\s+0x[0-9a-f]+\s+0x([0-9a-f]+)\s+(\S.*)$", line)
            if entry and section in CONTENT_SECTIONS:
                parts[part_of(entry.group(3).strip())] += int(entry.group(2), 16)
    return parts


def pe_sections(exe_path):
    with open(exe_path, "rb") as f:
        data = f.read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    count = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    table = pe + 24 + optional_size
    result = {}
    for i in range(count):
        raw = data[table + 40 * i: table + 40 * (i + 1)]
        name = raw[:8].rstrip(b"\0").decode("ascii", "replace")
        raw_size = struct.unpack_from("<I", raw, 16)[0]
        result[name] = result.get(name, 0) + raw_size
    return len(data), result


def icon_bytes(icon_path):
    """The bytes of the icon's images, which the resource compiler copies into the resources."""
    try:
        with open(icon_path, "rb") as f:
            data = f.read()
    except OSError:
        return 0
    count = struct.unpack_from("<H", data, 4)[0]
    return sum(struct.unpack_from("<I", data, 6 + 16 * i + 8)[0] for i in range(count))


def main():
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    exe = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "build/win32/bin/uninstall.exe")
    size, sections = pe_sections(exe)
    parts = map_parts(exe + ".map")
    order = []
    for part, _ in LAYERS:
        if part not in order:
            order.append(part)
    order.append("import thunks and interface ids (system DLLs)")
    counted = 0
    for part in order:
        if parts.get(part):
            print(f"{part}: {parts[part]}")
            counted += parts[part]
    # Section names longer than eight characters read "/<n>" in the section table.
    rsrc = sections.get(".rsrc", 0)
    icon = min(icon_bytes(os.path.join(top, "resources/icon/uninstall.ico")), rsrc)
    print(f"icon (resources): {icon}")
    print(f"manifest and resource directory: {rsrc - icon}")
    print(f"import tables: {sections.get('.idata', 0)}")
    print(f"relocations: {sections.get('.reloc', 0)}")
    counted += rsrc + sections.get(".idata", 0) + sections.get(".reloc", 0)
    print(f"headers, debug link and alignment: {size - counted}")
    print(f"exe-bytes: {size}")


if __name__ == "__main__":
    main()
