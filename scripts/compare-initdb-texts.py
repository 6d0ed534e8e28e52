#!/usr/bin/env python3
"""Compares two folders written by initdb_texts (before and after a change to the installer texts).

Texts equal up to whitespace count as equal. For the others, each text is cut into statements of
its dynamic SQL and parameter lists (at commas, " and " terms and line ends) and the two multisets
are compared, so a term or parameter that only moved shows as unchanged; what remains is printed.
Exit status 0 when every text is equal or differs only in order, 1 otherwise.
"""
import collections
import os
import re
import sys


def normal(text):
    # Line comments say nothing to the database.
    text = re.sub(r"--[^\n]*", "", text)
    return re.sub(r"\s+", " ", text).strip()


def pieces(text):
    t = normal(text)
    # Quoted text pieces joined by + are one piece of SQL, however the literal was split.
    t = re.sub(r"' \+ N'", " ", t)
    parts = re.split(r",|\b(?:and|if|else|set|exec|begin|end|from|where|order by)\b|\+ N'|' \+", t)
    return collections.Counter(re.sub(r"\s+", " ", p).strip(" '") for p in parts if p.strip(" '"))


def main(before, after):
    names = sorted(set(os.listdir(before)) | set(os.listdir(after)))
    same = moved = 0
    changed = []
    for name in names:
        a, b = os.path.join(before, name), os.path.join(after, name)
        if not os.path.exists(a) or not os.path.exists(b):
            changed.append((name, "only in " + (after if os.path.exists(b) else before), [], []))
            continue
        ta, tb = open(a, encoding="utf-8").read(), open(b, encoding="utf-8").read()
        if normal(ta) == normal(tb):
            same += 1
            continue
        pa, pb = pieces(ta), pieces(tb)
        if pa == pb:
            moved += 1
            print(f"{name}: same terms, in another order")
            continue
        changed.append((name, "changed", sorted((pa - pb).elements()), sorted((pb - pa).elements())))
    for name, how, gone, new in changed:
        print(f"{name}: {how}")
        for g in gone:
            print(f"  - {g}")
        for n in new:
            print(f"  + {n}")
    print(f"{len(names)} texts: {same} equal, {moved} reordered, {len(changed)} changed")
    return 1 if changed else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: compare-initdb-texts.py BEFORE_DIR AFTER_DIR")
    sys.exit(main(sys.argv[1], sys.argv[2]))
