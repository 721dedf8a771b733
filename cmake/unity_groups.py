#!/usr/bin/env python3
"""Sorts a library's sources into batches for CMake's unity build (UNITY_BUILD_MODE GROUP).

A batch compiles its sources as one translation unit, so two files of a batch must not both
declare the same file-local name (in an anonymous namespace, `static`, a `const` or `constexpr`
variable, a type alias or a macro at file scope). This reads each source and gathers those names.

The batches keep the order given and stay put when a source is added or removed, so that only the
batch it joins or leaves (and at most one neighbour) is compiled again: the whole list is one batch
if it fits (MAX_FILES sources, MAX_LINES lines, no name twice); else it is cut before the source
whose name hashes to the most trailing zero bits (between the first two sources that declare one
name, if that is why), and each side is sorted the same way. A source added on one side changes
neither the cut nor the other side.

Usage: unity_groups.py [--programs] MAX_FILES MAX_LINES SOURCE...
With --programs the sources are whole programs (test programs built into one executable): every
name they declare at namespace scope is theirs alone, not only the file-local ones, and as few
executables as will hold them are filled in order (each source in the first with room).
Prints one line per source: "<batch> <source>", the batch a number with --programs, else a name
taken from its first source's (stable as long as that source is its first).
"""

import hashlib
import os
import re
import sys

TOKEN = re.compile(r"[A-Za-z_]\w*|::|->|<<=|>>=|<<|>>|\S")
KEYWORDS_TO_SKIP = {
    "const", "constexpr", "consteval", "constinit", "inline", "static", "extern", "thread_local",
    "volatile", "mutable", "typename", "unsigned", "signed", "long", "short", "int", "char", "bool",
    "void", "auto", "double", "float", "noexcept", "override", "final", "virtual", "explicit",
    "friend", "typedef", "register", "decltype", "std",
}


