#!/usr/bin/env python3
"""The headers' own comments as the reference reads them: Doxygen's input filter.

  - A comment line before a declaration becomes its documentation (// to ///), and a
    comment behind a member documents that member (// to ///<). Comment lines that already
    are documentation stay as they are.
  - The comment after a closing brace names what closes ("}  // namespace keys"): it
    documents nothing, and as ///< it would become the next declaration's description.
  - A header's leading comment documents its first declaration, except where that is a
    namespace: a namespace opened in many headers would gather all their leading comments.
    There the comment is the header's own (the `#pragma once` below it, which Doxygen does
    not need, becomes `\\file`), and a namespace is described by the comment right before
    the one opening that has one.

  doc_comments.py HEADER     the header as Doxygen reads it, on standard output
"""
import re
import sys

COMMENT = re.compile(r'^(\s*)//([^/]|$)')
CLOSING = re.compile(r'^(\s*\};?)\s+//.*$')
TRAILING = re.compile(r'([;,{}]|[^\s/]\))\s+//\s')
# What may stand between a header's `#pragma once` and its first declaration, besides block
# comments.
BETWEEN = re.compile(r'^(\s*|#include.*|//.*)$')


def filtered(lines):
    out = []
    for line in lines:
        line = COMMENT.sub(r'\1///\2', line, count=1)
        line = CLOSING.sub(r'\1', line, count=1)
        line = TRAILING.sub(r'\1  ///< ', line, count=1)
        out.append(line)
    lead = 0
    while lead < len(lines) and lines[lead].startswith('//'):
        lead += 1
    if 0 < lead < len(lines) and lines[lead] == '#pragma once':
        first = lead + 1
        while first < len(lines):
            if lines[first].lstrip().startswith('/*'):  # a block comment, skipped whole
                while first < len(lines) and '*/' not in lines[first]:
                    first += 1
            elif not BETWEEN.match(lines[first]):
                break
            first += 1
        if first < len(lines) and lines[first].startswith('namespace '):
            out[lead] = '/// \\file'
    return out


def main():
    with open(sys.argv[1], encoding='utf-8', errors='surrogateescape') as f:
        lines = f.read().split('\n')
    sys.stdout.buffer.write('\n'.join(filtered(lines)).encode('utf-8', 'surrogateescape'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
