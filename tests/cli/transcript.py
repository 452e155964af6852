#!/usr/bin/env python3
"""Runs a transcript table of zefs commands and compares what they print.

usage: transcript.py ZEFS TABLE...

A table is a text file of directives, one per line; '#' starts a comment
line. Everything runs in one fresh directory, so files made at the top serve
every case below them. A case runs when the next one begins (or the table
ends), after every file, directory or link made up to there.

  file NAME [noeol]      a file whose lines follow as content lines; noeol
                         leaves out the line feed after the last one
  gen NAME EXPR          a file holding the bytes of a Python expression
                         (for binary or very long contents)
  mkdir NAME             a directory (with its parents)
  symlink TARGET NAME    a symbolic link
  chmod MODE NAME        MODE in octal
  case TITLE             starts a case
  nonroot                the case is skipped, saying so, when run as root
  stdin                  the content lines that follow are the standard input
  env NAME=VALUE         an environment variable for the case
  run ARG...             the command line after "zefs" (split as a shell does,
                         without expansion)
  out                    the expected standard output: the content lines that
                         follow (none: the output must be empty)
  err                    the expected standard error, likewise (not checked
                         when the case has no err)
  status N               the expected exit status

A content line is "|" followed by a space and the text, or "|" alone for an
empty line; "/" instead of "|" decodes backslash escapes in the text (\\x1b,
\\t, \\x00). Each content line ends with a line feed.
"""
import codecs
import os
import shlex
import subprocess
import sys
import tempfile


def content_line(line):
    if line == "|" or line == "/":
        return b""
    if line.startswith("| "):
        return line[2:].encode()
    if line.startswith("/ "):
        return codecs.escape_decode(line[2:].encode())[0]
    return None


class Case:
    def __init__(self, title, where):
        self.title = title
        self.where = where
        self.args = None
        self.stdin = b""
        self.out = b""
        self.err = None
        self.status = 0
        self.env = {}
        self.nonroot = False


def parse(path):
    """Returns the list of steps: ("setup", fn) or ("case", Case)."""
    steps = []
    lines = open(path, encoding="utf-8").read().split("\n")
    k = 0

    def block():
        nonlocal k
        data = []
        while k < len(lines):
            c = content_line(lines[k])
            if c is None:
                break
            data.append(c + b"\n")
            k += 1
        return b"".join(data)

    case = None
    while k < len(lines):
        line = lines[k]
        where = f"{path}:{k + 1}"
        k += 1
        if not line.strip() or line.startswith("#"):
            continue
        word, _, rest = line.partition(" ")
        if word == "file":
            name, _, flag = rest.partition(" ")
            data = block()
            if flag == "noeol" and data.endswith(b"\n"):
                data = data[:-1]
            steps.append(("file", (name, data)))
        elif word == "gen":
            name, _, expr = rest.partition(" ")
            steps.append(("file", (name, eval(expr, {}))))
        elif word in ("mkdir", "symlink", "chmod"):
            steps.append((word, shlex.split(rest)))
        elif word == "case":
            if case is not None:
                steps.append(("case", case))
            case = Case(rest, where)
        elif case is None:
            sys.exit(f"{where}: '{word}' outside a case")
        elif word == "nonroot":
            case.nonroot = True
        elif word == "stdin":
            case.stdin = block()
        elif word == "env":
            name, _, value = rest.partition("=")
            case.env[name] = value
        elif word == "run":
            case.args = shlex.split(rest)
        elif word == "out":
            case.out = block()
        elif word == "err":
            case.err = block()
        elif word == "status":
            case.status = int(rest)
        else:
            sys.exit(f"{where}: unknown directive '{word}'")
    if case is not None:
        steps.append(("case", case))
    return steps


def show(data):
    return data.decode("utf-8", "backslashreplace")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    zefs = os.path.abspath(sys.argv[1])
    failures = 0
    for table in sys.argv[2:]:
        steps = parse(table)
        with tempfile.TemporaryDirectory() as work:
            for kind, what in steps:
                if kind == "file":
                    name, data = what
                    path = os.path.join(work, name)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "wb") as f:
                        f.write(data)
                elif kind == "mkdir":
                    os.makedirs(os.path.join(work, what[0]), exist_ok=True)
                elif kind == "symlink":
                    os.symlink(what[0], os.path.join(work, what[1]))
                elif kind == "chmod":
                    os.chmod(os.path.join(work, what[1]), int(what[0], 8))
                else:
                    failures += run_case(zefs, work, what)
            # Give back what chmod took, so the directory can be removed.
            for kind, what in steps:
                if kind == "chmod":
                    os.chmod(os.path.join(work, what[1]), 0o755)
    if failures:
        print(f"{failures} case(s) failed")
        sys.exit(1)
    print("ok")


def run_case(zefs, work, case):
    if case.args is None:
        print(f"FAIL {case.where} {case.title}: no run line")
        return 1
    if case.nonroot and os.geteuid() == 0:
        print(f"skipped {case.where} {case.title}: running as root, which reads every file")
        return 0
    env = dict(os.environ)
    env.update(case.env)
    p = subprocess.run([zefs] + case.args, cwd=work, input=case.stdin, capture_output=True, env=env)
    problems = []
    if p.stdout != case.out:
        problems.append(f"stdout\n--- got\n{show(p.stdout)}--- want\n{show(case.out)}---")
    if case.err is not None and p.stderr != case.err:
        problems.append(f"stderr\n--- got\n{show(p.stderr)}--- want\n{show(case.err)}---")
    if p.returncode != case.status:
        problems.append(f"status {p.returncode}, want {case.status}; stderr: {show(p.stderr).strip()}")
    if problems:
        print(f"FAIL {case.where} {case.title} (zefs {shlex.join(case.args)}):")
        for what in problems:
            print("  " + what)
        return 1
    return 0


if __name__ == "__main__":
    main()