def strip(text):
    """Removes comments, string and character literals (raw ones too) and line continuations."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif c == "/" and text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
            out.append(" ")
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            k = text.find("(", i + 2)
            delim = text[i + 2:k]
            j = text.find(")" + delim + '"', k)
            i = n if j < 0 else j + len(delim) + 2
            out.append('""')
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            out.append('""')
        else:
            out.append(c)
            i += 1
    return "".join(out).replace("\\\n", " ")


def file_local_names(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = strip(f.read())

    names = set()
    body = []
    undefined = set()
    defined = []
    for line in text.split("\n"):
        s = line.strip()
        if s.startswith("#"):
            m = re.match(r"#\s*define\s+(\w+)", s)
            if m:
                defined.append(m.group(1))
            m = re.match(r"#\s*undef\s+(\w+)", s)
            if m:
                undefined.add(m.group(1))
            body.append("")
        else:
            body.append(line)
    # A macro still defined at the end of the file reaches every later file of its batch.
    for macro in defined:
        if macro not in undefined:
            names.add(macro)

    tokens = TOKEN.findall("\n".join(body))
    # Scopes: "ns" (named namespace), "anon" (anonymous namespace), "other" (everything else).
    scopes = []
    statement = []
    i = 0
    while i < len(tokens):
        t = tokens[i]
        at_namespace_scope = all(s in ("ns", "anon") for s in scopes)
        if not at_namespace_scope:
            if t == "{":
                scopes.append("other")
            elif t == "}":
                scopes.pop()
                if all(s in ("ns", "anon") for s in scopes):
                    # The end of a function or class body at namespace scope: a class definition
                    # runs on to its semicolon; a function definition ends here.
                    if statement and statement[0] != "struct":
                        statement = []
            i += 1
            continue

        if t == "namespace" and not statement:
            j = i + 1
            ns_name = []
            while j < len(tokens) and tokens[j] not in ("{", "=", ";"):
                ns_name.append(tokens[j])
                j += 1
            if j < len(tokens) and tokens[j] == "{":
                scopes.append("ns" if ns_name else "anon")
                i = j + 1
                continue
            if j < len(tokens) and tokens[j] == "=" and ns_name:
                names.add(ns_name[0])
            while j < len(tokens) and tokens[j] != ";":
                j += 1
            i = j + 1
            continue
        if t == "}" and not statement:
            if scopes:
                scopes.pop()
            i += 1
            continue
        if t == "extern" and i + 1 < len(tokens) and tokens[i + 1] == '""':
            # extern "C" { ... } or extern "C" declaration: not file-local.
            j = i + 2
            if j < len(tokens) and tokens[j] == "{":
                scopes.append("ns")
                i = j + 1
                continue

        if not statement and re.fullmatch(r"[A-Z][A-Z0-9_]+", t) and i + 1 < len(tokens) and tokens[i + 1] == "(":
            # A macro at namespace scope (Q_LOGGING_CATEGORY, Q_DECLARE_METATYPE, ...), often
            # without a semicolon: named by its first argument, which two files of a batch
            # must not repeat.
            j, depth = i + 1, 0
            while j < len(tokens):
                depth += {"(": 1, ")": -1}.get(tokens[j], 0)
                if depth == 0:
                    break
                j += 1
            if i + 2 < len(tokens):
                names.add(t + ":" + tokens[i + 2])
            i = j + 1
            continue
        statement.append(t)
        if t == "{" and statement[0] == "enum" and (len(statement) < 2 or statement[1] not in ("class", "struct")):
            # The enumerators of a plain enum belong to the enclosing scope.
            j, expect = i + 1, True
            while j < len(tokens) and tokens[j] != "}":
                if expect and re.fullmatch(r"[A-Za-z_]\w*", tokens[j]) and "anon" in scopes:
                    names.add(tokens[j])
                expect = tokens[j] == ","
                j += 1
        if t in (";", "{"):
            record(statement, scopes, names)
            if t == "{":
                scopes.append("other")
                # Keep the head of a class or function until its body closes (see above).
                head = statement[: statement.index("(")] if "(" in statement else statement
                if any(k in head for k in ("struct", "class", "union", "enum")):
                    statement = ["struct"]
                else:
                    statement = ["function"]
            else:
                statement = []
        i += 1
    return names


# Whether every namespace-scope name counts (--programs).
WHOLE_PROGRAMS = False


def record(statement, scopes, names):
    local = "anon" in scopes or WHOLE_PROGRAMS
    head = statement[0]
    if head in ("function", "struct") and len(statement) <= 2:
        return  # the tail of a definition whose name was already recorded
    if head == "using":
        if len(statement) > 2 and statement[1] == "namespace":
            return  # a using-directive: checked by the compiler, not here
        if len(statement) > 2 and statement[2] == "=":
            # The same alias of the same type may be repeated; another type under the name may not.
            names.add(statement[1] + "=" + "".join(statement[3:-1]))
        elif WHOLE_PROGRAMS and len(statement) > 2 and re.fullmatch(r"[A-Za-z_]\w*", statement[-2]):
            # A using-declaration brings a name in: the same one may be repeated, not another
            # declaration under that name.
            names.add(statement[-2] + "=" + "".join(statement[1:-1]))
        return
    if head == "static_assert" or head == "template" and statement[-1] == ";":
        return
    is_static = head == "static" or (head == "template" and "static" in statement)
    # A const or constexpr variable at namespace scope is file-local too, unless extern or inline;
    # a function returning a const type is not (told by the bracket that follows its name).
    is_const = any(t in ("const", "constexpr") for t in statement) and not any(
        t in ("extern", "inline", "typedef", "friend") for t in statement)
    if not (local or is_static or is_const):
        return
    # Skip a template head.
    k = 0
    if statement[0] == "template":
        depth = 0
        for k, t in enumerate(statement):
            if t == "<":
                depth += 1
            elif t == ">":
                depth -= 1
                if depth == 0:
                    break
            elif t == ">>":
                depth -= 2
                if depth <= 0:
                    break
        k += 1
    rest = statement[k:]
    if rest and rest[0] in ("struct", "class", "union", "enum"):
        j = 1
        if j < len(rest) and rest[j] in ("class", "struct"):
            j += 1
        while j < len(rest) and rest[j] in ("[", "alignas"):
            j += 1
        if j < len(rest) and re.fullmatch(r"[A-Za-z_]\w*", rest[j]):
            names.add(rest[j])
        return
    angle = 0
    last = None
    end = None
    for t in rest:
        if t == "<":
            angle += 1
        elif t == ">" and angle:
            angle -= 1
        elif t == ">>" and angle:
            angle = max(0, angle - 2)
        elif angle == 0 and t in ("(", "=", "[", "{", ";"):
            end = t
            break
        elif re.fullmatch(r"[A-Za-z_]\w*", t) and t not in KEYWORDS_TO_SKIP:
            last = t
    if last and (local or is_static or end != "("):
        names.add(last)


def clash(taken, names):
    """Whether names declared by one file clash with those a batch already holds."""
    def bare(name):
        return name.split("=", 1)[0]

    taken_bare = {bare(n) for n in taken}
    for n in names:
        if "=" in n and n in taken:
            continue
        if bare(n) in taken_bare:
            return True
    return False


def cut_rank(path):
    """How strongly a batch is cut before this source: the trailing zero bits of its name's hash."""
    digest = int(hashlib.md5(os.path.basename(path).encode()).hexdigest(), 16)
    return (digest & -digest).bit_length()


