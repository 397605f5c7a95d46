#!/usr/bin/env python3
"""Turns the command catalogue (app/command_catalogue.tsv) into the C++ tables
the program reads: one row per command holds its caption, image, name, the
operation it runs, its state rule and where it is offered.

Usage: gen_command_catalogue.py <catalogue.tsv> <generated-dir>

Writes, into <generated-dir>:
  command_catalogue_table.inc  captions, images, names and places, sorted by id
                               (app/command_catalogue.cpp)
  command_states.inc           the state rule of each id (app/estado_comandos.cpp)
  command_operations.inc       the operation of each id (app/comandos_tabla.cpp)
  app/command_ids.h            "inline constexpr int <name> = <id>;" per name
  app/command_operations.h     per module, the operations the rows name, each
                               declared once; the module's sources define them

A row: id, caption, icon, then a fourth column: the name the code gives the id ("-" for none),
then any of these fields, each after " | ":
  through: LAST         the row holds the ids from its id to LAST, captioned
                         at run time
  run: MODULE.Operation [on element]
  state: Rule [ARGUMENT]
  elsewhere: TEXT | no operation: TEXT
  window: TEXT          the main window runs it itself before the table (TEXT:
                         what it does there)
A malformed row, an unknown module or language section, a repeated id or name,
or a row that runs or has a rule without a name stops the build with the
row's line number. An operation no module defines fails at link time naming
it; a rule estado_comandos.cpp lacks fails to compile naming it.
"""
import os
import re
import sys

SECTIONS = {
    "Menu", "DaviriRev", "Vuelos", "Mapas", "Relieves", "Rutas", "ZarerADE",
    "Opciones", "Balizas", "Fotos", "TarvoPocketComm", "Competicion", "Windows",
    "Race", "Comunicaciones", "Layers", "3D", "Printer", "Video",
}
# The modules a row's operation runs on: the class it acts on, and the struct
# whose static functions are the operations (app/command_operations.h).
MODULES = {
    "common": ("TVisor_Tarvolin_Comun", "TComandosComunes"),
    "handheld": ("TVisor_TarvolinPocket", "TComandosPocket"),
    "replay": ("TReproduccionTrack", "TComandosReproduccion"),
    "actions": ("TAccionesElemento", "TComandosAcciones"),
    "polylines": ("TEdicionPolilineas", "TComandosEdicion"),
    "waypoints": ("TCreacionBalizas", "TComandosCreacion"),
}
MAX_PARTS = 3

ENTRY = re.compile(r'^(\S+) (\d+)$')
KEYED = re.compile(r'^(\S+) "(.*)"$')
FIXED = re.compile(r'^"(.*)"$')
IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
RUN = re.compile(r"^(%s)\.(%s)( on element)?$" % (r"[a-z]+", IDENT))
STATE = re.compile(r"^(%s)(?: (-?\d+|k%s))?$" % (IDENT, r"[A-Za-z0-9_]*"))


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


class Row:
    def __init__(self):
        self.first, self.last = 0, None
        self.icon = -1
        self.capitalized = False
        self.parts = []
        self.name = None
        self.place, self.note = "CommandPlace::kListed", None
        self.run = None  # (module, operation, on_element)
        self.state = None  # (rule, argument or None)
        self.window = None  # what the main window does with it, when it runs it itself


