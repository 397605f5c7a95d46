#!/usr/bin/env python3
"""Checks the layer rule on the source tree given (default: this one).

Each layer folder sees only itself and the layers below it (the order of
TARVOLIN_LAYERS in CMakeLists.txt), and only platform/ includes headers of the
operating system. Prints every include that breaks the rule; exit code 1 then.
"""
import pathlib
import re
import sys

# System headers of the OS and of the window and network libraries it gives.
OS_HEADER = re.compile(
    r"^(?:sys|arpa|netinet|net|linux|asm|X11|SDL2|curl|bits)/"
    r"|^SDL[^/]*\.h$"
    r"|^(?:unistd|fcntl|dirent|poll|termios|pthread|dlfcn|netdb|pty|signal|sched|syslog|pwd|grp"
    r"|spawn|utmp|ifaddrs|wordexp|glob|fnmatch|semaphore|mqueue|aio|utime|libgen|strings"
    r"|langinfo|iconv|execinfo|ucontext|mntent|paths|resolv|shadow|crypt|malloc|alloca|link"
    r"|elf|endian|features)\.h$")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_order(root):
    text = (root / "CMakeLists.txt").read_text()
    match = re.search(r"set\(TARVOLIN_LAYERS([^)]*)\)", text)
    if not match:
        sys.exit("check_layers: TARVOLIN_LAYERS not found in CMakeLists.txt")
    return match.group(1).split()


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    layers = layer_order(root)
    rank = {name: i for i, name in enumerate(layers)}
    sources = [(p, layer) for layer in layers if (root / layer).is_dir()
               for p in sorted((root / layer).rglob("*")) if p.suffix in (".h", ".cpp", ".c")]
    if (root / "main.cpp").is_file():
        sources.append((root / "main.cpp", layers[-1]))
    faults = []
    for path, layer in sources:
        for number, line in enumerate(path.read_text(encoding="latin-1").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            kind, name = m.groups()
            where = "%s:%d: " % (path.relative_to(root), number)
            if kind == "<" and layer != "platform" and OS_HEADER.search(name):
                faults.append(where + "<%s> is an OS header; only platform/ includes those" % name)
            top = name.split("/", 1)[0]
            if kind == '"' and top in rank and rank[top] > rank[layer]:
                faults.append(where + '"%s" is of the higher layer %s/' % (name, top))
    for f in faults:
        print(f)
    if faults:
        print("check_layers: %d include(s) break the layer rule" % len(faults))
        return 1
    print("check_layers: %d files follow the layer rule" % len(sources))
    return 0


if __name__ == "__main__":
    sys.exit(main())
