#!/usr/bin/env python3
"""Menu crawl of the program's own window (run by menu_crawl_test.sh; needs python3-xlib, PIL, numpy, xdotool).

    menu_crawl.py PROGRAM SCRATCH        (DISPLAY set to a private X server)

What it expects of the program (read from its sources and shipped lists, checked on the screen):
- the menu bar is the bottom 26 rows of the window: one drop-down button per menu of the shipped list
  MenuPPC.qvp (caption then a small down arrow), then the fixed buttons "+", "-", "GPS", "...", "?", "GPS2";
- a drop-down menu opens bottom-aligned above its button: a 1 px border, rows of 18 px, separators of 6 px
  (the layout of platform/popup_menu.cpp); a disabled row draws its caption grey, an enabled one black;
- the captions are those of the shipped list (its own text, else the command catalogue's language entries
  in idioma.def, "!!!!" when empty), "&" kept only where the program does not strip it; a caption is bad when it
  is "!!!!", "_???_" (missing entry), holds a literal "&", or repeats another row's caption in the same menu.
Where the screen disagrees with that (box height, number of buttons) it says so on a "warning" line.

The program is started with TARVOLIN_SHOWN_TEXTS naming a file where it writes every caption it draws (dialog
titles, menu items, buttons, labels, tabs, toolbar captions; platform/shown_texts.h): the texts each click brought up are checked
against the language file (LanguageTexts), so a title or caption outside it is found without reading the screen.
After the menu bar, each element kind's tap-and-hold menu (a waypoint, a route, a track, the map, the own mobile)
is opened on a program started with a file of that kind that covers the view (the mobile: a receiver scripted on
a pseudo-terminal, the view centred on it), and so are the data-field panel's, the thermal frame's (the panel strip
tapped on to it) and those of line editing (a shapefile of lines written with shapelib's tools, Map > Edit vector
map, a hold on a line and one beside the lines); their captions are checked the same way, an empty entry's "!!!!"
or a missing one's "_???_" being no text of the language file, and a hold whose menu lacks its own item (the thermal
frame's, the line's) counts as a menu not opened.
Then every item of the hold menus of a list's first row (Map > List of maps, the waypoints' and the routes' lists)
and of a waypoint with a link is chosen by the keyboard, one at a time, each judged as a menu row is (something
opened or changed, or Escape was not enough to undo it); route editing (Routes > New route) and the place at a tap
(the map's hold menu) are entered, shown by their banner, used (a tap says what is there) and left with Escape.

One line per menu row: path | id | caption [BAD ...] | position | outcome | new log lines | crop file.
One line per hold: hold <kind> | menu: captions | outcome.
Last line: "items N, no effect K, no handler H, bad captions C, texts outside the language file T";
exit 0 only when K+H+C+T is 0.
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time

import numpy as np
from PIL import Image
from Xlib import X, display as xdisplay, protocol

BAR_H = 26                 # menu bar height (ui/barras_comandos.h kAlto, scale 1)
ROW_H, SEP_H, BORDER = 18, 6, 1
SEPARATOR, RECENT_FILES = 10, 509
FIXED = [(40071, "+"), (40070, "-"), (40077, "GPS"), (40109, "..."), (40003, "?"), (40126, "GPS2")]
EXIT_WORDS = re.compile(r"^\s*&?(exit|quit|close program)\b", re.I)
WAIT_AFTER_CLICK = 0.7
DIFF_LEVEL = 40            # a pixel differs when a channel moves by more than this
DIFF_PIXELS = 80           # a screen differs when more pixels than this differ (redraw noise is ~35)
T0 = time.time()
BUDGET = float(os.environ.get("MENU_CRAWL_BUDGET", "540"))   # seconds; stops cleanly before 10 minutes


def note(*a):
    print(*a, flush=True)


# ---------------------------------------------------------------- shipped lists and captions

def find_sources(program):
    """Data folders (MenuPPC.qvp, idioma.def) and the command catalogue, as the program finds them."""
    exe = os.path.dirname(os.path.realpath(program))
    src = os.environ.get("TARVOLIN_SOURCE", "")
    cache = os.path.join(exe, "CMakeCache.txt")
    if not src and os.path.exists(cache):
        for line in open(cache, errors="replace"):
            if line.startswith("CMAKE_HOME_DIRECTORY:"):
                src = line.split("=", 1)[1].strip()
    if not src and os.path.exists(os.path.join(exe, "..", "..", "app", "command_catalogue.tsv")):
        src = os.path.join(exe, "..", "..")
    folders = [f for f in os.environ.get("TARVOLIN_DATA", "").split(":") if f]
    folders += [os.path.join(exe, "..", "share", "tarvolin"), os.path.join(exe, "data")]
    if src:
        folders.append(os.path.join(src, "data"))

    def first(name):
        for f in folders:
            p = os.path.join(f, name)
            if os.path.exists(p):
                return p
        return None

    catalogue = None
    for p in ([os.path.join(src, "app", "command_catalogue.tsv")] if src else []) + \
             [os.path.join(exe, "app", "generated", "command_catalogue_table.inc")]:
        if os.path.exists(p):
            catalogue = p
            break
    return first("MenuPPC.qvp"), first("idioma.def"), catalogue


def read_qvp(path):
    """The command list file (app/command_files.cpp layout): items with id, own text, submenu."""
    b = open(path, "rb").read()
    pos = [0]

    def i32():
        v = struct.unpack_from("<i", b, pos[0])[0]
        pos[0] += 4
        return v

    def byte():
        v = b[pos[0]]
        pos[0] += 1
        return v

    def text():
        n = struct.unpack_from("<H", b, pos[0])[0]
        s = b[pos[0] + 2:pos[0] + 2 + n]
        pos[0] += 2 + n + 1
        return s.decode("utf-8", "replace")

    fmt = i32()
    if fmt >= 5:
        i32()

    def lista():
        out = []
        for _ in range(i32()):
            it = {"id": i32()}
            i32()
            it["param"] = text()
            has_sub = byte()
            it["text"] = text() if fmt > 1 else ""
            it["sub"] = lista() if has_sub else None
            if fmt > 2:
                byte()
            if fmt > 3:
                i32()
            if fmt > 5:
                text()
            out.append(it)
        return out

    return lista()


def read_language(path):
    """idioma.def: {section: [(key, text of the first language)]} (services/idioma.cpp reading rules)."""
    sections, cur, entry_key, in_entry, first_text = {}, None, None, False, None
    for raw in open(path, encoding="utf-8", errors="replace"):
        line = raw.rstrip("\r\n")
        if ";" in line:
            line = line[:line.index(";")]
        line = line.rstrip(" \t")
        if line == "VOID":
            line = ""
        if not line and not in_entry:
            continue
        if line.startswith("[") and line.endswith("]") and not in_entry:
            cur = line[1:-1]
            sections[cur] = []
            continue
        if cur is None or line.startswith("numero="):
            continue
        if cur == "Idiomas":
            continue
        if line == "FINIDIOMA":
            t = first_text or ""
            sections[cur].append((entry_key or "", t.replace("\\", "\r")))
            entry_key, in_entry, first_text = None, False, None
            continue
        if line.startswith('"'):
            if first_text is None:
                first_text = line[1:-1] if line.endswith('"') and len(line) >= 2 else line[1:]
            in_entry = True
        elif line:
            entry_key = line[:line.index("=")] if "=" in line else line
            in_entry = True
    return sections


def read_catalogue(path):
    """{id: (capitalized, [parts])}, parts ("fixed", text) / ("entry", section, n) / ("keyed", section, key)."""
    cat = {}
    if path.endswith(".tsv"):
        for line in open(path, encoding="utf-8"):
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            # id, caption, icon, then the name and the row's fields in one column;
            # the recent files' row ("through:") is captioned at run time
            f = line.split("\t")
            if len(f) < 3 or not re.fullmatch(r"-?\d+", f[0]):
                continue
            cap = f[1].endswith(", capitalized")
            c = f[1][:-len(", capitalized")] if cap else f[1]
            parts = []
            for p in ([] if c == "-" else c.split(" + ")):
                m = re.match(r'^"(.*)"$', p) or None
                if m:
                    parts.append(("fixed", m.group(1)))
                elif re.match(r"^(\S+) (\d+)$", p):
                    s, n = p.split(" ")
                    parts.append(("entry", s, int(n)))
                else:
                    m = re.match(r'^(\S+) "(.*)"$', p)
                    if m:
                        parts.append(("keyed", m.group(1), m.group(2)))
            cat[int(f[0])] = (cap, parts)
    else:   # the generated C++ table of a build folder
        def cstr(s):
            return bytes(s, "latin-1").decode("unicode_escape").encode("latin-1").decode("utf-8", "replace")
        for m in re.finditer(r"\{(-?\d+), (-?\d+), (true|false), \{(.*)\}\},\n", open(path, encoding="utf-8").read()):
            parts = []
            for k, a, n, key in re.findall(r'\{CaptionPart::(k\w+), ("(?:[^"\\]|\\.)*"(?: "(?:[^"\\]|\\.)*")*), (\d+), '
                                           r'(nullptr|"(?:[^"\\]|\\.)*")\}', m.group(4)):
                a = cstr(re.sub(r'" "', "", a)[1:-1])
                if k == "kFixed":
                    parts.append(("fixed", a))
                elif k == "kEntry":
                    parts.append(("entry", a, int(n)))
                else:
                    parts.append(("keyed", a, cstr(key[1:-1])))
            cat[int(m.group(1))] = (m.group(3) == "true", parts)
    return cat


class Captions:
    def __init__(self, language, catalogue):
        self.lang, self.cat = language, catalogue

    def text(self, section, n):
        s = self.lang.get(section)
        return s[n][1] if s is not None and 0 <= n < len(s) else "_???_"

    def command(self, cid):
        """app/command_catalogue.cpp CommandCaption."""
        t = ""
        if cid in self.cat:
            cap, parts = self.cat[cid]
            for p in parts:
                if p[0] == "fixed":
                    t += p[1]
                elif p[0] == "entry":
                    t += self.text(p[1], p[2])
                else:
                    t += next((x[1] for x in self.lang.get(p[1], []) if x[0] == p[2]), "")
            if cap:
                t = capitalize(t)
        if t and "&&" not in t:
            t = t.replace("&", "")
        return t or "!!!!"

    def expand(self, t):
        """services/idioma.cpp ExpandReference: the first {Ln} is entry n of the section of letter L."""
        names = list(self.lang)
        def entry(m):
            i = ord(m.group(1)) - ord("A")
            return self.text(names[i], int(m.group(2))) if 0 <= i < len(names) else m.group(0)
        return re.sub(r"\{([A-Z])(\d+)\}", entry, t, count=1)

    def item(self, it):
        """app/menus_popup.cpp BuildPopupMenu: own text (references expanded), else the command's caption;
        capitalized; drawn as platform/menu.cpp DrawnMenuCaption draws it (marks dropped)."""
        if it["id"] == RECENT_FILES:
            return drawn(self.text("Menu", 123))
        t = self.expand(it["text"]) if it["text"] else self.command(it["id"])
        return drawn(capitalize(t))


def drawn(t):
    """A caption as a menu draws it: "&&" is one '&', any other '&' (the accelerator mark) is not drawn."""
    return "\0".join(p.replace("&", "") for p in t.split("&&")).replace("\0", "&")


def capitalize(t):
    if not t:
        return t
    i = 1 if t[0] == "&" and len(t) > 1 else 0
    return t[:i] + t[i].upper() + t[i + 1:] if t[i].isascii() else t


def bad_caption(t):
    why = []
    if t is None:
        return why
    if "!!!!" in t:
        why.append("!!!! (empty text)")
    if "_???_" in t:
        why.append("_???_ (missing entry)")
    if "&" in t:
        why.append('literal "&"')
    return why


class LanguageTexts:
    """The texts a shown caption may be (tests/ui/textos_idioma.h judges the same way): an entry of the language
    file as a menu draws it, its first letter in either case, either form of a "long|short" entry, optionally
    followed by "...", a colon and anything, blanks and a parenthesis, or a number. A label holding data the program
    shows (a digit, a path, a file name) is checked too: it is an entry whose %s/%d stand for the data, or its words
    between the data are such texts (a unit or a compass letter of up to three letters passes as data). A label of more
    than DOCUMENT characters is a document the program shows (the help page), not one of its messages. A toolbar
    button's caption may be the start of such a text (a button bar shortens the command's caption to fit)."""
    TAIL = re.compile(r"^(\.\.\.|:.*| +\(.*\)| \d+)$")
    DATA = re.compile(r"[0-9/\\_]|\w\.\w")
    DOCUMENT = 600
    # a token that is data: it holds a digit, a path separator or an underscore, or is a dotted name (file.gpx)
    DATA_TOKEN = re.compile(r"""^\S*([0-9/\\_]|\w\.\w)\S*$""")

    def __init__(self, language):
        self.texts, self.formats = set(), []
        for entries in language.values():
            for _, t in entries:
                for part in t.split("|"):
                    d = drawn(part).replace("\r", " ").strip()
                    if not d:
                        continue
                    self.texts.add(self.fold(d))
                    if "%" in d:
                        self.formats.append(re.compile(
                            re.sub(r"%[-+ #0-9.]*[a-zA-Z]", ".*", re.escape(self.fold(d)).replace("\\%", "%")) + "$"))

    @staticmethod
    def fold(t):
        return t[:1].lower() + t[1:]

    def known(self, t):
        t = self.fold(t.strip())
        # an empty entry's marker and a missing entry's are no texts of the file, letters or not
        if "!!!!" in t or "_???_" in t:
            return False
        if not t or not re.search(r"[A-Za-z]", t):
            return True
        for end in range(len(t), 0, -1):
            if t[:end] in self.texts and (end == len(t) or self.TAIL.match(t[end:])):
                return True
        return any(f.match(t) for f in self.formats)

    def words_known(self, text):
        """Whether the runs of words between the data tokens of `text` are texts of the language file."""
        runs, run = [], []
        for token in text.split():
            if self.DATA_TOKEN.match(token):
                runs.append(run)
                run = []
            else:
                run.append(token)
        runs.append(run)
        for r in runs:
            words = " ".join(r).strip(" \t\r\n:,;()[]'\"-=")
            if len(re.findall(r"[A-Za-z]", words)) <= 3 or self.known(words):
                continue
            return False
        return True

    def outside(self, shown):
        """The (kind, text) pairs shown that are not texts of the language file."""
        out = []
        for kind, text in shown:
            if self.known(text):
                continue
            if kind == "label" and self.DATA.search(text) and (len(text) > self.DOCUMENT or self.words_known(text)):
                continue
            if kind == "toolbar" and any(t.startswith(self.fold(text.strip())) for t in self.texts):
                continue
            out.append((kind, text))
        return out


def expected_rows(items, caps):
    """Rows as BuildPopupMenu appends them: separators collapsed, the recent-files item a submenu."""
    rows, prev, n = [], -1, len(items)
    for i, it in enumerate(items):
        if it["id"] == SEPARATOR:
            if prev != SEPARATOR and i != 0 and i != n - 1:
                rows.append({"sep": True})
        else:
            sub = None
            if it["id"] == RECENT_FILES:
                sub = "recent"
            elif it["sub"]:
                sub = expected_rows(it["sub"], caps)
            rows.append({"sep": False, "id": it["id"], "caption": caps.item(it) if caps else None, "sub": sub})
        prev = it["id"]
    # two rows of one menu with the same caption cannot be told apart by the user
    for i, r in enumerate(rows):
        for q in rows[:i]:
            if not r["sep"] and not q["sep"] and r["caption"] and r["caption"] == q["caption"]:
                r["same_as"] = q
                break
    return rows


# ---------------------------------------------------------------- the screen

class Screen:
    def __init__(self):
        self.d = xdisplay.Display()
        self.root = self.d.screen().root
        g = self.root.get_geometry()
        self.w, self.h = g.width, g.height

    def shot(self):
        raw = self.root.get_image(0, 0, self.w, self.h, X.ZPixmap, 0xFFFFFFFF)
        a = np.frombuffer(raw.data, dtype=np.uint8).reshape(self.h, self.w, 4)
        return a[:, :, 2::-1].astype(np.int16)   # BGRX -> RGB

    def close_request(self, wid):
        w = self.d.create_resource_object("window", wid)
        ev = protocol.event.ClientMessage(window=w, client_type=self.d.intern_atom("WM_PROTOCOLS"),
                                          data=(32, [self.d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        w.send_event(ev, event_mask=X.NoEventMask)
        self.d.flush()


def merge_settings(path, settings):
    """Sets the keys of `settings` ({section: {key: value}}) in an INI settings file, the rest kept."""
    sections, order, cur = {}, [], None
    for line in open(path, encoding="utf-8", errors="replace").read().splitlines():
        m = re.match(r"^\[(.*)\]$", line)
        if m:
            cur = m.group(1)
            if cur not in sections:
                sections[cur] = []
                order.append(cur)
        elif cur is not None and line.strip():
            sections[cur].append(line)
    for sec, values in settings.items():
        if sec not in sections:
            sections[sec] = []
            order.append(sec)
        lines = [l for l in sections[sec] if l.split("=", 1)[0] not in values]
        sections[sec] = lines + ["%s=%s" % kv for kv in values.items()]
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        for sec in order:
            f.write("[%s]\n%s\n" % (sec, "\n".join(sections[sec])))
    os.replace(path + ".tmp", path)


def xdo(*args):
    return subprocess.run(["xdotool"] + [str(a) for a in args], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout


def click(x, y):
    xdo("mousemove", x, y)
    time.sleep(0.15)
    xdo("mousedown", 1)
    time.sleep(0.12)
    xdo("mouseup", 1)


AWAY = [0, 0]


def pointer_away():
    """The pointer outside the program's window, so that nothing under it is highlighted."""
    xdo("mousemove", AWAY[0], AWAY[1])


