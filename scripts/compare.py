#!/usr/bin/env python3
"""Before/after comparison of two builds of the assemblers.

Usage: compare.py OLD_DIR NEW_DIR [--random N] [--show N] [--keep DIR]
                  [--corpus DIR [--corpus-max N]] [--allow MEND ...]

OLD_DIR and NEW_DIR hold the programs (vorn51, vornz80, vorn48, vorn85).
Every input is assembled by both builds with each switch set below, in a
scratch folder of its own; the listing, symbol file, object file (all three
forms), standard output, standard error and exit status must be identical.

Inputs: the examples, the test fixtures, the fuzz seeds, generated benchmark
programs, the instruction tables and source texts of the test suite (every
string literal that holds a line end), and N random programs a processor
built from those statements with labels, conditionals, data and errors.
--corpus DIR adds the fuzz corpus of scripts/fuzz.sh (DIR/<target>/*, each
input's first byte being the target's selector, dropped here): every file of
DIR/51, DIR/z80, ... with that program (the first N of each, by name).
Prints each difference (up to --show) and a summary; exit status 1 when any
output differs.

--allow MEND (repeatable) passes over differences that a named mend explains:
  exit2   the old build ended with 0 after counting faulty lines, the new with 2
  endif   the new build reports a conditional block left open (every output)
  trace   the old build's EXTERN trace lines ("do_extern1: ...") on standard output
  faulty  a run in which either build counted faulty lines (only clean sources
          are compared)
  incl    "File not found - " naming the INCL name as written (case, quotes)
  lineend a line end added after a last line that had none
  macro   the source uses a word of the macro language as a statement (MACRO,
          ENDM, LOCAL, EXITM, REPT, IRP, IRPC: Illegal Mnemonics before)
"""
import ast
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

def back_ends():
    """Processor name -> program, from the build's list of back ends (the
    back-end folders targets/o<cpu>); a program is vorn<cpu> without a leading
    80, as in scripts/examples.sh."""
    cpus = sorted(d[1:] for d in os.listdir(os.path.join(ROOT, "targets"))
                  if d.startswith("o") and os.path.isfile(os.path.join(ROOT, "targets", d, d + ".cpp")))
    return {c: "vorn" + (c[2:] if c.startswith("80") else c) for c in cpus}


PROGRAMS = back_ends()
TEST_FILES = {c: f"test_o{c}.cpp" for c in PROGRAMS}
SWITCHES = [[], ["-l", "-s"], ["-b", "-l"], ["-r", "-l", "-s"], ["-v", "-l"]]
OUTPUTS = ["t.hex", "t.bin", "t.obj", "t.lst", "t.sym"]

MACRO_WORD = re.compile(rb"(?im)^(?:[A-Za-z_?.@][\w?.@$&]*:?)?[ \t]+\.?(MACRO|ENDM|LOCAL|EXITM|REPT|IRPC?)\b")
LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
CASE = re.compile(r'\{"((?:[^"\\\n]|\\.)*)",\s*"[0-9A-Fa-f ]*"\}')


def c_string(body):
    """The value of a C string literal's body (simple escapes only)."""
    try:
        return ast.literal_eval('"' + body + '"')
    except (ValueError, SyntaxError):
        return None


def test_text(name):
    with open(os.path.join(ROOT, "tests", name), encoding="utf-8", errors="replace") as f:
        return f.read()


def harvested_cases(cpu):
    """The statements of the back end's instruction tables in the tests."""
    out = []
    if not os.path.exists(os.path.join(ROOT, "tests", TEST_FILES[cpu])):
        return out
    for m in CASE.finditer(test_text(TEST_FILES[cpu])):
        s = c_string(m.group(1))
        if s and "\n" not in s:
            out.append(s)
    return out


def harvested_sources():
    """Every string literal of the test suite that holds a line end."""
    out = []
    for name in sorted(os.listdir(os.path.join(ROOT, "tests"))):
        if not name.endswith(".cpp"):
            continue
        for m in LITERAL.finditer(test_text(name)):
            s = c_string(m.group(1))
            if s and "\n" in s and len(s) < 20000:
                out.append(s)
    return sorted(set(out))


