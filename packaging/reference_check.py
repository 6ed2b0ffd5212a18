#!/usr/bin/env python3
"""The reference's own check, run by the build after Doxygen (packaging/reference.cmake).

Doxygen warns of a public member with no comment at all; this reads its XML output and fails
on what it lets through:
  - an empty description: a member or class whose comment holds no word (a bare "//", a
    group marker, nothing but punctuation);
  - a misattached one: a comment that was meant for something else and became this member's
    description, as a trailing comment after a closing brace ("}  // namespace keys")
    becomes the description of what follows it; such a text begins with "<" (the marker
    of a trailing comment that found no member on its line) or with "namespace";
  - a main page without text.
Private members and the members of private nested classes are not part of the reference.

  reference_check.py XML_DIR      exit 0 good, 1 with each fault on its own line
"""
import os
import re
import sys
import xml.etree.ElementTree as ET


def text(e):
    return ' '.join(''.join(e.itertext()).split()) if e is not None else ''


def description(e):
    return (text(e.find('briefdescription')) + ' ' + text(e.find('detaileddescription'))).strip()


def fault(desc):
    """What is wrong with a description, or None."""
    if not re.search(r'[A-Za-z0-9]', desc):
        return 'no description'
    if desc.startswith('<') or re.match(r'namespace\b', desc):
        return f'a description meant for something else: "{desc[:50]}"'
    return None


def main():
    xmldir = sys.argv[1]
    compounds, private = {}, set()
    for name in os.listdir(xmldir):
        if not name.endswith('.xml') or name in ('index.xml', 'Doxyfile.xml'):
            continue
        for c in ET.parse(os.path.join(xmldir, name)).getroot().iter('compounddef'):
            compounds[c.get('id')] = c
            for inner in c.findall('innerclass'):
                if inner.get('prot') in ('private', 'protected'):
                    private.add(inner.get('refid'))
    faults, checked, seen = [], 0, set()
    for cid, c in sorted(compounds.items()):
        kind, cname = c.get('kind'), text(c.find('compoundname'))
        if cid in private:
            continue
        if kind == 'page':
            if cname == 'index' and not description(c):
                faults.append('the main page: no text')
            continue
        if kind in ('class', 'struct', 'union', 'namespace', 'concept'):
            checked += 1
            f = fault(description(c))
            if f:
                loc = c.find('location')
                where = f"{loc.get('file')}:{loc.get('line')}" if loc is not None else ''
                faults.append(f'{where}: {kind} {cname}: {f}')
        for m in c.iter('memberdef'):
            if m.get('prot') in ('private', 'protected') and kind in ('class', 'struct', 'union'):
                continue
            if m.get('id') in seen:
                continue  # a namespace's members are listed again under their file
            seen.add(m.get('id'))
            checked += 1
            f = fault(description(m))
            if f:
                loc = m.find('location')
                where = f"{loc.get('file')}:{loc.get('line')}" if loc is not None else ''
                faults.append(f"{where}: {m.get('kind')} {cname}::{text(m.find('name'))}: {f}")
    for f in faults:
        print(f)
    if faults:
        print(f'the reference: {len(faults)} of {checked} members without a description of '
              'their own')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