def parse_fields(row, fields):
    for field in fields:
        key, sep, value = field.partition(": ")
        if not sep or not value:
            raise CatalogueError("cannot read the field '%s' (run:, state:, window:, elsewhere:, no operation:)" % field)
        if key == "through" and row.last is None:
            if not re.fullmatch(r"\d+", value):
                raise CatalogueError("cannot read 'through: %s' (the range's last id)" % value)
            row.last = int(value)
        elif key == "run" and row.run is None:
            m = RUN.match(value)
            if not m:
                raise CatalogueError("cannot read 'run: %s' (MODULE.Operation [on element])" % value)
            if m.group(1) not in MODULES:
                raise CatalogueError("unknown module '%s' (one of %s)" % (m.group(1), ", ".join(sorted(MODULES))))
            row.run = (m.group(1), m.group(2), m.group(3) is not None)
        elif key == "state" and row.state is None:
            m = STATE.match(value)
            if not m:
                raise CatalogueError("cannot read 'state: %s' (Rule [ARGUMENT])" % value)
            row.state = (m.group(1), m.group(2))
        elif key == "window" and row.window is None:
            row.window = value
        elif key in ("elsewhere", "no operation") and row.note is None:
            row.place = "CommandPlace::" + ("kElsewhere" if key == "elsewhere" else "kWithoutOperation")
            row.note = value
        else:
            raise CatalogueError("unknown or repeated field '%s'" % key)


def parse_row(line):
    fields = line.split("\t")
    if len(fields) not in (3, 4):
        raise CatalogueError("expected three or four tab-separated columns")
    if len(fields) == 4:
        fields = fields[:3] + fields[3].split(" | ")
    ident, caption, icon = fields[:3]
    row = Row()
    if not re.fullmatch(r"-?\d+", ident):
        raise CatalogueError("bad id '%s'" % ident)
    row.first = int(ident)
    if len(fields) >= 4 and fields[3] != "-":
        row.name = fields[3]
        if not re.fullmatch(r"kCmd[A-Za-z0-9_]+", row.name):
            raise CatalogueError("bad name '%s' (kCmd...)" % row.name)
    parse_fields(row, fields[4:])
    if row.last is None:
        row.last = row.first
    elif row.last < row.first:
        raise CatalogueError("the range %d..%d ends before it starts" % (row.first, row.last))
    if icon != "-" and not re.fullmatch(r"\d+", icon):
        raise CatalogueError("bad icon '%s'" % icon)
    row.icon = int(icon) if icon != "-" else -1
    row.capitalized = caption.endswith(", capitalized")
    if row.capitalized:
        caption = caption[: -len(", capitalized")]
    row.parts = [] if caption == "-" else [parse_part(p) for p in caption.split(" + ")]
    if len(row.parts) > MAX_PARTS:
        raise CatalogueError("more than %d caption parts" % MAX_PARTS)
    if (row.run or row.state or row.window) and row.name is None:
        raise CatalogueError("a row that runs an operation, has a state rule or is the window's names its id")
    if row.place == "CommandPlace::kWithoutOperation" and row.run:
        raise CatalogueError("a row with an operation says it has none")
    if row.last != row.first:
        if row.parts or row.icon != -1:
            raise CatalogueError("a range of ids is captioned at run time: caption and icon '-'")
        if row.state and row.state[1] is not None:
            raise CatalogueError("a range's rule takes the id's place in the range as its argument")
    return row


def read(path):
    rows, names, ids = [], set(), set()
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            try:
                row = parse_row(line)
                for ident in range(row.first, row.last + 1):
                    if ident in ids:
                        raise CatalogueError("id %d given twice" % ident)
                    ids.add(ident)
                if row.name is not None and row.name in names:
                    raise CatalogueError("name %s given twice" % row.name)
            except CatalogueError as e:
                raise CatalogueError("%s:%d: %s" % (path, number, e)) from None
            names.add(row.name)
            rows.append(row)
    rows.sort(key=lambda r: r.first)
    return rows


HEADER = "// Generated from app/command_catalogue.tsv by tools/gen_command_catalogue.py."


def catalogue_table(rows):
    lines = [HEADER, "// Entries sorted by id; the ranges, captioned at run time, apart.",
             "constexpr CatalogueEntry kCatalogue[] = {"]
    for r in rows:
        if r.first != r.last:
            continue
        lines.append("    {%d, %d, %s, {%s}, %s, %s, %s}," % (
            r.first, r.icon, "true" if r.capitalized else "false", ", ".join(r.parts), r.place,
            c_string(r.note) if r.note else "nullptr", c_string(r.name) if r.name else "nullptr"))
    lines += ["};", "constexpr CatalogueRange kRanges[] = {"]
    for r in rows:
        if r.first != r.last:
            lines.append("    {%d, %d, %s, %s, %s}," % (r.first, r.last, c_string(r.name), r.place,
                                                       c_string(r.note) if r.note else "nullptr"))
    lines += ["};", "// The ids the main window runs itself, before the table.", "constexpr int kWindowIds[] = {"]
    lines += ["    %d," % r.first for r in rows if r.window is not None]
    lines.append("};")
    return lines