def batches_of(sources, max_files, max_lines):
    """sources: [(path, names, lines)] in order. Returns lists of paths."""

    def clashing(part):
        """The first two sources of `part` that declare one name, or None."""
        for second in range(1, len(part)):
            for first in range(second):
                if clash(part[first][1], part[second][1]):
                    return first, second
        return None

    out = []
    pending = [sources]
    while pending:
        part = pending.pop()
        too_big = len(part) > max_files or sum(s[2] for s in part) > max_lines
        pair = None if too_big or len(part) == 1 else clashing(part)
        if len(part) == 1 or not (too_big or pair):
            out.append([s[0] for s in part])
            continue
        # A clash is cut between the two sources that clash.
        cuts = range(pair[0] + 1, pair[1] + 1) if pair else range(1, len(part))
        cut = max(cuts, key=lambda i: (cut_rank(part[i][0]), -i))
        pending.append(part[cut:])
        pending.append(part[:cut])
    return out


def packed(sources, max_files, max_lines):
    """Test programs, each batch an executable: as few as will hold them, each source in the first
    batch with room and no clash."""
    out = []  # [names, paths, lines]
    for path, names, lines in sources:
        for batch in out:
            if len(batch[1]) < max_files and batch[2] + lines <= max_lines and not clash(batch[0], names):
                break
        else:
            batch = [set(), [], 0]
            out.append(batch)
        batch[0] |= names
        batch[1].append(path)
        batch[2] += lines
    return [batch[1] for batch in out]


def label(first, used):
    """A batch's name: its first source's, with as many folders as make it unique."""
    parts = os.path.normpath(first).split(os.sep)
    for depth in range(1, len(parts) + 1):
        name = re.sub(r"\W", "_", "_".join(parts[-depth:]).rsplit(".", 1)[0])
        if name not in used:
            used.add(name)
            return name
    raise ValueError("two batches start with " + first)


def main():
    global WHOLE_PROGRAMS
    args = sys.argv[1:]
    if args and args[0] == "--programs":
        WHOLE_PROGRAMS = True
        args = args[1:]
    max_files = int(args[0])
    max_lines = int(args[1])
    sources = []
    for path in args[2:]:
        if not os.path.isfile(path):
            continue  # not there yet (generated): compiled on its own
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = sum(1 for _ in f)
        sources.append((path, file_local_names(path), lines))
    if WHOLE_PROGRAMS:
        for number, batch in enumerate(packed(sources, max_files, max_lines)):
            for path in batch:
                print(number, path)
        return
    used = set()
    for batch in batches_of(sources, max_files, max_lines):
        name = label(batch[0], used)
        for path in batch:
            print(name, path)


if __name__ == "__main__":
    main()
