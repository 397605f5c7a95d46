#!/usr/bin/env python3
"""Extracts the data-field tables and the symbol table from the design text.

Usage: extract_tables.py DESIGN_TEXT OUT_FOLDER

Writes, in Windows-1252 like the program's texts:
  campos.tsv   id, name (language "Section n" or a fixed text), name suffix,
               alternative name (while the track-naming setting is on),
               short name (when it is not the short form of the name), value
               kind, column width - one row per fixed id any table mentions;
  sensores.tsv instrument channel code, field id - in table order;
  defecto.tsv  the field chooser's default set, one id per line in order;
  iconos.tsv   one row per symbol in table order: Garmin number, name, GPX
               name (empty when it equals the name), Ozi number, MLR letter,
               D103 code, Magellan code (-1 or empty for none).

It parses the prose tables on its own terms (a tokenizer over the item lists),
independently of how the program's tables were written, so that a slip in
either shows as a difference in the tests.
"""
import re
import sys


def items(text, sep='; '):
    """Splits at sep outside double quotes and parentheses."""
    out, cur, quote, depth, i = [], '', False, 0, 0
    while i < len(text):
        c = text[i]
        if c == '"':
            quote = not quote
        elif not quote and c == '(':
            depth += 1
        elif not quote and c == ')':
            depth -= 1
        if not quote and depth == 0 and text.startswith(sep, i):
            out.append(cur)
            cur = ''
            i += len(sep)
            continue
        cur += c
        i += 1
    out.append(cur)
    return [x.strip() for x in out if x.strip()]


def source(s):
    """'"text"' -> the text; 'Section 12' -> 'Section 12'."""
    s = s.strip()
    if s.startswith('"'):
        return s[1:s.index('"', 1)]
    m = re.match(r'(\w+) (\d+)', s)
    return m.group(1) + ' ' + m.group(2)


def id_list(text):
    ids = []
    for part in text.split(','):
        part = part.strip()
        if '-' in part:
            a, b = part.split('-')
            ids.extend(range(int(a), int(b) + 1))
        elif part:
            ids.append(int(part))
    return ids


def table(lines, header):
    start = next(i for i, l in enumerate(lines) if l.startswith(header))
    rows = {}
    for l in lines[start + 2:]:
        m = re.match(r'^\| (\d+) \| ([\d, -]+) \|$', l)
        if not m:
            break
        for i in id_list(m.group(2)):
            rows[i] = int(m.group(1))
    return rows


def fields(lines):
    names, suffix, alt = {}, {}, {}
    for l in lines:
        m = re.match(r'^- (\d+)-(\d+): (.*)\.$', l)
        if not m or int(m.group(1)) % 100 or int(m.group(2)) % 100 != 99:
            continue
        for it in items(m.group(3)):
            n, rest = it.split(' ', 1)
            n = int(n)
            names[n] = source(rest)
            s = re.search(r' \+ "([^"]*)"', rest)
            if s:
                suffix[n] = s.group(1)
            a = re.search(r', or (\w+ \d+) while', rest)
            if a:
                alt[n] = a.group(1)
    short = {}
    line = next(l for l in lines if l.startswith('Short name (`Nombre_Corto_Campo`)'))
    body = line.split(': ', 1)[1]
    body = body[:body.index('; every other id')]
    for it in items(body):
        m = re.match(r'(?:id )?(\d+) (?:gives (?:a single blank )?)?(.*)$', it)
        short[int(m.group(1))] = source(m.group(2))
    kinds = table(lines, '| Kind | Ids |')
    widths = table(lines, '| Width | Ids |')
    ids = sorted(set(names) | set(kinds) | set(widths) | set(short))
    rows = []
    for i in ids:
        rows.append([str(i), names.get(i, ''), suffix.get(i, ''), alt.get(i, ''), short.get(i, ''),
                     str(kinds.get(i, 0)), str(widths.get(i, 50))])
    return rows


def sensors(lines):
    start = next(i for i, l in enumerate(lines) if l.startswith('| Code | Field id |'))
    rows = []
    for l in lines[start + 2:]:
        m = re.match(r'^\| ((?:"[A-Z]{3}"(?:, )?)+) \| (\d+) \|$', l)
        if not m:
            break
        for code in re.findall(r'"([A-Z]{3})"', m.group(1)):
            rows.append([code, m.group(2)])
    return rows


def default_set(lines):
    line = next(l for l in lines if l.startswith('Default set of the field chooser'))
    ids = line.split('in this order: ', 1)[1].split('.', 1)[0]
    return [[x] for x in ids.split(', ')]


def symbols(lines):
    start = next(i for i, l in enumerate(lines) if l.startswith('The table has'))
    count = int(re.match(r'The table has (\d+) rows', lines[start]).group(1))
    end = next(i for i in range(start, len(lines)) if lines[i].startswith('**Interfaces**'))
    text = ' '.join(l.strip() for l in lines[start + 1:end] if l.strip())
    text = text.rstrip('.')
    rows = []
    for it in items(text):
        m = re.match(r'^(-?\d+) "([^"]*)"(?: \((.*)\))?$', it)
        g, name, extra = m.group(1), m.group(2), m.group(3) or ''
        f = dict(gpx='', ozi='-1', mlr='', d103='-1', mag='')
        for part in items(extra, ', '):
            key, val = part.split(' ', 1)
            val = val.strip('"')
            f[{'GPX': 'gpx', 'Ozi': 'ozi', 'MLR': 'mlr', 'D103': 'd103', 'Magellan': 'mag'}[key]] = val
        rows.append([g, name, f['gpx'], f['ozi'], f['mlr'], f['d103'], f['mag']])
    assert len(rows) == count, (len(rows), count)
    return rows


def write(path, rows):
    with open(path, 'w', encoding='cp1252', newline='\n') as out:
        for r in rows:
            out.write('\t'.join(r) + '\n')


def main():
    lines = open(sys.argv[1], encoding='utf-8').read().split('\n')
    write(sys.argv[2] + '/campos.tsv', fields(lines))
    write(sys.argv[2] + '/sensores.tsv', sensors(lines))
    write(sys.argv[2] + '/defecto.tsv', default_set(lines))
    write(sys.argv[2] + '/iconos.tsv', symbols(lines))


if __name__ == '__main__':
    main()