def expanded(rows, attribute):
    """(id, row, place in its range) of every id whose row has the attribute."""
    for r in rows:
        if getattr(r, attribute) is not None:
            for ident in range(r.first, r.last + 1):
                yield ident, r, ident - r.first


def states_table(rows):
    lines = [HEADER, "// The state rule of each id and its argument (a range's: the id's place in it).",
             "const TFilaEstado kFilasEstado[] = {"]
    for ident, r, k in expanded(rows, "state"):
        rule, argument = r.state
        lines.append("    {%d, &regla::%s, %s, %s}," % (ident, rule, argument if argument is not None else k,
                                                      c_string(rule)))
    lines.append("};")
    return lines


def operations_header(rows):
    lines = [HEADER, "// The operations the catalogue's rows run, declared once per module; the",
             "// module's sources define them (friends of the module's class). The",
             "// argument of an operation of a range is the id's place in it.",
             "#pragma once", "", "struct TLlamadaComando;"]
    lines += ["class %s;" % cls for cls, _ in sorted(MODULES.values())]
    for module, (cls, struct) in sorted(MODULES.items()):
        lines += ["", "// The operations on the module \"%s\"." % module, "struct %s {" % struct,
                  "  using M = %s&;" % cls, "  using L = const TLlamadaComando&;"]
        declared = set()
        for r in rows:
            if r.run and r.run[0] == module and r.run[1] not in declared:
                declared.add(r.run[1])
                lines.append("  static void %s(M, L%s);" % (r.run[1], ", int" if r.first != r.last else ""))
        lines.append("};")
    return lines


def operations_table(rows):
    lines = [HEADER, "// The operation of each id, sorted by id: its module, its name, whether it",
             "// acts on an element, and the call through the module as the viewer reaches it.",
             "const TComando kFilasOperacion[] = {"]
    for ident, r, k in expanded(rows, "run"):
        module, operation, on_element = r.run
        cls, struct = MODULES[module]
        if r.first != r.last:
            call = "&Corre_En_Rango<%s, &%s::%s, %d>" % (cls, struct, operation, k)
        else:
            call = "&Corre<%s, &%s::%s>" % (cls, struct, operation)
        lines.append("    {%d, %s, %s, %s, %s}," % (ident, c_string(module), c_string("%s.%s" % (module, operation)),
                                                   "true" if on_element else "false", call))
    lines.append("};")
    return lines


def ids_header(rows):
    lines = [HEADER, "// The command ids the code names, each declared here once (a range: its",
             "// first id, and <name>Ultimo its last).", "#pragma once"]
    for r in rows:
        if r.name is not None:
            lines.append("inline constexpr int %s = %d;" % (r.name, r.first))
            if r.last != r.first:
                lines.append("inline constexpr int %sUltimo = %d;" % (r.name, r.last))
    return lines


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: gen_command_catalogue.py <catalogue.tsv> <generated-dir>\n")
        return 2
    try:
        rows = read(argv[1])
    except CatalogueError as e:
        sys.stderr.write("%s\n" % e)
        return 1
    out = argv[2]
    os.makedirs(os.path.join(out, "app"), exist_ok=True)
    for name, lines in (("command_catalogue_table.inc", catalogue_table(rows)),
                        ("command_states.inc", states_table(rows)),
                        ("command_operations.inc", operations_table(rows)),
                        ("app/command_ids.h", ids_header(rows)),
                        ("app/command_operations.h", operations_header(rows))):
        write_if_changed(os.path.join(out, name), "\n".join(lines) + "\n")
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