def key(name):
    xdo("key", name)


def save(a, path, box=None):
    if box:
        x0, y0, x1, y1 = box
        a = a[y0:y1, x0:x1]
    Image.fromarray(a.astype(np.uint8)).save(path)


def refine_box(a, box):
    """The menu's own frame inside a changed area: white left line, black right line (PaintMenu)."""
    x0, y0, x1, y1 = box
    if y1 - y0 < 3:
        return box
    right = left = None
    for x in range(x1 - 1, x0, -1):
        if a[y0 + 1:y1 - 1, x].max() < 40:
            right = x + 1
            break
    if right is None:
        return box
    for x in range(x0, right - 1):
        if a[y0 + 1:y1 - 1, x].min() > 235:
            left = x
            break
    return (left if left is not None else x0, y0, right, y1)


def diff_mask(a, b):
    return np.abs(a - b).max(axis=2) > DIFF_LEVEL


def bbox(mask):
    ys, xs = np.nonzero(mask)
    if len(ys) == 0:
        return None
    return int(xs.min()), int(ys.min()), int(xs.max()) + 1, int(ys.max()) + 1


# ---------------------------------------------------------------- the program

class Program:
    def __init__(self, path, scratch, screen):
        self.path, self.scratch, self.scr = path, scratch, screen
        self.proc, self.runs, self.win, self.geo, self.log = None, 0, None, None, None
        self.template = None
        self.mask = None

    def start(self, args=(), settings=None):
        """A fresh start; `args` are handed to it (files to open), `settings` lines are added to its settings."""
        self.runs += 1
        run = os.path.join(self.scratch, "runs", "%02d" % self.runs)
        shutil.rmtree(run, ignore_errors=True)
        home = os.path.join(run, "home")
        if self.template:   # later starts: the home as the first start left it after the language choice
            shutil.copytree(self.template, home, symlinks=True)
        else:
            os.makedirs(home)
        os.makedirs(os.path.join(run, "xdg"), mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "TARVOLIN_HOME", "TARVOLIN_CONFIG_DIR")}
        self.shown_path, self.shown_offset = os.path.join(run, "shown.txt"), 0
        env.update(HOME=home, XDG_RUNTIME_DIR=os.path.join(run, "xdg"), TARVOLIN_SHOWN_TEXTS=self.shown_path)
        # A web link handed to the desktop goes to a stand-in that opens nothing; a
        # document (the help page) finds no opener, as on a desktop without one, so
        # the program shows it itself.
        opener = os.path.join(self.scratch, "bin")
        if not os.path.exists(os.path.join(opener, "xdg-open")):
            os.makedirs(opener, exist_ok=True)
            with open(os.path.join(opener, "xdg-open"), "w") as f:
                f.write('#!/bin/sh\ncase "$1" in http://*|https://*) exit 0 ;; esac\nexit 1\n')
            os.chmod(os.path.join(opener, "xdg-open"), 0o755)
        env["PATH"] = opener + ":" + env.get("PATH", "/usr/bin:/bin")
        if settings:
            for root, _, files in os.walk(home):
                if "settings.txt" in files:
                    merge_settings(os.path.join(root, "settings.txt"), settings)
        out = open(os.path.join(run, "program.txt"), "wb")
        self.proc = subprocess.Popen([self.path] + list(args), env=env, stdout=out, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, cwd=run, start_new_session=True)
        self.home = home
        t = time.time()
        self.win = None
        while time.time() - t < 25 and self.proc.poll() is None:
            w = xdo("search", "--onlyvisible", "--pid", self.proc.pid).split()
            if w:
                self.win = int(w[0])
                break
            time.sleep(0.1)
        if not self.win:
            raise RuntimeError("no window within 25 s (run %02d)" % self.runs)
        g = xdo("getwindowgeometry", self.win)
        m = re.search(r"Position: (\d+),(\d+).*?Geometry: (\d+)x(\d+)", g, re.S)
        x, y, w, h = map(int, m.groups())
        self.geo = (x, y, x + w, y + h)
        AWAY[:] = [x + w + 20, y + 20] if x + w + 20 < self.scr.w else [max(0, x - 20), y + 20]
        # Wait for the menu bar; a first-run chooser (window steady, no bar) is answered with Return.
        last, steady_since, returns, a = None, time.time(), 0, None
        while time.time() - t < 40:
            if self.proc.poll() is not None:
                raise RuntimeError("the program ended during its start (run %02d)" % self.runs)
            a = self.scr.shot()
            if last is not None and diff_mask(a, last).sum() > DIFF_PIXELS:
                steady_since = time.time()
            last = a
            bar = self.bar_layout(a)
            if bar is not None and time.time() - steady_since > 0.6:
                break
            if bar is None and time.time() - steady_since > 1.2 and returns < 3:
                key("Return")
                returns += 1
                steady_since = time.time()
            time.sleep(0.25)
        else:
            raise RuntimeError("no menu bar within 40 s (run %02d)" % self.runs)
        self.bar = bar
        self.logpath = self.find_log()
        self.log_offset = os.path.getsize(self.logpath) if self.logpath else 0
        if self.template is None:
            self.template = os.path.join(self.scratch, "home-after-first-start")
            shutil.rmtree(self.template, ignore_errors=True)
            shutil.copytree(home, self.template, symlinks=True)
        # Parts of the screen that change by themselves (a clock, a status cell): masked from comparisons;
        # measured once, on the first start.
        if self.mask is not None:
            self.started = time.time() - t
            return a
        m = np.zeros(a.shape[:2], bool)
        for _ in range(3):
            time.sleep(0.4)
            b = self.scr.shot()
            m |= diff_mask(a, b)
            a = b
        if m.any():
            x0, y0, x1, y1 = bbox(m)
            m[max(0, y0 - 3):y1 + 3, max(0, x0 - 3):x1 + 3] = True
        self.mask = m
        note("# parts that changed by themselves in 1.2 s after the first start (masked): %s" %
             ("%d,%d-%d,%d" % bbox(m) if m.any() else "none"))
        self.started = time.time() - t
        return a

    def find_log(self):
        for root, _, files in os.walk(self.home):
            if "tarvolin_log.txt" in files:
                return os.path.join(root, "tarvolin_log.txt")
        return None

    def new_log(self):
        if not self.logpath:
            self.logpath = self.find_log()
            self.log_offset = 0
        if not self.logpath or not os.path.exists(self.logpath):
            return []
        with open(self.logpath, "rb") as f:
            f.seek(self.log_offset)
            data = f.read()
        self.log_offset += len(data)
        lines = []
        for l in data.decode("utf-8", "replace").replace("\r", "\n").split("\n"):
            l = re.sub(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d ", "", l.strip())
            if l and not set(l) <= {"*"}:
                lines.append(l)
        return lines

    def new_shown(self):
        """The (kind, text) captions drawn for the first time since the last call."""
        try:
            with open(self.shown_path, "rb") as f:
                f.seek(self.shown_offset)
                data = f.read()
        except OSError:
            return []
        end = data.rfind(b"\n") + 1
        self.shown_offset += end
        out = []
        for line in data[:end].decode("utf-8", "replace").split("\n"):
            if "\t" in line:
                out.append(tuple(line.split("\t", 1)))
        return out

    def alive(self):
        return self.proc is not None and self.proc.poll() is None

    def stop(self):
        if self.proc is None:
            return
        if self.proc.poll() is None:
            try:
                self.scr.close_request(self.win)
            except Exception:
                pass
            for _ in range(20):
                if self.proc.poll() is not None:
                    break
                time.sleep(0.1)
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            for _ in range(15):
                if self.proc.poll() is not None:
                    break
                time.sleep(0.1)
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.proc = None

    # The menu bar: ink clusters in the bottom rows; a menu button is a caption followed by a small
    # down arrow, the fixed buttons are the captions after the last arrow.
    def bar_layout(self, a):
        x0, y0, x1, y1 = self.geo
        bar = a[y1 - BAR_H:y1, x0:x1]
        face = np.median(bar.reshape(-1, 3), axis=0)
        if face.min() < 150:            # not the light bar of the main window
            return None
        band = bar[6:22]
        ink = band.min(axis=2) < 170
        full = ink.sum(axis=0) >= band.shape[0] - 2      # frame lines of a pressed button
        ink[:, full] = False
        cols = ink.any(axis=0)
        clusters, start, gap = [], None, 0
        for x in range(len(cols) + 4):
            on = x < len(cols) and cols[x]
            if on:
                if start is None:
                    start = x
                gap, last = 0, x
            elif start is not None:
                gap += 1
                if gap > 3:
                    rows = np.nonzero(ink[:, start:last + 1].any(axis=1))[0]
                    clusters.append((start, last + 1, int(rows.min()), int(rows.max()) + 1))
                    start = None
        def is_arrow(c):
            s, e, r0, r1 = c
            if not (3 <= r1 - r0 <= 5 and 5 <= e - s <= 9):
                return False
            top = ink[r0, s:e].sum()
            bottom = ink[r1 - 1, s:e].sum()
            return top >= 5 and bottom <= 2
        menus, fixed, pending = [], [], None
        last_arrow = -1
        for i, c in enumerate(clusters):
            if is_arrow(c):
                if pending is not None:
                    menus.append(((pending[0] + pending[1]) // 2 + x0, y1 - BAR_H // 2))
                pending = None
                last_arrow = i
            else:
                pending = c
        if not menus:
            return None
        for c in clusters[last_arrow + 1:]:
            grey = band[:, c[0]:c[1]].min() >= 90
            fixed.append(((c[0] + c[1]) // 2 + x0, y1 - BAR_H // 2, grey))
        return {"menus": menus, "fixed": fixed}


# ---------------------------------------------------------------- the crawl

class Crawl:
    def __init__(self, program, scratch, menus, caps, texts):
        self.texts = texts
        self.holds = []
        self.scr = Screen()
        self.p = Program(program, scratch, self.scr)
        self.scratch = scratch
        self.menus = menus            # [(title, rows)]
        self.caps = caps
        self.results = []
        self.ref = None
        os.makedirs(os.path.join(scratch, "crops"), exist_ok=True)
        os.makedirs(os.path.join(scratch, "shots"), exist_ok=True)

    def changed(self, a, b):
        m = diff_mask(a, b) & ~self.p.mask
        return int(m.sum()), bbox(m)

    def ensure(self):
        if not self.p.alive():
            self.p.stop()
            self.ref = self.p.start()
            note("# started run %02d in %.1f s; menu buttons %d, fixed buttons %d" %
                 (self.p.runs, self.p.started, len(self.p.bar["menus"]), len(self.p.bar["fixed"])))

    def restart(self):
        self.p.stop()
        self.ensure()

    def settle(self):
        """Escape until the screen is back at the reference; True when it is. self.escapes: how many it took."""
        a = None
        pointer_away()
        if self.ref is None:   # a fresh start without a reference picture: the screen after two Escapes is it
            self.ensure()
            if self.ref is None:
                for _ in range(2):
                    key("Escape")
                    time.sleep(0.45)
                self.escapes = 2
                self.ref = self.scr.shot()
                return True, self.ref
        for i in range(2):
            key("Escape")
            time.sleep(0.45)
            a = self.scr.shot()
            self.escapes = i + 1
            if self.changed(a, self.ref)[0] <= DIFF_PIXELS:
                return True, a
        return False, a

    def open_menu(self, m):
        """Clicks menu button m; returns (shot, box) of the open menu or (None, None)."""
        for attempt in range(2):
            pointer_away()
            time.sleep(0.05)
            before = self.scr.shot()
            x, y = self.p.bar["menus"][m]
            click(x, y)
            box = None
            for _ in range(12):
                time.sleep(0.12)
                a = self.scr.shot()
                d = diff_mask(a, before)
                d[self.p.geo[3] - BAR_H + 4:, :] = False   # the button's pressed look; the menu overlaps 2 rows
                box = bbox(d)
                if box:
                    time.sleep(0.1)
                    a = self.scr.shot()
                    d = diff_mask(a, before)
                    d[self.p.geo[3] - BAR_H + 4:, :] = False
                    box = bbox(d)
                    return a, refine_box(a, box) if box else box
            key("Escape")
            time.sleep(0.3)
        return None, None

    def row_rects(self, box, rows):
        x0, y0, x1, y1 = box
        want = 2 * BORDER + sum(SEP_H if r["sep"] else ROW_H for r in rows)
        if y1 - y0 != want:
            note("# warning: menu box %dx%d at %d,%d, expected height %d; rows placed from its bottom"
                 % (x1 - x0, y1 - y0, x0, y0, want))
            y0 = y1 - want
        out, y = [], y0 + BORDER
        for r in rows:
            h = SEP_H if r["sep"] else ROW_H
            out.append((x0 + BORDER, y, x1 - BORDER, y + h))
            y += h
        return out

    @staticmethod
    def enabled(a, rect):
        x0, y0, x1, y1 = rect
        cap = a[y0 + 2:y1 - 2, x0 + ROW_H:x1 - 8]
        return bool(cap.size) and int(cap.min(axis=2).min()) < 70

    def shown_outside(self):
        """The captions drawn since the last look that are not texts of the language file."""
        shown = self.p.new_shown() if self.p.proc is not None or self.p.runs else []
        return self.texts.outside(shown) if self.texts else []

    def record(self, path, row, pos, crop, outcome, log, changed_flag):
        cap = row.get("caption")
        bad = bad_caption(cap)
        foreign = self.shown_outside()
        if foreign:
            outcome += "; TEXTS OUTSIDE THE LANGUAGE FILE: " + ", ".join('%s "%s"' % f for f in foreign)
        if row.get("same_as"):
            other = row["same_as"]
            seen = ""
            if crop and other.get("crop_file") and self.caption_crop(crop) is not None:
                a, b = self.caption_crop(crop), self.caption_crop(other["crop_file"])
                seen = " (crops %s)" % ("identical" if a is not None and b is not None and a.shape == b.shape
                                        and not diff_mask(a, b).any() else "differ")
            bad.append("same caption as the row of id %s%s" % (other.get("id"), seen))
        if row.get("placeholder"):
            outcome += " (placeholder row of an empty list)"
        row["crop_file"] = crop
        rid = row.get("id")
        line = "%s | id %s | caption %s%s | at %s | %s | log: %s | crop %s" % (
            path, rid if rid is not None else "?", '"%s"' % cap if cap is not None else "(unknown)",
            " BAD: " + ", ".join(bad) if bad else "", "%d,%d" % pos if pos else "-", outcome,
            " / ".join(log) if log else "-", crop or "-")
        note(line)
        self.results.append({"path": path, "changed": changed_flag, "log": log, "bad": bool(bad),
                             "outcome": outcome, "foreign": foreign})

    def crop_name(self, path):
        return "crops/%03d_%s.png" % (len(self.results) + 1, re.sub(r"[^A-Za-z0-9]+", "_", path).strip("_"))

    def caption_crop(self, crop):
        """The caption part of a saved row crop (no check mark column, no submenu arrow)."""
        try:
            a = np.asarray(Image.open(os.path.join(self.scratch, crop)).convert("RGB")).astype(np.int16)
        except OSError:
            return None
        return a[:, ROW_H:-12]

    def try_item(self, path, row, open_path):
        """open_path() opens the menus down to the row and returns (shot, rect) or (None, None)."""
        if time.time() - T0 > BUDGET:
            self.record(path, row, None, None, "not tried (time budget)", [], None)
            return
        self.ensure()
        # the reference: the screen with the menus closed, after the same menu was opened once
        if self.ref is None:
            pointer_away()
            time.sleep(0.2)
            self.ref = self.scr.shot()
        a, rect, boxes = open_path()
        if a is None:
            self.record(path, row, None, None, "menu did not open", [], None)
            key("Escape"); key("Escape")
            self.restart()
            return
        crop = self.crop_name(path)
        save(a, os.path.join(self.scratch, crop), rect)
        pos = ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)
        cap = row.get("caption") or ""
        if EXIT_WORDS.search(cap):
            key("Escape"); key("Escape")
            time.sleep(0.3)
            self.record(path, row, pos, crop, "skipped (ends the program)", [], None)
            return
        if not self.enabled(a, rect):
            key("Escape"); key("Escape")
            time.sleep(0.3)
            self.record(path, row, pos, crop, "disabled (not clicked)", [], None)
            ok, e = self.settle()
            self.ref = e if ok else None
            if not ok:
                self.restart()
            return
        menu_shot = a
        self.p.new_log()
        windows_before = set(xdo("search", "--pid", self.p.proc.pid).split())
        click(*pos)
        pointer_away()
        time.sleep(WAIT_AFTER_CLICK)
        after = self.scr.shot()
        shotname = "shots/" + re.sub(r"[^A-Za-z0-9]+", "_", path).strip("_") + ".png"
        save(after, os.path.join(self.scratch, shotname))
        n, box = self.changed(after, self.ref)
        if n <= DIFF_PIXELS and self.p.alive():
            # nothing yet: a slow answer (a loaded machine) gets another 0.8 s
            time.sleep(0.8)
            after = self.scr.shot()
            n, box = self.changed(after, self.ref)
            if n > DIFF_PIXELS:
                save(after, os.path.join(self.scratch, shotname))
        windows_after = set(xdo("search", "--pid", self.p.proc.pid).split()) if self.p.alive() else set()
        new_windows = len(windows_after - windows_before)
        log = self.p.new_log()
        outcome = []
        if not self.p.alive():
            outcome.append("program ENDED (exit %s)" % self.p.proc.returncode)
            self.record(path, row, pos, crop, "changed yes: " + ", ".join(outcome), log, True)
            self.p.stop()
            self.ref = None
            return
        changed = n > DIFF_PIXELS or new_windows > 0
        if changed:
            outcome.append("changed yes: %d px in %s%s" % (n, "%d,%d-%d,%d" % box if box else "-",
                                                           ", %d new window(s)" % new_windows if new_windows else ""))
        ok, e = self.settle()
        log += self.p.new_log()
        state = False
        if not changed and self.escapes > 1:
            # the screen was still changed after the first Escape: something came after the screenshot
            changed = True
            outcome.append("changed yes: something showed after %.1f s (a second Escape was needed)" %
                           (WAIT_AFTER_CLICK + 0.8))
        if not changed and ok:
            # nothing on the screen: does the menu itself show a new state (a check mark, enabled rows)?
            b, rect2, boxes2 = open_path()
            if b is not None:
                box = self.menu_boxes_diff(b, menu_shot, boxes)
                if box:
                    state = True
                    outcome.append("changed yes: the menu shows a new state in %d,%d-%d,%d" % box)
            ok, e = self.settle()
        if not changed and not state:
            outcome.append("changed no")
        if not ok:
            outcome.append("left the screen changed after Escape (restart)")
        self.record(path, row, pos, crop, "; ".join(outcome), log, changed or state)
        if state or not ok or not self.p.alive():
            self.restart()
            self.ref = None
        else:
            self.ref = e

    def menu_boxes_diff(self, b, a, boxes):
        """Differences between two shots of the same open menus (a check mark, a row enabled or greyed)."""
        d = diff_mask(b, a)
        m = np.zeros_like(d)
        for x0, y0, x1, y1 in boxes:
            m[y0:y1, x0:x1] = True
        d &= m
        if d.sum() <= 4:
            return None
        return bbox(d)

    def crawl_menu(self, mi, title, rows):
        for ri, row in enumerate(rows):
            if row["sep"]:
                continue
            path = "%s > %s" % (title, row["caption"] if row["caption"] else "row %d" % ri)

            def open_top(mi=mi, ri=ri):
                a, box = self.open_menu(mi)
                if a is None:
                    return None, None, []
                return a, self.row_rects(box, rows)[ri], [box]

            if row["sub"] is None:
                self.try_item(path, row, open_top)
                continue
            # a submenu: tap its row, find the new box beside it
            self.ensure()
            a, rect, boxes = open_top()
            if a is None:
                self.record(path, row, None, None, "menu did not open", [], None)
                self.restart()
                continue
            crop = self.crop_name(path)
            save(a, os.path.join(self.scratch, crop), rect)
            pos = ((rect[0] + rect[2]) // 2, (rect[1] + rect[3]) // 2)
            click(*pos)
            time.sleep(0.5)
            b = self.scr.shot()
            save(b, os.path.join(self.scratch, "shots", re.sub(r"[^A-Za-z0-9]+", "_", path).strip("_") + ".png"))
            d = diff_mask(b, a)
            # the submenu is what changed outside the parent menu's box
            parent = boxes[0]
            d[parent[1]:parent[3], parent[0]:parent[2]] = False
            sub_box = bbox(d)
            if sub_box:
                sub_box = refine_box(b, sub_box)
            if isinstance(row["sub"], list):
                sub_rows = row["sub"]
            elif sub_box:
                k = max(0, (sub_box[3] - sub_box[1] - 2 * BORDER) // ROW_H)
                sub_rows = [{"sep": False, "id": None, "caption": None, "sub": None} for _ in range(k)]
                if row["sub"] == "recent" and k == 1:
                    # a fresh home has no recent files: the list's placeholder (services/config_puertos.cpp)
                    sub_rows = [{"sep": False, "id": 510, "caption": "--", "sub": None, "placeholder": True}]
            else:
                sub_rows = []
            self.record(path, row, pos, crop, "submenu: %s, %d row(s)" % (
                "box %d,%d-%d,%d" % sub_box if sub_box else "no box seen", len(sub_rows)), [], True)
            self.results[-1]["submenu"] = True
            key("Escape"); key("Escape")
            time.sleep(0.3)
            ok, e = self.settle()
            self.ref = e if ok else None
            if not ok:
                self.restart()
            if not sub_box:
                continue
            for si, srow in enumerate(sub_rows):
                if srow["sep"]:
                    continue
                spath = "%s > %s" % (path, srow["caption"] or "row %d" % si)

                def open_sub(mi=mi, ri=ri, si=si, sub_rows=sub_rows):
                    a, r, bx = open_top(mi, ri)
                    if a is None:
                        return None, None, []
                    click((r[0] + r[2]) // 2, (r[1] + r[3]) // 2)
                    time.sleep(0.5)
                    b = self.scr.shot()
                    d = diff_mask(b, a)
                    par = bx[0]
                    d[par[1]:par[3], par[0]:par[2]] = False
                    sb = bbox(d)
                    if sb is None:
                        return None, None, []
                    sb = refine_box(b, sb)
                    return b, self.row_rects(sb, sub_rows)[si], bx + [sb]

                self.try_item(spath, srow, open_sub)

    def crawl_fixed(self):
        names = FIXED
        found = self.p.bar["fixed"]
        if len(found) != len(names):
            note("# warning: %d fixed buttons seen on the bar, %d expected; matched in order" % (len(found), len(names)))
        for (fid, cap), f in zip(names, found):
            path = "Menu bar > %s" % cap
            row = {"id": fid, "caption": cap, "sep": False}
            x, y, grey = f
            if time.time() - T0 > BUDGET:
                self.record(path, row, None, None, "not tried (time budget)", [], None)
                continue
            self.ensure()
            x0, y0, x1, y1 = self.p.geo
            crop = self.crop_name(path)
            if grey:
                self.record(path, row, (x, y), None, "disabled (not clicked)", [], None)
                continue
            if self.ref is None:
                pointer_away()
                time.sleep(0.2)
                self.ref = self.scr.shot()
            save(self.ref, os.path.join(self.scratch, crop), (x - 12, y1 - BAR_H, x + 12, y1))
            self.p.new_log()
            click(x, y)
            pointer_away()
            time.sleep(WAIT_AFTER_CLICK)
            after = self.scr.shot()
            save(after, os.path.join(self.scratch, "shots", "Menu_bar_%d.png" % fid))
            n, box = self.changed(after, self.ref)
            log = self.p.new_log()
            if not self.p.alive():
                self.record(path, row, (x, y), crop, "changed yes: program ENDED", log, True)
                self.p.stop()
                self.ref = None
                continue
            ok, e = self.settle()
            log += self.p.new_log()
            out = ("changed yes: %d px in %d,%d-%d,%d" % ((n,) + box)) if n > DIFF_PIXELS else "changed no"
            if not ok:
                out += "; left the screen changed after Escape (restart)"
            self.record(path, row, (x, y), crop, out, log, n > DIFF_PIXELS)
            if not ok:
                self.restart()
                self.ref = None
            else:
                self.ref = e


# ---------------------------------------------------------------- tap-and-hold menus

# Files whose elements cover the whole view they open in, so that a hold anywhere on the map lands on one:
# a grid of waypoints, a route and a track running to and fro in rows (spacing ~1/40 of the view, within the
# program's 10-pixel hit tolerances). Positions on the sample map.
WEST, EAST, SOUTH, NORTH, ROWS = 11.60, 11.76, 57.66, 57.74, 40


def gpx(body):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<gpx version="1.1" creator="menu_crawl" '
            'xmlns="http://www.topografix.com/GPX/1/1">\n%s</gpx>\n' % body)


def serpentine(columns):
    pts = []
    for r in range(ROWS):
        lat = SOUTH + (NORTH - SOUTH) * r / (ROWS - 1)
        xs = [WEST + (EAST - WEST) * c / (columns - 1) for c in range(columns)]
        pts += [(lat, lon) for lon in (xs if r % 2 == 0 else xs[::-1])]
    return pts


def hold_files(folder):
    os.makedirs(folder, exist_ok=True)
    files = {}
    body = "".join('<wpt lat="%.6f" lon="%.6f"><name>W%04d</name></wpt>\n' % (lat, lon, i)
                   for i, (lat, lon) in enumerate(serpentine(ROWS)))
    files["waypoint"] = body
    # the same grid, each waypoint with a web link (opened by a stand-in for the desktop's opener)
    files["link"] = "".join('<wpt lat="%.6f" lon="%.6f"><name>L%04d</name><link href="https://example.org/L%04d"/></wpt>\n'
                            % (lat, lon, i, i) for i, (lat, lon) in enumerate(serpentine(ROWS)))
    files["route"] = "<rte><name>R</name>\n%s</rte>\n" % "".join(
        '<rtept lat="%.6f" lon="%.6f"><name>R%02d</name></rtept>\n' % (lat, lon, i)
        for i, (lat, lon) in enumerate(serpentine(2)))
    files["track"] = "<trk><name>T</name><trkseg>\n%s</trkseg></trk>\n" % "".join(
        '<trkpt lat="%.6f" lon="%.6f"><ele>100</ele><time>2024-06-01T%02d:%02d:%02dZ</time></trkpt>\n'
        % (lat, lon, 8 + i // 3600, i // 60 % 60, i % 60) for i, (lat, lon) in enumerate(serpentine(100)))
    out = {}
    for kind, b in files.items():
        out[kind] = os.path.join(folder, "hold_%s.gpx" % kind)
        with open(out[kind], "w") as f:
            f.write(gpx(b))
    out["line"] = line_shapefile(folder)
    return out


def line_shapefile(folder):
    """A shapefile in degrees (no projection file), written with shapelib's tools: rows of lines 6 m apart over the
    top half of a 240 x 220 m box and one line along its bottom edge, so that the view it opens in has lines within
    the 10 m a hold looks in all over its top half, and none in a band below them."""
    base = os.path.join(folder, "hold_lines")
    west, east, south, north, rows = 11.680, 11.684, 57.700, 57.702, 20
    lines = [(north - (north - south) * 0.5 * r / (rows - 1), west, east) for r in range(rows)]
    lines.append((south, west, (west + east) / 2))
    run = lambda *a: subprocess.run([str(x) for x in a], check=True, stdout=subprocess.DEVNULL)
    run("shpcreate", base, "arc")
    run("dbfcreate", base, "-n", "id", 5, 0)
    for i, (lat, w, e) in enumerate(lines):
        run("shpadd", base, "%.6f" % w, "%.6f" % lat, "%.6f" % e, "%.6f" % lat)
        run("dbfadd", base, i)
    return base + ".shp"


class Receiver:
    """A GPS on a pseudo-terminal: a fix at the middle of the sample map twice a second, until stopped."""
    def __init__(self):
        import threading
        self.master, slave = os.openpty()
        self.path = os.ttyname(slave)
        self.slave = slave
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    @staticmethod
    def sentence(body):
        c = 0
        for ch in body.encode():
            c ^= ch
        return "$%s*%02X\r\n" % (body, c)

    def run(self):
        os.set_blocking(self.master, False)
        while not self.stop.wait(0.5):
            t = time.gmtime()
            hms, dmy = time.strftime("%H%M%S.00", t), time.strftime("%d%m%y", t)
            data = (self.sentence("GPGGA,%s,5742.000,N,01140.800,E,1,08,1.0,100.0,M,40.0,M,," % hms) +
                    self.sentence("GPRMC,%s,A,5742.000,N,01140.800,E,0.0,0.0,%s,,," % (hms, dmy)))
            try:
                os.write(self.master, data.encode())
            except OSError:
                pass   # nobody reads: the program is not connected (yet)
            try:
                os.read(self.master, 4096)
            except OSError:
                pass

    def close(self):
        self.stop.set()
        self.thread.join(2)
        os.close(self.master)
        os.close(self.slave)


def hold_at(c, x, y):
    """A tap-and-hold at a screen point; the captions drawn meanwhile."""
    xdo("mousemove", x, y)
    time.sleep(0.15)
    xdo("mousedown", 1)
    time.sleep(1.3)
    xdo("mouseup", 1)
    time.sleep(1.0)
    return c.scr.shot(), c.p.new_shown()


def click_menu_item(c, cid):
    """Opens the menu of the bar that holds command `cid` and clicks its row; False when no menu holds it."""
    for mi, (_, rows) in enumerate(c.menus[:len(c.p.bar["menus"])]):
        for ri, row in enumerate(rows):
            if not row["sep"] and row.get("id") == cid:
                a, box = c.open_menu(mi)
                if a is None:
                    return False
                x0, y0, x1, y1 = c.row_rects(box, rows)[ri]
                click((x0 + x1) // 2, (y0 + y1) // 2)
                pointer_away()
                time.sleep(1.0)
                return True
    return False


# The holds beyond the element kinds': what each starts with and does first, and the command whose item its menu
# must hold (else another menu opened where it was held).
THERMAL_TAPS = 4          # the panel strip's frames: two of data fields, two graphs, then the thermal frame
OWN_ITEM = {"thermal frame": 241, "edited line": 1640, "line editing": 1606}


def hold_out_of_time(c, path):
    """True, the hold noted as not tried, once the time budget is spent."""
    if time.time() - T0 <= BUDGET:
        return False
    note("%s | - | not tried (time budget)" % path)
    c.holds.append({"path": path, "foreign": [], "opened": False})
    return True


def crawl_holds(c):
    """Each kind's tap-and-hold menu, on a program started with its file (the map: none)."""
    files = hold_files(os.path.join(c.scratch, "hold-files"))
    map_menu = None
    for kind in ("map", "waypoint", "route", "track", "mobile", "panel", "thermal frame", "edited line",
                 "line editing"):
        path = "hold %s" % kind
        if hold_out_of_time(c, path):
            continue
        c.p.stop()
        receiver = Receiver() if kind == "mobile" else None
        # The mobile: a receiver the program connects to at its start, the view centred on it.
        settings = {"Com": {"config0": "1,0,0,4800,-2,-2,0,0.0,NMEA,1", "total_puertos": "1",
                            "ActivateMovingMap_at_Start": "1", "Comm_Device_Patterns": receiver.path},
                    "TiempoReal": {"CenterMode_MovingMap": "3"}} if receiver else None
        editing = kind in ("edited line", "line editing")
        try:
            c.ref = c.p.start([files["line" if editing else kind]] if editing or kind in files else [], settings)
            time.sleep(4.0 if receiver else 1.5)
            c.shown_outside()   # the start's own captions were checked with the menu bar
            shown, menu = [], []
            x0, y0, x1, y1 = c.p.geo
            # Anywhere on the view for the covering files; the view's middle (not known to a pixel from
            # here: a few tries around it) for the mobile.
            tries = [((x0 + x1) // 2 + 7, y0 + (y1 - y0) * 2 // 5 + 5)]
            if kind in ("panel", "thermal frame"):
                # the data-field strip above the two bars and the menu bar
                tries = [((x0 + x1) // 2 + dx, y1 - 90) for dx in (0, -60, 60)]
            if kind == "thermal frame":
                # a tap on the strip shows its next frame
                for _ in range(THERMAL_TAPS):
                    click(*tries[0])
                    time.sleep(0.6)
                pointer_away()
                time.sleep(0.5)
            if editing:
                if not click_menu_item(c, 318):
                    note("# warning: Edit vector map (318) is on no menu of the bar")
                shown += c.p.new_shown()   # checked with the hold's, not taken for its menu
                # the lines' rows over the top of the view, the empty band below them
                f = (0.24, 0.27, 0.30) if kind == "edited line" else (0.60, 0.63, 0.57)
                tries = [((x0 + x1) // 2 + 11, y0 + int((y1 - y0) * q)) for q in f]
            if receiver:
                mid = (x0 + x1) // 2, y0 + (y1 - y0) * 133 // 320
                tries = [(mid[0] + dx, mid[1] + dy) for dy in (0, -8, 8, -16, 16) for dx in (0, -8, 8)]
            for x, y in tries:
                shot, seen = hold_at(c, x, y)
                shown += seen
                menu = [t for k, t in seen if k == "menu"]
                key("Escape")
                key("Escape")
                time.sleep(0.3)
                if menu and (kind == "map" or menu != map_menu) and has_own_item(c, kind, menu):
                    break
        finally:
            if receiver:
                c.p.stop()
                receiver.close()
        save(shot, os.path.join(c.scratch, "shots", "hold_%s.png" % kind))
        foreign = c.texts.outside(shown) if c.texts else []
        if not menu:
            outcome = "menu did not open"
        elif kind == "map":
            map_menu = menu
            outcome = "menu: " + " / ".join(menu)
        elif map_menu is not None and menu == map_menu:
            outcome = "menu did not open: the map's menu opened instead"
        elif not has_own_item(c, kind, menu):
            outcome = "menu did not open: another opened (%s)" % " / ".join(menu)
        else:
            outcome = "menu: " + " / ".join(menu)
        if foreign:
            outcome += "; TEXTS OUTSIDE THE LANGUAGE FILE: " + ", ".join('%s "%s"' % f for f in foreign)
        note("%s | at %d,%d | %s" % (path, x, y, outcome))
        c.holds.append({"path": path, "foreign": foreign, "opened": not outcome.startswith("menu did not")})
    c.p.stop()


# Hold menus whose every item is chosen, as the menus' rows are: a list's first row (the list opened from its menu
# item; the row's place from the window's top left) and a waypoint with a link on the map. Each item is reached by
# the keyboard (Down skips greyed rows and separators) and must open something, change the picture or say why not.
LIST_ROW = (150, 217)
ITEM_HOLDS = [("maps list row", None, 303), ("waypoints list row", "waypoint", 405),
              ("route list row", "route", 802), ("waypoint with a link", "link", None)]
MAX_ITEMS = 25


def changed_below_labels(c, a, b):
    """Pixels changed between two shots but for the zoom box at the map's top right (it redraws its text)."""
    m = diff_mask(a, b) & ~c.p.mask
    gx0, gy0, gx1, _ = c.p.geo
    m[:gy0 + 20, (gx0 + gx1) // 2:] = False
    return int(m.sum())


def crawl_hold_items(c, files):
    for name, kind, opener in ITEM_HOLDS:
        path = "hold %s" % name
        def prepare():
            """A fresh start with the hold's file and list; the screen after a first hold closed with Escape."""
            c.p.stop()
            c.p.start([files[kind]] if kind else [])
            time.sleep(1.5)
            if opener is not None and not click_menu_item(c, opener):
                note("# warning: %d is on no menu of the bar" % opener)
            time.sleep(0.8)
            c.shown_outside()   # the start's and the menu's captions were checked with the menus
            return point()

        def point():
            gx0, gy0, gx1, gy1 = c.p.geo
            if opener is not None:
                return gx0 + LIST_ROW[0], gy0 + LIST_ROW[1]
            return (gx0 + gx1) // 2 + 7, gy0 + (gy1 - gy0) * 2 // 5 + 5

        if hold_out_of_time(c, path):
            continue
        x, y = prepare()
        ref = None
        first, captions, foreign = None, [], []
        i = 1
        while i <= MAX_ITEMS:
            if time.time() - T0 > BUDGET:
                c.record("%s > item %d" % (path, i), {"caption": None}, None, None, "not tried (time budget)", [], None)
                break
            if ref is None:
                before = c.scr.shot()
                shot, seen = hold_at(c, x, y)
                menu = [t for k, t in seen if k == "menu"]
                if first is None:
                    captions, foreign = menu, (c.texts.outside(seen) if c.texts else [])
                    first = shot
                if changed_below_labels(c, shot, before) <= DIFF_PIXELS:
                    break
                box = bbox(diff_mask(shot, before))
                key("Escape")
                time.sleep(0.5)
                ref = c.scr.shot()
            c.p.new_log()
            hold_at(c, x, y)
            for _ in range(i):
                key("Down")
                time.sleep(0.08)
            time.sleep(0.3)
            bx0, by0, bx1, by1 = box
            lit = c.scr.shot()[by0:by1, bx0:bx1]
            if i == 1:
                lit1 = lit
            elif lit.shape == lit1.shape and int(diff_mask(lit, lit1).sum()) <= 4:
                key("Escape")   # past the last item: the first is lit again
                time.sleep(0.4)
                break
            windows_before = set(xdo("search", "--pid", c.p.proc.pid).split())
            key("Return")
            pointer_away()
            time.sleep(WAIT_AFTER_CLICK)
            after = c.scr.shot()
            n = changed_below_labels(c, after, ref)
            if n <= DIFF_PIXELS and c.p.alive():
                time.sleep(0.8)
                after = c.scr.shot()
                n = changed_below_labels(c, after, ref)
            new_windows = len(set(xdo("search", "--pid", c.p.proc.pid).split()) - windows_before) if c.p.alive() else 0
            save(after, os.path.join(c.scratch, "shots", "%s_%02d.png" % (re.sub(r"[^A-Za-z0-9]+", "_", path), i)))
            changed = n > DIFF_PIXELS or new_windows > 0 or not c.p.alive()
            outcome = ("changed yes: %d px%s" % (n, ", %d new window(s)" % new_windows if new_windows else "")
                       if changed else "changed no")
            # Escape closes what opened and ends a tap mode; what stays changed needs a fresh start
            back = False
            for _ in range(3):
                if not c.p.alive():
                    break
                key("Escape")
                time.sleep(0.45)
                if changed_below_labels(c, c.scr.shot(), ref) <= DIFF_PIXELS:
                    back = True
                    break
            log = c.p.new_log()
            c.record("%s > item %d" % (path, i), {"caption": None, "id": None}, None, None, outcome, log, changed)
            if not back:
                x, y = prepare()
                ref = None
            i += 1
        bad = [t for t in captions if bad_caption(t) or not t.strip()]
        outcome = ("menu: " + " / ".join(captions)) if first is not None and captions else "menu did not open"
        if bad:
            outcome += "; BAD captions: " + ", ".join('"%s"' % t for t in bad)
        if foreign:
            outcome += "; TEXTS OUTSIDE THE LANGUAGE FILE: " + ", ".join('%s "%s"' % f for f in foreign)
        note("%s | at %d,%d | %s | items tried %d" % (path, x, y, outcome, i - 1))
        c.holds.append({"path": path, "foreign": foreign + [("menu", t) for t in bad],
                        "opened": not outcome.startswith("menu did not")})
    c.p.stop()


# The tap modes a menu starts, each entered, used and left with Escape: route editing (a new route from the Routes
# menu; a tap on its banner offers its end) and the place at a tap (the last item of the map's hold menu; a tap on
# the map says what is there).
def crawl_modes(c):
    for name in ("route editing", "address lookup"):
        path = "mode %s" % name
        if hold_out_of_time(c, path):
            continue
        c.p.stop()
        c.p.start()
        time.sleep(1.5)
        c.shown_outside()
        gx0, gy0, gx1, gy1 = c.p.geo
        mid = ((gx0 + gx1) // 2 + 7, gy0 + (gy1 - gy0) * 2 // 5 + 5)
        pointer_away()
        time.sleep(0.3)
        before = c.scr.shot()
        if name == "route editing":
            click_menu_item(c, 803)
        else:
            hold_at(c, *mid)
            key("Up")       # from no row lit, Up lights the last: Find the place at a tap
            time.sleep(0.2)
            key("Return")
            time.sleep(1.0)
        pointer_away()
        time.sleep(0.5)
        entered = c.scr.shot()
        banner = entered[gy0:gy0 + 14, gx0:gx0 + (gx1 - gx0) // 2]
        green = int(((np.abs(banner - np.array([0, 119, 0])).max(axis=2)) < 12).sum())
        said = True
        if name == "address lookup" and green > 300:
            windows_before = set(xdo("search", "--pid", c.p.proc.pid).split())
            click(*mid)
            pointer_away()
            time.sleep(1.2)
            said = changed_below_labels(c, c.scr.shot(), entered) > DIFF_PIXELS or \
                len(set(xdo("search", "--pid", c.p.proc.pid).split()) - windows_before) > 0
            key("Return")
            time.sleep(0.6)
        key("Escape")
        time.sleep(0.8)
        left = c.scr.shot()
        save(entered, os.path.join(c.scratch, "shots", "mode_%s.png" % name.replace(" ", "_")))
        green_left = int(((np.abs(left[gy0:gy0 + 14, gx0:gx0 + (gx1 - gx0) // 2] - np.array([0, 119, 0]))
                           .max(axis=2)) < 12).sum())
        log = c.p.new_log()
        if green <= 300:
            outcome = "changed no: no banner"
        elif not said:
            outcome = "changed no: a tap said nothing"
        elif green_left > 50:
            outcome = "changed no: Escape did not leave the mode"
        else:
            outcome = "changed yes: banner of %d px, left with Escape" % green
        c.record(path, {"caption": None, "id": None}, None, None, outcome, log, outcome.startswith("changed yes"))
        c.shown_outside()
    c.p.stop()


def has_own_item(c, kind, menu):
    """Whether the menu holds the item of the hold's own (OWN_ITEM), as the catalogue captions it."""
    if kind not in OWN_ITEM or c.caps is None:
        return True
    return drawn(capitalize(c.caps.command(OWN_ITEM[kind]))) in menu


def main():
    program, scratch = sys.argv[1], sys.argv[2]
    menu_file, lang_file, cat_file = find_sources(program)
    if not menu_file:
        print("FAIL the shipped menu list MenuPPC.qvp was not found beside the program")
        return 2
    caps = None
    if lang_file and cat_file:
        caps = Captions(read_language(lang_file), read_catalogue(cat_file))
    else:
        note("# warning: no %s: captions unknown, bad captions not checked" %
             ("language file" if not lang_file else "command catalogue"))
    top = read_qvp(menu_file)
    menus = []
    for it in top:
        if it["sub"] is None:
            continue
        t = it["text"] if it["text"] else (caps.command(it["id"]) if caps else "menu %d" % len(menus))
        if caps:
            t = caps.expand(t)
        menus.append((capitalize(t.replace("&", "", 1)), expected_rows(it["sub"], caps)))
    note("# %d menus in the shipped list: %s" % (len(menus), ", ".join(t for t, _ in menus)))
    texts = LanguageTexts(read_language(lang_file)) if lang_file else None
    c = Crawl(program, scratch, menus, caps, texts)
    try:
        c.ensure()
        if len(c.p.bar["menus"]) != len(menus):
            note("# warning: %d menu buttons seen on the bar, %d menus in the list" %
                 (len(c.p.bar["menus"]), len(menus)))
        # MENU_CRAWL_ONLY: menus by title, "Menu bar" (its fixed buttons), "Menus" (every menu and the
        # fixed buttons), "Holds" (the hold menus, their items and the tap modes); empty: all of it.
        only = [x for x in os.environ.get("MENU_CRAWL_ONLY", "").split(",") if x]
        for mi, (title, rows) in enumerate(menus[:len(c.p.bar["menus"])]):
            if only and title not in only and "Menus" not in only:
                continue
            c.crawl_menu(mi, title, rows)
            # each menu starts from a fresh state
            c.restart()
            c.ref = None
        if not only or "Menu bar" in only or "Menus" in only:
            c.crawl_fixed()
        if not only or "Holds" in only:
            crawl_holds(c)
            crawl_hold_items(c, hold_files(os.path.join(c.scratch, "hold-files")))
            crawl_modes(c)
    finally:
        c.p.stop()
    items = c.results
    clicked = [r for r in c.results if r["changed"] is not None and not r.get("submenu")]
    no_handler = [r for r in clicked if any("has no handler" in l for l in r["log"])]
    # the "--" row of an empty recent-files list has nothing to do
    no_effect = [r for r in clicked if not r["changed"] and r not in no_handler and "placeholder" not in r["outcome"]]
    bad = [r for r in c.results if r["bad"]]
    skipped = [r for r in c.results if r["outcome"].startswith(("skipped", "disabled", "not tried", "menu did not"))]
    note("# clicked %d, disabled or skipped %d (%s), program starts %d, %.0f s" % (
        len(clicked), len(skipped), ", ".join(sorted(set(r["outcome"].split(" (")[0] for r in skipped))) or "-",
        c.p.runs, time.time() - T0))
    foreign = [r for r in c.results + c.holds if r["foreign"]]
    unopened = [h for h in c.holds if not h["opened"]]
    print("items %d, no effect %d, no handler %d, bad captions %d, texts outside the language file %d, "
          "hold menus not opened %d" % (len(items), len(no_effect), len(no_handler), len(bad), len(foreign),
                                        len(unopened)), flush=True)
    return 0 if not (no_effect or no_handler or bad or foreign or unopened) else 1


if __name__ == "__main__":
    sys.exit(main())
