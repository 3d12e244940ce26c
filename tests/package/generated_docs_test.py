"""What the package ships beside the program says what the program has, read from the program's
own help (`tavir --help`, `tavir SUB --help`), not from the table the files were built from:

    generated_docs_test.py --tavir BUILD/tavir --check man --page BUILD/docs/tavir.1
    generated_docs_test.py --tavir BUILD/tavir --check completion --completion BUILD/docs/tavir.bash
    generated_docs_test.py --tavir BUILD/tavir --check conf --conf packaging/tavir.conf

man: every subcommand has its section in the page, and every option of its help (each of its
names) is in that section; groff has nothing to say about the page. completion: every subcommand
completes, and so does each option's primary name, and the fixed values of a table of cases.
conf: the configuration file that the package installs is read without a complaint, and each key
it holds commented out is an option of the program or one named below as still to come.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# Keys that the configuration file documents, commented out, for options the program does not
# have yet (each is an error while it is not an option, so it stays commented).
KEYS_TO_COME = set()  # keys the file may name before the program knows them

failures = []


def expect(what, got, wanted):
    if got != wanted:
        failures.append(f"{what}: got {got!r}, wanted {wanted!r}")
        print(f"FAIL: {what}: got {got!r}, wanted {wanted!r}")
    else:
        print(f"ok: {what}")


def tavir(binary, *args, env=None):
    return subprocess.run([binary, *args], capture_output=True, text=True,
                          env={**os.environ, "TAVIR_CONF": "", **(env or {})})


def help_sections(text):
    """The help's sections: {"Opciones": [lines], "Subcomandos": [lines], ...}."""
    sections, name = {}, None
    for line in text.splitlines():
        m = re.match(r"^(\S[^:]*):$", line)
        if m:
            name = m.group(1)
            sections[name] = []
        elif name:
            sections[name].append(line)
    return sections


def help_options(text):
    """Every option of a help page: the names of each row, and those it lists as "también"."""
    rows, row = [], None
    for line in help_sections(text).get("Opciones", []):
        m = re.match(r"^  (-[^\s]+)(.*)$", line)
        if m:
            row = [n for n in m.group(1).split(",") if n]
            rows.append([row, m.group(2)])
        elif rows and line.startswith(" " * 10):
            rows[-1][1] += " " + line.strip()
    out = []
    for names, rest in rows:
        m = re.search(r"\(también ([^)]*)\)", rest)
        also = [n.strip() for n in m.group(1).split(",")] if m else []
        out.append(names + also)
    return out


def subcommands(binary):
    """Each subcommand's names, from the help: [["run", "corrida"], ...]."""
    text = tavir(binary, "--help").stdout
    return [re.split(r",\s*", line.strip().split("  ")[0])
            for line in help_sections(text)["Subcomandos"] if re.match(r"^  \S", line)]


def rendered_page(page):
    r = subprocess.run(["man", "-l", "-P", "cat", page], capture_output=True, text=True,
                       env=dict(os.environ, MANWIDTH="120", LC_ALL="C.UTF-8"))
    text = re.sub(r".\x08", "", r.stdout)
    # The page's hyphens, whatever groff draws them as, are the program's.
    return text.replace("\u2010", "-").replace("\u2212", "-")


def check_man(binary, page):
    r = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page],
                       capture_output=True, text=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    expect("groff has no warning about the page", r.stderr, "")
    # What whatis and apropos show: the NAME line as man-db reads it, letters and all.
    r = subprocess.run(["lexgrog", page], capture_output=True, text=True,
                       env=dict(os.environ, LC_ALL="C.UTF-8"))
    expect("the page's NAME line as whatis shows it", r.stdout.split(": ", 1)[-1].strip(),
           '"tavir - retroactivo de la nómina (Generación Global de Rectroactivo)"')
    text = rendered_page(page)
    lines = text.splitlines()
    heading = {}
    for i, line in enumerate(lines):
        m = re.match(r"^   (\S.*)$", line)
        if m:
            heading[m.group(1).strip()] = i
    for names in subcommands(binary):
        title = ", ".join(names)
        if title not in heading:
            expect(f"the page's section of {names[0]}", None, title)
            continue
        start = heading[title]
        end = next((i for i in range(start + 1, len(lines))
                    if re.match(r"^(   \S|\S)", lines[i])), len(lines))
        section = "\n".join(lines[start:end])
        missing = [n for option in help_options(tavir(binary, names[0], "--help").stdout)
                   for n in option if not re.search(rf"(?<![\w-]){re.escape(n)}(?![\w-])",
                                                    section)]
        expect(f"every option of tavir {names[0]} --help in its section of the page", missing, [])
    general = text[text.find("OPCIONES GENERALES"):text.find("SUBCOMANDOS")]
    missing = [n for option in help_options(tavir(binary, "--help").stdout) for n in option
               if n not in general]
    expect("every option of tavir --help in OPCIONES GENERALES", missing, [])
    version = tavir(binary, "--version").stdout.split()[-1]
    expect("the page names the program's version", f"tavir {version}" in text, True)


