#!/usr/bin/env python3
"""Compares the manual page's options with the ones the program's --help lists.

    check-manpage.py <program> <page (brisvale.1 or brisvale.1.gz)> [--self-test]

Every option of --help must be an item of the page's OPTIONS section, with the same names and
beginning with the same words, and must be named in its SYNOPSIS; the page must describe no option
that --help does not list. Where man-db's man is installed, the page must also render without a
warning and show each option. Each difference is reported as one line saying which option is
missing or different where. With --self-test, the check is run on copies of the page with one
fault each, and each fault must be reported.
"""
import gzip
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SOURCE = "packaging/brisvale.1.in"


def help_options(program):
    """[(names, description)] from the program's --help, in its order."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    run = subprocess.run([program, "--help"], capture_output=True, text=True, env=env, check=False)
    if run.returncode != 0:
        sys.exit(f"FAIL: {program} --help ended with status {run.returncode}: {run.stderr}")
    options, inside = [], False
    for line in run.stdout.splitlines():
        if line.strip() == "Options:":
            inside = True
        elif inside and not line.strip():
            break
        elif inside:
            item = re.match(r"^  (-\S.*?)(?:\s{2,}(\S.*))?$", line)
            if item:
                options.append([item.group(1), item.group(2) or ""])
            elif options:  # a description wrapped onto the next line
                options[-1][1] += " " + line.strip()
    if not options:
        sys.exit(f"FAIL: no options found in the output of {program} --help:\n{run.stdout}")
    return [(names, " ".join(text.split())) for names, text in options]


def plain(line):
    """A troff line as the text it shows: macros' arguments joined, escapes resolved."""
    if line.startswith("."):
        macro, _, rest = line[1:].partition(" ")
        try:
            args = shlex.split(rest.replace("\\", "\\\\"), posix=True)
        except ValueError:
            args = rest.split()
        line = ("" if macro in ("BR", "RB", "IR", "RI", "BI", "IB") else " ").join(args)
    line = re.sub(r"\\f(\(..|\[[^]]*\]|.)", "", line)
    for escape, text in (("\\-", "-"), ("\\(aq", "'"), ("\\(em", "\u2014"), ("\\&", ""),
                         ("\\e", "\\")):
        line = line.replace(escape, text)
    return line


def page_sections(text):
    """{section name: [its lines]} of a troff page."""
    sections, name = {}, None
    for line in text.splitlines():
        if line.startswith(".SH "):
            name = plain(line).strip().strip('"')
            sections[name] = []
        elif name is not None and not line.startswith('.\\"'):
            sections[name].append(line)
    return sections


def page_options(lines):
    """[(names, description)] of the .TP items of an OPTIONS section."""
    items, current, tag_next = [], None, False
    for line in lines:
        if line.startswith(".TP"):
            tag_next = True
        elif tag_next:
            current = [" ".join(plain(line).split()), ""]
            items.append(current)
            tag_next = False
        elif re.match(r"^\.(PP|P|LP|SS|SH)\b", line):
            current = None
        elif current is not None:
            current[1] += " " + plain(line)
    return [(names, " ".join(text.split())) for names, text in items]


def names_of(tag):
    return {word.rstrip(",") for word in tag.split() if word.startswith("-")}


def troff_item(names, description):
    escaped = [name.replace("-", "\\-") for name in names.split(", ")]
    tag = (".BR " + ' ", " '.join(escaped)) if len(escaped) > 1 else ".B " + escaped[0]
    return f".TP\n{tag}\n{description.replace('-', chr(92) + '-')}"


