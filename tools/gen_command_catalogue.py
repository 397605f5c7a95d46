#!/usr/bin/env python3
"""Turns the command catalogue (app/command_catalogue.tsv) into the C++ table
that app/command_catalogue.cpp includes.

Usage: gen_command_catalogue.py <catalogue.tsv> <output.inc> [<command_ids.h>]

Every row becomes one entry {id, icon, capitalized, {parts}, place, note, name},
sorted by id so that the program can search it. A row's optional fourth column
names the id in the code ("-" for none): the header gets "inline constexpr int
<name> = <id>;". An optional fifth column says where the command is offered
beyond the shipped lists and built menus ("elsewhere: ...") or that the
program has no operation for it ("no operation: ..."). A malformed
row, an unknown language section, a repeated id or name stops the build with
the row's line number.
"""
import re
import sys

SECTIONS = {
    "Menu", "DaviriRev", "Vuelos", "Mapas", "Relieves", "Rutas", "ZarerADE",
    "Opciones", "Balizas", "Fotos", "TarvoPocketComm", "Competicion", "Windows",
    "Race", "Comunicaciones", "Layers", "3D", "Printer", "Video",
}
MAX_PARTS = 3

ENTRY = re.compile(r'^(\S+) (\d+)$')
KEYED = re.compile(r'^(\S+) "(.*)"$')
FIXED = re.compile(r'^"(.*)"$')


class CatalogueError(Exception):
    pass


def c_string(text):
    """A C++ string literal of UTF-8 text, every byte above ASCII escaped."""
    out = ['"']
    after_hex = False
    for byte in text.encode("utf-8"):
        ch = chr(byte)
        if byte >= 0x80 or byte < 0x20:
            out.append("\\x%02X" % byte)
            after_hex = True
            continue
        if after_hex and ch in "0123456789abcdefABCDEF":
            out.append('" "')  # a hex escape would swallow the digit
        after_hex = False
        out.append("\\" + ch if ch in '"\\' else ch)
    out.append('"')
    return "".join(out)


def parse_part(text):
    m = FIXED.match(text)
    if m:
        return "{CaptionPart::kFixed, %s, 0, nullptr}" % c_string(m.group(1))
    m = ENTRY.match(text)
    if m:
        section, entry = m.group(1), int(m.group(2))
        kind, arg = "kEntry", str(entry)
    else:
        m = KEYED.match(text)
        if not m:
            raise CatalogueError("cannot read the caption part '%s'" % text)
        section, kind, arg = m.group(1), "kKeyed", c_string(m.group(2))
    if section not in SECTIONS:
        raise CatalogueError("unknown language section '%s'" % section)
    if kind == "kEntry":
        return "{CaptionPart::kEntry, %s, %s, nullptr}" % (c_string(section), arg)
    return "{CaptionPart::kKeyed, %s, 0, %s}" % (c_string(section), arg)


def parse_row(line):
    fields = line.split("\t")
    if len(fields) not in (3, 4, 5):
        raise CatalogueError("expected three to five tab-separated columns")
    ident, caption, icon = fields[:3]
    name = fields[3] if len(fields) >= 4 and fields[3] != "-" else None
    place, note = "CommandPlace::kListed", None
    if len(fields) == 5:
        for prefix, kind in (("elsewhere: ", "kElsewhere"), ("no operation: ", "kWithoutOperation")):
            if fields[4].startswith(prefix) and len(fields[4]) > len(prefix):
                place, note = "CommandPlace::" + kind, fields[4][len(prefix):]
        if note is None:
            raise CatalogueError("a note starts with 'elsewhere: ' or 'no operation: ' and says why")
    if name is not None and not re.fullmatch(r"kCmd[A-Za-z0-9_]+", name):
        raise CatalogueError("bad name '%s' (kCmd...)" % name)
    if not re.fullmatch(r"-?\d+", ident):
        raise CatalogueError("bad id '%s'" % ident)
    if icon != "-" and not re.fullmatch(r"\d+", icon):
        raise CatalogueError("bad icon '%s'" % icon)
    capitalized = caption.endswith(", capitalized")
    if capitalized:
        caption = caption[: -len(", capitalized")]
    parts = [] if caption == "-" else [parse_part(p) for p in caption.split(" + ")]
    if len(parts) > MAX_PARTS:
        raise CatalogueError("more than %d caption parts" % MAX_PARTS)
    return int(ident), int(icon) if icon != "-" else -1, capitalized, parts, name, place, note


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write("usage: gen_command_catalogue.py <catalogue.tsv> <output.inc> [<command_ids.h>]\n")
        return 2
    rows = {}
    names = set()
    with open(argv[1], encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            try:
                row = parse_row(line)
            except CatalogueError as e:
                sys.stderr.write("%s:%d: %s\n" % (argv[1], number, e))
                return 1
            if row[0] in rows:
                sys.stderr.write("%s:%d: id %d given twice\n" % (argv[1], number, row[0]))
                return 1
            if row[4] is not None and row[4] in names:
                sys.stderr.write("%s:%d: name %s given twice\n" % (argv[1], number, row[4]))
                return 1
            names.add(row[4])
            rows[row[0]] = row
    lines = ["// Generated from app/command_catalogue.tsv by tools/gen_command_catalogue.py.",
             "// Entries sorted by id.",
             "constexpr CatalogueEntry kCatalogue[] = {"]
    for ident in sorted(rows):
        _, icon, capitalized, parts, name, place, note = rows[ident]
        lines.append("    {%d, %d, %s, {%s}, %s, %s, %s}," % (ident, icon, "true" if capitalized else "false",
                                                            ", ".join(parts), place,
                                                            c_string(note) if note else "nullptr",
                                                            c_string(name) if name else "nullptr"))
    lines.append("};")
    write_if_changed(argv[2], "\n".join(lines) + "\n")
    if len(argv) == 4:
        header = ["// Generated from app/command_catalogue.tsv by tools/gen_command_catalogue.py:",
                  "// the command ids the code names, each declared here once.",
                  "#pragma once"]
        for ident in sorted(rows):
            if rows[ident][4] is not None:
                header.append("inline constexpr int %s = %d;" % (rows[ident][4], ident))
        write_if_changed(argv[3], "\n".join(header) + "\n")
    return 0


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return  # unchanged: keep the file's time, nothing recompiles
    except OSError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)

if __name__ == "__main__":
    sys.exit(main(sys.argv))