def complete(completion, line):
    """What the completion offers for `line`, the cursor at its end, as bash splits the words
    (its COMP_WORDBREAKS breaks at = and :)."""
    shell_line = line.replace("=", " = ").replace(":", " : ")
    words = shell_line.split()
    if not line or line[-1].isspace():
        words.append("")
    script = (f"source {quote(completion)}\n"
              f"COMP_LINE={quote(line)}; COMP_POINT=${{#COMP_LINE}}\n"
              f"COMP_WORDS=({' '.join(quote(w) for w in words)}); COMP_CWORD={len(words) - 1}\n"
              "_tavir; printf '%s\\n' \"${COMPREPLY[@]}\"\n")
    r = subprocess.run(["bash", "--norc", "-c", script], capture_output=True, text=True)
    return [w for w in r.stdout.split("\n") if w]


def quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def check_completion(binary, completion):
    every = [n for names in subcommands(binary) for n in names]
    expect("tavir <TAB> offers every subcommand", complete(completion, "tavir "), every)
    for names in subcommands(binary):
        primary = [o[0] if o[0].startswith("--") else next(n for n in o if n.startswith("--"))
                   for o in help_options(tavir(binary, names[0], "--help").stdout)]
        for name in names:
            expect(f"tavir {name} -- offers the options of its help",
                   sorted(complete(completion, f"tavir {name} --")), sorted(primary))
    cases = [
        ("tavir ser", ["serve", "servir"]),
        ("tavir run --dev", ["--device"]),
        ("tavir run --destino ", ["pantalla", "impresora", "impresora=", "disco=", "metarchivo="]),
        ("tavir corrida --destino di", ["disco="]),
        ("tavir reprint 3 --destino m", ["metarchivo="]),
        ("tavir runs --estado c", ["completada", "cancelada"]),
        ("tavir runs --estilo=co", ["coma-decimal"]),
        ("tavir show 1 --estilo ", ["reporte", "coma-decimal", "punto-decimal"]),
        ("tavir --conf x runs --lim", ["--limite"]),
        ("tavir serve --remoto --esc", ["--escuchar"]),
    ]
    for line, wanted in cases:
        expect(f"completing {line!r}", complete(completion, line), wanted)
    # A file name after disco= and for an option whose value is a file.
    folder = tempfile.mkdtemp(prefix="tavir-completion-")
    try:
        open(os.path.join(folder, "novedades.pdf"), "w").close()
        expect("completing a file after disco=",
               complete(completion, f"tavir run --destino disco={folder}/nov"),
               [f"{folder}/novedades.pdf"])
        expect("completing a file for --lineas-csv",
               complete(completion, f"tavir run --lineas-csv {folder}/n"),
               [f"{folder}/novedades.pdf"])
    finally:
        shutil.rmtree(folder)


def conf_keys(path):
    """The keys of the file: (section, key, commented out, line number)."""
    keys, section = [], None
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.strip()
            m = re.match(r"^\[(.+)\]$", text)
            if m:
                section = m.group(1)
                continue
            m = re.match(r"^(#?)([A-Za-zñ_][\w-]*)(\s*=\s*\S.*)?$", text)
            if m and (not m.group(1) or m.group(3)):
                keys.append((section, m.group(2), bool(m.group(1)), number))
    return keys


def check_conf(binary, conf):
    # The whole file as the program reads it: a complaint would name the file.
    r = tavir(binary, "runs", "--db", "/nonexistent-folder/x.db", env={"TAVIR_CONF": conf})
    expect("the program reads the configuration file without a complaint about it",
           "configuración" in r.stderr, False)
    options = {}
    for names in subcommands(binary):
        text = tavir(binary, names[0], "--help").stdout
        options[names[0]] = {n[2:] for o in help_options(text) for n in o if n.startswith("--")}
    aliases = {n: names[0] for names in subcommands(binary) for n in names}
    unknown = []
    for section, key, commented, number in conf_keys(conf):
        known = (key in options[aliases[section]] if section else
                 any(key in keys for keys in options.values()))
        if not known and not (commented and key in KEYS_TO_COME):
            unknown.append(f"line {number}: {key}")
    expect("every key of the configuration file is an option (or one still to come)", unknown, [])
    come = sorted(k for k in KEYS_TO_COME if any(k in keys for keys in options.values()))
    if come:
        print(f"note: keys of KEYS_TO_COME that the program now has: {come}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    ap.add_argument("--check", required=True, choices=["man", "completion", "conf"])
    ap.add_argument("--page")
    ap.add_argument("--completion")
    ap.add_argument("--conf")
    args = ap.parse_args()
    if args.check == "man":
        check_man(args.tavir, args.page)
    elif args.check == "completion":
        check_completion(args.tavir, args.completion)
    else:
        check_conf(args.tavir, args.conf)
    if failures:
        print(f"{len(failures)} failures")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