PSEUDO = [
    "\tDB 1,2,'AB',{n}", "\tDW {lab},{n}*3", "\tDS {small}", "\tORG {org}", "{lab2}\tEQU {n}",
    "{lab2}\tDEFL {n}", "\tIF {n} AND 1", "\tELSE", "\tENDIF", "\tIFDEF {lab}", "\tTITLE t{n}",
    "\tSPC 2", "\tPAGE 40", "\tCMT {n}", "\tDB 300", "\tDW", "\tFOO 1", "\tEND", "\tDB \"x\",HIGH {lab}",
    "\tDW LOW {lab}+1, $-{lab}", "\tCSEG", "\tDSEG", "\tEXTERN E{n}", "\tPUBLIC {lab}",
]


def random_program(cpu, rng, cases):
    labels = [f"L{i}" for i in range(12)]
    lines = []
    depth = 0
    for _ in range(rng.randint(20, 120)):
        r = rng.random()
        if r < 0.55 and cases:
            s = rng.choice(cases)
            s = re.sub(r"\b(1234H|0ABCDH|5|12H)\b", lambda m: rng.choice([m.group(1), rng.choice(labels)]), s)
            line = (rng.choice(labels) + ":" if rng.random() < 0.2 else "") + "\t" + s
        else:
            p = rng.choice(PSEUDO)
            if p == "\tENDIF" or p == "\tELSE":
                if depth == 0:
                    continue
                if p == "\tENDIF":
                    depth -= 1
            if p.startswith("\tIF"):
                depth += 1
            line = p.format(n=rng.randint(0, 300), lab=rng.choice(labels), lab2="Q" + str(rng.randint(0, 9)),
                            small=rng.randint(0, 40), org=rng.choice([0, 100, 0x1000, 0xFFF0]))
        if rng.random() < 0.1:
            line += "\t; comment"
        lines.append(line)
    while depth:
        lines.append("\tENDIF")
        depth -= 1
    for lab in labels:
        if rng.random() < 0.8:
            lines.append(f"{lab}:\tDB {rng.randint(0, 255)}")
    if rng.random() < 0.7:
        lines.append("\tEND")
    return "\n".join(lines) + ("\n" if rng.random() < 0.9 else "")


def inputs(n_random):
    """(name, processor or None for every processor, text or path)."""
    items = []
    for sub in ("examples", "tests/fixtures", "fuzz/seeds"):
        for dirpath, _, files in os.walk(os.path.join(ROOT, sub)):
            for f in sorted(files):
                path = os.path.join(dirpath, f)
                cpu = next((c for c in PROGRAMS if os.path.basename(f).startswith(c)), None)
                items.append((os.path.relpath(path, ROOT), cpu, ("path", path)))
    for cpu in PROGRAMS:
        gen = subprocess.run([sys.executable, os.path.join(ROOT, "bench", "gen.py"), cpu, "3000"],
                             capture_output=True, text=True)
        if gen.returncode == 0:  # a processor the generator knows
            items.append((f"gen-{cpu}", cpu, ("text", gen.stdout)))
        cases = harvested_cases(cpu)
        items.append((f"cases-{cpu}", cpu, ("text", "".join("\t" + c + "\n" for c in cases))))
        rng = random.Random(cpu)
        for k in range(n_random):
            items.append((f"random-{cpu}-{k}", cpu, ("text", random_program(cpu, rng, cases))))
    for k, s in enumerate(harvested_sources()):
        items.append((f"test-literal-{k}", None, ("text", s)))
    return items


def run_one(prog_dir, prog, source, switches):
    with tempfile.TemporaryDirectory() as tmp:
        kind, value = source
        if kind == "path":
            # The file's folder comes along: include files beside it.
            d = os.path.dirname(value)
            for f in os.listdir(d):
                p = os.path.join(d, f)
                if os.path.isfile(p) and os.path.getsize(p) < 4 << 20:
                    shutil.copy(p, tmp)
            shutil.copy(value, os.path.join(tmp, "t.asm"))
        else:
            with open(os.path.join(tmp, "t.asm"), "w", encoding="latin-1", errors="replace") as f:
                f.write(value)
        try:
            p = subprocess.run([os.path.join(prog_dir, prog)] + switches + ["t"], cwd=tmp,
                               capture_output=True, timeout=60)
            result = {"status": p.returncode, "stdout": p.stdout, "stderr": p.stderr}
        except subprocess.TimeoutExpired:
            result = {"status": "timeout"}
        for o in OUTPUTS:
            path = os.path.join(tmp, o)
            if os.path.exists(path):
                with open(path, "rb") as f:
                    result[o] = f.read()
        return result


