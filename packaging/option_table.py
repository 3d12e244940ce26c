"""The command line's table as the program prints it (`tavir --tabla-opciones`, cli/option_table.h):
the subcommands with their names, summaries and footers, and each one's options and arguments.
The manual page and the shell's completion are built from it, so that they say what the program
does."""
import os
import subprocess
from dataclasses import dataclass, field


@dataclass
class Option:
    names: list          # the primary long name first, then the others and the short ones
    value: str           # the value's name; empty for a flag
    required: bool
    values: list         # fixed values, or []
    description: str

    @property
    def primary(self):
        return self.names[0]

    @property
    def long_names(self):
        return [n for n in self.names if n.startswith("--")]


@dataclass
class Argument:
    name: str
    required: bool
    description: str


@dataclass
class Command:
    name: str
    aliases: list
    summary: str
    footer: str
    options: list = field(default_factory=list)
    arguments: list = field(default_factory=list)


@dataclass
class Table:
    version: str
    description: str
    footer: str
    options: list        # the options before any subcommand
    commands: list


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append("\n" if text[i + 1] == "n" else text[i + 1])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def parse(text):
    table = None
    commands = {}
    for line in text.splitlines():
        kind, *f = line.split("\t")
        if kind == "tavir":
            table = Table(f[0], unescape(f[1]), unescape(f[2]), [], [])
        elif kind == "subcomando":
            c = Command(f[0], [a for a in f[1].split(",") if a], unescape(f[2]), unescape(f[3]))
            table.commands.append(c)
            commands[c.name] = c
        elif kind == "opcion":
            o = Option(f[1].split(","), unescape(f[2]), f[3] == "1",
                       [v for v in f[4].split("|") if v], unescape(f[5]))
            (table.options if f[0] == "tavir" else commands[f[0]].options).append(o)
        elif kind == "argumento":
            commands[f[0]].arguments.append(Argument(unescape(f[1]), f[2] == "1", unescape(f[3])))
        else:
            raise ValueError(f"unknown record in the option table: {line!r}")
    if table is None:
        raise ValueError("the option table is empty")
    return table


def read(tavir):
    """The table of the program at `tavir`, read with no configuration file."""
    env = dict(os.environ, TAVIR_CONF="")
    out = subprocess.run([tavir, "--tabla-opciones"], check=True, capture_output=True, env=env)
    return parse(out.stdout.decode("utf-8"))
