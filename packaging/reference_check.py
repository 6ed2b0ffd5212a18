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

Given the main page too, it checks its list of the names at global scope (the names in its
"Names at global scope" table) against the headers: a global name that is not on the list
(a helper of the library's own, which belongs in a namespace) fails, and so does a name on
the list that the headers do not declare at global scope.

  reference_check.py XML_DIR [MAIN_PAGE]    exit 0 good, 1 with each fault on its own line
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


def listed_globals(mainpage):
    """The names in the main page's table of the names at global scope."""
    with open(mainpage, encoding='utf-8') as f:
        text = f.read()
    section = re.search(r'^## Names at global scope\n(.*?)(?=^## |\Z)', text, re.S | re.M)
    if not section:
        return None
    rows = [l for l in section.group(1).split('\n') if l.startswith('|')][2:]  # no heading
    return {n for row in rows for n in re.findall(r'`([A-Za-z_]\w*)`', row.split('|')[2])}


def declared_globals(xmldir):
    """The names the headers declare at global scope: classes and namespaces outside any
    namespace, and the functions, variables, types, enumerators and macros of the files."""
    names = set()
    for c in ET.parse(os.path.join(xmldir, 'index.xml')).getroot().iter('compound'):
        kind, name = c.get('kind'), c.find('name').text
        if kind in ('class', 'struct', 'union', 'namespace', 'concept') and '::' not in name:
            if name != 'std':  # the standard library's, which Doxygen lists when it is named
                names.add(name)
        elif kind == 'file':
            names.update(m.find('name').text for m in c.findall('member'))
    return names


def global_faults(xmldir, mainpage):
    listed = listed_globals(mainpage)
    if listed is None:
        return [f'{mainpage}: no table of the names at global scope']
    declared = declared_globals(xmldir)
    return ([f'{n}: at global scope, not on the main page\'s list' for n in
             sorted(declared - listed)] +
            [f'{n}: on the main page\'s list, not at global scope' for n in
             sorted(listed - declared)])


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
    names = global_faults(xmldir, sys.argv[2]) if len(sys.argv) > 2 else []
    for f in names:
        print(f)
    return 1 if faults or names else 0


if __name__ == '__main__':
    sys.exit(main())