def main():
    args = sys.argv[1:]
    opts = {"--random": 40, "--show": 20, "--keep": None, "--corpus": None, "--corpus-max": 1000000}
    allow = set()
    pos = []
    i = 0
    while i < len(args):
        if args[i] == "--allow" and i + 1 < len(args):
            allow.add(args[i + 1])
            i += 2
        elif args[i] in opts and i + 1 < len(args):
            opts[args[i]] = args[i + 1]
            i += 2
        else:
            pos.append(args[i])
            i += 1
    if len(pos) != 2:
        sys.exit(__doc__)
    old, new = (os.path.abspath(p) for p in pos)
    jobs = []
    items = inputs(int(opts["--random"]))
    if opts["--corpus"]:
        for cpu, prog in PROGRAMS.items():
            d = os.path.join(opts["--corpus"], prog[len("vorn"):])
            if not os.path.isdir(d):
                continue
            for f in sorted(os.listdir(d))[:int(opts["--corpus-max"])]:
                with open(os.path.join(d, f), "rb") as fh:
                    data = fh.read()[1:]
                items.append((f"corpus-{cpu}-{f[:12]}", cpu, ("text", data.decode("latin-1"))))
    for name, cpu, source in items:
        for c in ([cpu] if cpu else list(PROGRAMS)):
            for sw in SWITCHES:
                jobs.append((name, PROGRAMS[c], source, sw))

    def compare(job):
        name, prog, source, sw = job
        a = run_one(old, prog, source, sw)
        b = run_one(new, prog, source, sw)
        if "trace" in allow and "stdout" in a:
            for r in (a, b):
                r["stdout"] = re.sub(rb"(?m)^do_extern1: .*\n", b"", r.get("stdout", b""))
        if "lineend" in allow:
            for k in ("t.lst", "stdout", "stderr"):
                if k in a and k in b and a[k] != b[k] and len(b[k]) > len(a[k]):
                    # The new text is the old with line ends inserted.
                    i = j = 0
                    x, y = a[k], b[k]
                    while j < len(y):
                        if i < len(x) and x[i] == y[j]:
                            i += 1
                        elif y[j] != 10:
                            break
                        j += 1
                    if i == len(x) and j == len(y):
                        a[k] = b[k]
        if "incl" in allow and b.get("status") == 1 and a.get("status") == 1:
            fa = re.sub(rb"File not found - .*", b"", a.get("stderr", b""))
            fb = re.sub(rb"File not found - .*", b"", b.get("stderr", b""))
            if fa == fb:
                a["stderr"] = b.get("stderr", b"")
        diff = [k for k in sorted(set(a) | set(b)) if a.get(k) != b.get(k)]
        if "faulty" in allow and any(re.search(rb"\n[1-9][0-9]* error\(s\) found\n", r.get("stdout", b""))
                                     for r in (a, b)):
            diff = []
        if "exit2" in allow and "status" in diff and a.get("status") == 0 and b.get("status") == 2 \
                and re.search(rb"\n[1-9][0-9]* error\(s\) found\n", a.get("stdout", b"")):
            diff.remove("status")
        if "endif" in allow and b"*** Missing ENDIF" in b.get("stderr", b""):
            diff = []
        if "macro" in allow and diff:
            kind, value = source
            text = open(value, "rb").read() if kind == "path" else value.encode("latin-1", "replace")
            if MACRO_WORD.search(text):
                diff = []
        return job, diff, a, b

    differ = 0
    shown = 0
    with ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as ex:
        for job, diff, a, b in ex.map(compare, jobs):
            if not diff:
                continue
            differ += 1
            name, prog, source, sw = job
            if shown < int(opts["--show"]):
                shown += 1
                print(f"DIFF {prog} {' '.join(sw)} {name}: {', '.join(diff)}")
                if opts["--keep"]:
                    d = os.path.join(opts["--keep"], f"{shown:03}-{prog}-{name}")
                    os.makedirs(d, exist_ok=True)
                    if source[0] == "text":
                        with open(os.path.join(d, "t.asm"), "w", encoding="latin-1", errors="replace") as f:
                            f.write(source[1])
                    for k in diff:
                        for side, r in (("old", a), ("new", b)):
                            v = r.get(k)
                            if isinstance(v, bytes):
                                with open(os.path.join(d, f"{side}.{k}"), "wb") as f:
                                    f.write(v)
    print(f"{len(jobs)} runs, {differ} with differences")
    sys.exit(1 if differ else 0)


if __name__ == "__main__":
    main()
