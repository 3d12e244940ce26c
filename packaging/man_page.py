#!/usr/bin/env python3
"""Builds the manual page tavir(1) from its text (docs/man/tavir.1.in) and the program's own table
of subcommands and options, so that the page lists what the program has:

    man_page.py --tavir BUILD/tavir TEMPLATE OUTPUT

Each subcommand gets its heading (its names), its summary, a synopsis with its required options,
the text the template keeps for it, its options and the part of its help's footer that is its
own. The page is written in UTF-8 and says so on its first line, so that man, whatis and apropos
show its Spanish letters (groff escapes such as \\[u00F1] would reach whatis as they are)."""
import argparse
import re
import sys

import option_table

TEXT_BLOCK = re.compile(r'^\.\\" @texto (\S+)\n(.*?)^\.\\" @fin\n', re.M | re.S)
EXIT_HEADING = "Estado de salida:"


def roff(text):
    """Plain text as roff text: backslashes and hyphens escaped, no line taken for a request."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\n".join("\\&" + line if line.startswith((".", "'")) else line
                     for line in text.split("\n"))


def option_tag(o):
    names = ", ".join(f"\\fB{roff(n)}\\fR" for n in o.names)
    return names + (f" \\fI{roff(o.value)}\\fR" if o.value else "")


def option_items(options):
    out = []
    for o in options:
        desc = o.description
        # Fixed values that the description does not already name.
        if any(v.rstrip("=") not in desc for v in o.values):
            desc += ". Valores: " + ", ".join(o.values)
        if o.required:
            desc += " (obligatoria)"
        out += [".TP", option_tag(o), roff(desc)]
    return out


def split_footer(footer):
    """A footer's own text (paragraphs) and its exit statuses, each as the help wrote them."""
    own, _, statuses = footer.partition(EXIT_HEADING)
    paragraphs = [" ".join(p.split()) for p in own.strip().split("\n\n") if p.strip()]
    return paragraphs, statuses.strip("\n")


def status_items(statuses):
    """The help's statuses ("  0    la corrida terminó" and the lines under it) as .TP items."""
    out, tag, text = [], None, []
    for line in statuses.split("\n"):
        m = re.match(r"^\s{1,3}(\d+)\s+(.*)$", line)
        if m:
            if tag is not None:
                out += [".TP", f"\\fB{tag}\\fR", roff(" ".join(text))]
            tag, text = m.group(1), [m.group(2)]
        elif line.strip():
            text.append(line.strip())
    if tag is not None:
        out += [".TP", f"\\fB{tag}\\fR", roff(" ".join(text))]
    return out


def synopsis(c):
    words = [f"\\fBtavir {roff(c.name)}\\fR"]
    for a in c.arguments:
        words.append(f"\\fI{roff(a.name)}\\fR" if a.required else f"[\\fI{roff(a.name)}\\fR]")
    for o in c.options:
        if o.required:
            words.append(f"\\fB{roff(o.primary)}\\fR \\fI{roff(o.value)}\\fR")
    words.append("[\\fIOPCIONES\\fR]")
    return " ".join(words)


def command_section(c, texts, common_statuses):
    out = [f".SS \"{roff(', '.join([c.name] + c.aliases))}\"", roff(c.summary) + ".", ".PP",
           synopsis(c)]
    if c.name in texts:
        out += [".PP", texts[c.name].rstrip("\n")]
    own, statuses = split_footer(c.footer)
    for paragraph in own:
        out += [".PP", roff(paragraph)]
    if c.arguments:
        out += [".PP", "Argumentos:", ".RS"]
        for a in c.arguments:
            desc = a.description + ("" if a.required else " (opcional)")
            out += [".TP", f"\\fI{roff(a.name)}\\fR", roff(desc)]
        out += [".RE"]
    out += [".PP", "Opciones:", ".RS"] + option_items(c.options) + [".RE"]
    if statuses and statuses != common_statuses:
        out += [".PP", "Estado de salida:", ".RS"] + status_items(statuses) + [".RE"]
    return out


def build(template, table):
    texts = {m.group(1): m.group(2) for m in TEXT_BLOCK.finditer(template)}
    names = {c.name for c in table.commands}
    unknown = sorted(set(texts) - names)
    if unknown:
        raise SystemExit(f"man_page.py: the template has texts for no subcommand: {unknown}")
    body = TEXT_BLOCK.sub("", template)
    _, common = split_footer(table.footer)
    sections = []
    for c in table.commands:
        sections += command_section(c, texts, common)
    replace = {
        "@VERSION@": table.version,
        "@OPCIONES@": "\n".join(option_items(table.options)),
        "@SUBCOMANDOS@": "\n".join(sections),
        "@ESTADOS@": "\n".join(status_items(common)),
    }
    for marker, text in replace.items():
        if marker not in body:
            raise SystemExit(f"man_page.py: the template lacks {marker}")
        body = body.replace(marker, text)
    # The template's own comments stay in the source; the page keeps none of them.
    body = "\n".join(line for line in body.split("\n") if not line.startswith('.\\"'))
    return "'\\\" -*- coding: UTF-8 -*-\n" + body


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    ap.add_argument("template")
    ap.add_argument("output")
    args = ap.parse_args()
    with open(args.template, encoding="utf-8") as f:
        template = f.read()
    page = build(template, option_table.read(args.tavir))
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(page)
    return 0


if __name__ == "__main__":
    sys.exit(main())
