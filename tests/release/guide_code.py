#!/usr/bin/env python3
"""Every fenced code block of the programming guide, checked against the installed library.

A block's fence says what it is, after its language:
  ```cpp program [keys=K1,K2,...]   a whole program: compiled against the installed package
                                    and run; with keys, on the scripted host with those keys
                                    as its script (it must end by itself, with status 0)
  ```cpp test SOURCES...            a GoogleTest test, compiled with the sources (paths from
                                    the repository) and the scripted host, and run
  ```LANG excerpt FILES...          lines of those files (from the repository), in order;
                                    a line "..." stands for lines left out. The files are
                                    the examples, which the install test builds and runs.
A block without one of these fails: no code of the guide goes unchecked.

  guide_code.py SOURCE_DIR BUILD_DIR    exit 0 good, 1 not, 77 skipped (no pkg-config, no g++)
"""
import os, re, shutil, subprocess, sys, tempfile

DRIVER = r'''
#include <cstdio>
#include <string>

#include "korva/library_state.h"
#include "platform/scripted/scripted_host.h"

int guide_main();

// The guide's program on the scripted host, its keys from the command line.
int main(int argc, char** argv) {
    pc::scripted_host h;
    for (int i = 1; i < argc; ++i) h.key(argv[i]);
    int status = -1;
    std::string failure = h.run([&] {
        korva::KORVA_RESET();
        status = guide_main();
    });
    if (!failure.empty()) std::fprintf(stderr, "%s\n", failure.c_str());
    return failure.empty() ? status : 1;
}
'''


def blocks(text):
    """(line number, fence info, code) of each fenced block, indented ones too."""
    out, lines, i = [], text.split('\n'), 0
    while i < len(lines):
        m = re.match(r'^(\s*)```(\S.*)?$', lines[i])
        if m and m.group(2):
            indent, info, start, code = len(m.group(1)), m.group(2).strip(), i + 1, []
            i += 1
            while i < len(lines) and lines[i].strip() != '```':
                code.append(lines[i][indent:])
                i += 1
            out.append((start, info, '\n'.join(code) + '\n'))
        i += 1
    return out


def run(cmd, **kw):
    r = subprocess.run(cmd, capture_output=True, text=True, **kw)
    return r.returncode, r.stdout + r.stderr


def main():
    src, build = sys.argv[1], sys.argv[2]
    for tool in ('pkg-config', 'g++'):
        if shutil.which(tool) is None:
            print(f'skipped: {tool} is not installed')
            return 77
    work = tempfile.mkdtemp()
    try:
        prefix = os.path.join(work, 'prefix')
        st, out = run(['cmake', '--install', build, '--prefix', prefix])
        if st != 0:
            print(out)
            return 1
        # The pkg-config files are in the multiarch folder (lib/x86_64-linux-gnu/pkgconfig).
        pcdirs = [os.path.dirname(os.path.join(d, f)) for d, _, fs in os.walk(prefix)
                  for f in fs if f == 'korva.pc']
        env = dict(os.environ, PKG_CONFIG_PATH=':'.join(pcdirs))

        def flags(*pkgs):
            st, out = run(['pkg-config', '--cflags', '--libs', *pkgs], env=env)
            if st != 0:
                raise RuntimeError(out)
            return out.split()

        guide = os.path.join(src, 'docs', 'programming.md')
        failures, checked = [], 0
        for n, (line, info, code) in enumerate(blocks(open(guide).read())):
            words = info.split()
            lang, kind, args = words[0], (words[1] if len(words) > 1 else ''), words[2:]
            where = f'docs/programming.md:{line}'
            folder = os.path.join(work, f'block{n}')
            os.makedirs(folder)
            if kind == 'excerpt':
                text = ''.join(open(os.path.join(src, f)).read() for f in args).split('\n')
                at = 0
                for want in code.rstrip('\n').split('\n'):
                    if want.strip() in ('...', ''):
                        continue
                    while at < len(text) and text[at].rstrip() != want.rstrip():
                        at += 1
                    if at == len(text):
                        failures.append(f'{where}: not in {" ".join(args)} (in this order): {want}')
                        break
                    at += 1
            elif kind == 'program' and lang == 'cpp':
                keys = [a for a in args if a.startswith('keys=')]
                block = os.path.join(folder, 'block.cpp')
                open(block, 'w').write(code)
                exe = os.path.join(folder, 'block')
                if keys:
                    driver = os.path.join(folder, 'driver.cpp')
                    open(driver, 'w').write(DRIVER)
                    cmd = ['g++', '-Wall', '-Dmain=guide_main', '-c', block, '-o',
                           exe + '.o', *flags('korva')]
                    st, out = run(cmd)
                    if st == 0:
                        st, out = run(['g++', '-o', exe, driver, exe + '.o',
                                       *flags('korva', 'korva-scripted')])
                    argv = keys[0][len('keys='):].split(',')
                else:
                    st, out = run(['g++', '-Wall', '-o', exe, block,
                                   *flags('korva-storage', 'korva-platform')])
                    argv = []
                if st != 0:
                    failures.append(f'{where}: does not compile:\n{out}')
                    continue
                st, out = run([exe, *argv], cwd=folder, timeout=60)
                if st != 0:
                    failures.append(f'{where}: ran with status {st}:\n{out}')
            elif kind == 'test' and lang == 'cpp':
                block = os.path.join(folder, 'block_test.cpp')
                open(block, 'w').write(code)
                sources = [os.path.join(src, a) for a in args]
                includes = sorted({'-I' + os.path.dirname(s) for s in sources})
                exe = os.path.join(folder, 'block_test')
                st, out = run(['g++', '-Wall', '-o', exe, block, *sources, *includes,
                               *flags('korva', 'korva-scripted'), '-lgtest_main', '-lgtest'])
                if st != 0:
                    failures.append(f'{where}: does not compile:\n{out}')
                    continue
                st, out = run([exe], cwd=folder, timeout=60)
                if st != 0:
                    failures.append(f'{where}: the test failed:\n{out}')
            else:
                failures.append(f'{where}: a block that is not checked ("```{info}"): say '
                                'program, test or excerpt')
            checked += 1
        for f in failures:
            print(f)
        print(f'{checked} blocks of the guide checked, {len(failures)} failed')
        return 1 if failures else 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(main())
