#!/usr/bin/env python3
"""The libraries define no symbol at global scope but the names the reference lists.

A function or variable of the library's own left at global scope in a source file (not
static, not in a namespace) clashes at link time with a program's own of that name, even
though no header declares it. So every symbol the libraries define, read with nm, must be
one of the global names on the reference's main page (or a member of one of its classes), or
in a namespace: the library's (korva, pc, storage) or that of a template it instantiates
(std, absl). Names the compiler and the standard reserve (__*, DW.ref.*) are the toolchain's.

  global_symbols.py MAIN_PAGE FILE...    exit 0 good, 1 naming each symbol out of place
"""
import re
import subprocess
import sys

NAMESPACES = {'korva', 'pc', 'storage', 'std', 'absl'}
THUNK = re.compile(r'T[hv](?:n?\d+_)+')  # a this-adjusting thunk's offsets


def outermost(symbol):
    """The outermost name of a symbol: its namespace, its class, or the name itself."""
    if not symbol.startswith('_Z'):
        return symbol  # a variable at global scope, or a C name
    s = symbol[2:]
    while True:
        m = THUNK.match(s)
        if m:
            s = s[m.end():]
        elif s[:2] in ('TV', 'TI', 'TS', 'TT', 'TC', 'GV', 'GR', 'TH', 'TW'):
            s = s[2:]  # a class's tables and names, guard variables, thread-local wrappers
        elif s.startswith('Z'):
            s = s[1:]  # a function's local static: the function's name
        else:
            break
    if s.startswith('N'):
        s = s[1:].lstrip('KVrRO')
    if s.startswith('St'):
        return 'std'
    m = re.match(r'\d+', s)
    return s[m.end():m.end() + int(m.group())] if m else symbol


def listed(mainpage):
    with open(mainpage, encoding='utf-8') as f:
        text = f.read()
    section = re.search(r'^## Names at global scope\n(.*?)(?=^## |\Z)', text, re.S | re.M)
    rows = [l for l in section.group(1).split('\n') if l.startswith('|')][2:]
    return {n for row in rows for n in re.findall(r'`([A-Za-z_]\w*)`', row.split('|')[2])}


def main():
    allowed = listed(sys.argv[1]) | NAMESPACES
    faults = []
    for path in sys.argv[2:]:
        out = subprocess.run(['nm', '--defined-only', '--extern-only', path],
                             capture_output=True, text=True, check=True).stdout
        for line in out.split('\n'):
            fields = line.split()
            if len(fields) != 3:
                continue
            symbol = fields[2]
            name = outermost(symbol)
            if name in allowed or name.startswith('__') or symbol.startswith('DW.ref.'):
                continue
            faults.append(f'{path}: {symbol} ({name}) is at global scope and not the '
                          'library\'s interface')
    for f in sorted(set(faults)):
        print(f)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
