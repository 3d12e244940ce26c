#!/usr/bin/env python3
"""Builds tavir's completion for bash from the program's own table of subcommands and options:

    bash_completion.py --tavir BUILD/tavir OUTPUT

It completes the subcommands (their names and aliases), each one's options (the primary names;
the older ones when only they fit), an option's fixed values (`--estilo coma-decimal`, also as
`--estilo=...`), file names for the values named ARCHIVO or BASE (and after `disco=`) and folder
names for CARPETA. The script uses bash's own builtins only."""
import argparse
import sys

import option_table

FILE_VALUES = {"ARCHIVO", "BASE"}
FOLDER_VALUES = {"CARPETA"}

HEAD = r'''# bash completion for tavir: its subcommands, options and their fixed values.
# Built by packaging/bash_completion.py from the program's table (tavir --tabla-opciones).

# The primary name of the subcommand NAME (its name or alias); nothing for any other word.
_tavir_command() {
    case $1 in
@COMMANDS@
    esac
}

# What the value of option $2 of subcommand $1 ("tavir": before any subcommand) is: "valores: ..."
# (fixed values), "archivo", "carpeta" or "texto"; nothing for a flag or an unknown option.
_tavir_value() {
    case "$1 $2" in
@VALUES@
    esac
}

# The options of subcommand $1 ("tavir": before any subcommand): the primary names, or with $2
# "todas" every name.
_tavir_options() {
    case "$1 $2" in
@OPTIONS@
    esac
}

# The completions of a value of kind $1 that starts with $2, one a line.
_tavir_complete_value() {
    local kind=$1 cur=$2 v
    case $kind in
        valores:*)
            compgen -W "${kind#valores:}" -- "$cur"
            # A fixed value that ends in "=" takes a file name after it (disco=ARCHIVO).
            for v in ${kind#valores:}; do
                if [[ $v == *= && $cur == "$v"* ]]; then
                    compgen -f -- "${cur#"$v"}" | while IFS= read -r f; do printf '%s\n' "$v$f"; done
                fi
            done
            ;;
        archivo) compgen -f -- "$cur" ;;
        carpeta) compgen -d -- "$cur" ;;
    esac
}

_tavir() {
    # The words up to the cursor split at blanks only: --estilo=co and disco=fo stay one word.
    local line=${COMP_LINE:0:COMP_POINT}
    local -a words
    read -ra words <<<"$line"
    [[ -z $line || $line =~ [[:space:]]$ ]] && words+=("")
    local n=${#words[@]}
    local cur=${words[n-1]} prev=""
    ((n > 1)) && prev=${words[n-2]}
    local cmd="" i found
    for ((i = 1; i < n - 1; i++)); do
        found=$(_tavir_command "${words[i]}")
        if [[ -n $found ]]; then
            cmd=$found
            break
        fi
        [[ -n $(_tavir_value tavir "${words[i]}") ]] && ((i++))
    done
    local owner=${cmd:-tavir} kind="" prefix="" partial=$cur
    local -a found_words=()
    if [[ $cur == -*=* ]]; then
        kind=$(_tavir_value "$owner" "${cur%%=*}")
        prefix=${cur%%=*}=
        partial=${cur#*=}
    elif [[ $prev == -* ]]; then
        kind=$(_tavir_value "$owner" "$prev")
    fi
    if [[ -n $kind ]]; then
        mapfile -t found_words < <(_tavir_complete_value "$kind" "$partial")
    elif [[ $cur == -* ]]; then
        mapfile -t found_words < <(compgen -W "$(_tavir_options "$owner")" -- "$cur")
        ((${#found_words[@]})) ||
            mapfile -t found_words < <(compgen -W "$(_tavir_options "$owner" todas)" -- "$cur")
    elif [[ -z $cmd ]]; then
        mapfile -t found_words < <(compgen -W "@NAMES@" -- "$cur")
    fi
    # The shell's own word may start later than ours (it also breaks words at "=" and ":"): each
    # completion loses what the shell's word does not hold.
    local shell_word=${COMP_WORDS[COMP_CWORD]}
    [[ $shell_word == "=" || $shell_word == ":" ]] && shell_word=""
    local before=${cur%"$shell_word"}
    COMPREPLY=()
    local w
    for w in "${found_words[@]}"; do
        w=$prefix$w
        COMPREPLY+=("${w#"$before"}")
    done
    if ((${#COMPREPLY[@]} == 1)); then
        case ${COMPREPLY[0]} in
            *=) compopt -o nospace 2>/dev/null ;;
        esac
        [[ -d ${COMPREPLY[0]} ]] && compopt -o nospace 2>/dev/null && COMPREPLY[0]+=/
    fi
    return 0
}
complete -F _tavir tavir
'''


def kind_of(option):
    if not option.value:
        return ""
    if option.values:
        return "valores:" + " ".join(option.values)
    if option.value in FILE_VALUES:
        return "archivo"
    if option.value in FOLDER_VALUES:
        return "carpeta"
    return "texto"


def quoted(text):
    return "'" + text.replace("'", "'\\''") + "'"


def build(table):
    commands, values, options = [], [], []
    owners = [("tavir", table.options)] + [(c.name, c.options) for c in table.commands]
    for c in table.commands:
        commands.append(f"        {'|'.join(quoted(n) for n in [c.name] + c.aliases)}) "
                        f"echo {quoted(c.name)} ;;")
    for owner, opts in owners:
        for o in opts:
            kind = kind_of(o)
            if kind:
                cases = "|".join(quoted(f"{owner} {n}") for n in o.names)
                values.append(f"        {cases}) echo {quoted(kind)} ;;")
        primary = " ".join(o.primary for o in opts)
        every = " ".join(n for o in opts for n in o.long_names)
        options.append(f"        {quoted(owner + ' ')}) echo {quoted(primary)} ;;")
        options.append(f"        {quoted(owner + ' todas')}) echo {quoted(every)} ;;")
    names = " ".join(n for c in table.commands for n in [c.name] + c.aliases)
    return (HEAD.replace("@COMMANDS@", "\n".join(commands))
            .replace("@VALUES@", "\n".join(values))
            .replace("@OPTIONS@", "\n".join(options))
            .replace("@NAMES@", names))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tavir", required=True)
    ap.add_argument("output")
    args = ap.parse_args()
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(build(option_table.read(args.tavir)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