def check(program, page):
    """The differences between --help and the page, one line each."""
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt", encoding="utf-8") as file:
        text = file.read()
    sections = page_sections(text)
    problems = []
    if "OPTIONS" not in sections:
        return [f"brisvale.1 has no OPTIONS section ({SOURCE})"]
    wanted = help_options(program)
    described = page_options(sections["OPTIONS"])
    synopsis = {name for line in sections.get("SYNOPSIS", [])
                for name in re.findall(r"(?<![\w-])--?[A-Za-z][\w-]*", plain(line))}
    for names, description in wanted:
        for name in sorted(names_of(names)):
            if name.startswith("--") and name not in synopsis:
                problems.append(f"brisvale.1's SYNOPSIS lacks {name}, which --help lists")
        match = [item for item in described if names_of(item[0]) & names_of(names)]
        if not match:
            problems.append(
                f"brisvale.1 lacks {names}, which --help lists: add this item to the OPTIONS "
                f"section of {SOURCE}:\n{troff_item(names, description)}")
            continue
        tag, body = match[0]
        if tag != names:
            problems.append(f"brisvale.1 names the option '{tag}' where --help names it '{names}'")
        if not body.startswith(description):
            problems.append(
                f"brisvale.1's {names} begins '{body[:len(description) + 20]}' where --help says "
                f"'{description}' (the page's item must begin with --help's words)")
    for tag, _ in described:
        if not any(names_of(tag) & names_of(names) for names, _ in wanted):
            problems.append(
                f"brisvale.1 describes {tag} in OPTIONS, which --help does not list: remove it "
                f"from {SOURCE} or add it to the program")
    problems += rendering_problems(page, wanted)
    return problems


def rendering_problems(page, wanted):
    """What man-db's man says on rendering the page, and options missing from what it shows."""
    if shutil.which("man") is None:
        print("note: man-db's man is not installed; the page was not rendered")
        return []
    env = dict(os.environ, MANWIDTH="80", MAN_DISABLE_SECCOMP="1", LC_ALL="C.UTF-8")
    run = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page], capture_output=True,
                         text=True, env=env, check=False)
    problems = []
    if run.returncode != 0 or run.stderr.strip():
        problems.append(f"man -l {page} reports (status {run.returncode}): {run.stderr.strip()}")
    shown = re.sub(r".\x08", "", run.stdout)
    for names, _ in wanted:
        if names not in shown:
            problems.append(f"man -l {page} does not show {names}")
    return problems


def self_test(program, page):
    """Each fault, made in a copy of the page, must be reported as expected."""
    opener = gzip.open if page.endswith(".gz") else open
    with opener(page, "rt", encoding="utf-8") as file:
        text = file.read()
    faults = [
        # (what, the page changed, expected report)
        ("an option left out", lambda t: t.replace(".TP\n.B \\-\\-json\n", ".PP\n"),
         "brisvale.1 lacks --json, which --help lists"),
        ("an option --help does not list",
         lambda t: t.replace(".SH EXIT STATUS", ".TP\n.B \\-\\-bogus\nNothing.\n.SH EXIT STATUS"),
         "brisvale.1 describes --bogus in OPTIONS, which --help does not list"),
        ("other words", lambda t: t.replace("Shows the program's version", "Prints the version"),
         "brisvale.1's -v, --version begins"),
        ("a short name left out", lambda t: t.replace(".BR \\-h \", \" \\-\\-help", ".B \\-\\-help"),
         "brisvale.1 names the option '--help' where --help names it '-h, --help'"),
        ("the synopsis", lambda t: t.replace(".RB [ \\-\\-json ]\n", ""),
         "brisvale.1's SYNOPSIS lacks --json"),
    ]
    failed = 0
    if check(program, page):
        print("FAIL: self-test: the page itself does not pass the check")
        failed += 1
    with tempfile.TemporaryDirectory() as folder:
        for what, change, expected in faults:
            changed = change(text)
            if changed == text:
                print(f"FAIL: self-test '{what}' did not change the page")
                failed += 1
                continue
            copy = os.path.join(folder, "brisvale.1")
            with open(copy, "w", encoding="utf-8") as file:
                file.write(changed)
            problems = check(program, copy)
            if any(expected in problem for problem in problems):
                print(f"ok: {what} is reported")
            else:
                print(f"FAIL: {what}: expected '{expected}', got {problems}")
                failed += 1
    return failed


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "--self-test"):
        sys.exit(__doc__)
    program, page = sys.argv[1], sys.argv[2]
    if len(sys.argv) == 4:
        sys.exit(1 if self_test(program, page) else 0)
    problems = check(program, page)
    for problem in problems:
        print("FAIL: " + problem)
    if problems:
        sys.exit(1)
    print(f"ok: {page} describes every option of {program} --help: "
          + "; ".join(names for names, _ in help_options(program)))


if __name__ == "__main__":
    main()
