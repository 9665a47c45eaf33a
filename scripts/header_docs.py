#!/usr/bin/python3
"""Reads the comment blocks of the public headers: the block at the top of a
header, and the block of `//` lines directly above each declaration (a
declaration that follows another one without a blank line shares its block).
Two uses:

    header_docs.py doxygen HEADER
        Prints HEADER with those blocks turned into Doxygen comments (the
        Doxygen INPUT_FILTER of docs/Doxyfile.in): `///` above a declaration,
        `///<` after a member, `/// \\file` at the top; the text is escaped so
        that Doxygen shows it as written.

    header_docs.py check-warnings LOG
        Fails on the warnings of a Doxygen run, except undocumented data
        members, type aliases, enumerations and macros (the block of their
        struct or the top of their header describes them).

    header_docs.py docstrings OUT ROOT HEADER...
        Writes OUT, a C++ table of every public function, method and type of
        the HEADERs (paths relative to ROOT in the table) with its block, its
        parameter types and names, for the Python module's docstrings.

Declarations are read the way the headers are written: one statement per
declaration, ending at `;` or at the `{` of a body; bodies are skipped;
`private:` sections and friends are left out.
"""
import re
import sys

# Spellings of the same type, reduced to one, so that a parameter written
# std::vector<int> in one header and VI in another compare equal.
ALIASES = [
    (r"std::vector<std::vector<std::vector<uint32_t>>>", "V3UI"),
    (r"std::vector<std::vector<uint32_t>>", "V2UI"),
    (r"std::vector<uint8_t>", "VUC"),
    (r"std::vector<int>", "VI"),
    (r"std::vector<double>", "VD"),
    (r"std::vector<CompX>", "VCX"),
    (r"std::vector<VUC>", "V2UC"),
    (r"std::vector<VI>", "V2I"),
    (r"std::vector<VD>", "V2D"),
    (r"std::vector<VCX>", "V2CX"),
    (r"std::vector<V2UC>", "V3UC"),
    (r"std::vector<V2I>", "V3I"),
    (r"std::vector<V2D>", "V3D"),
    (r"std::vector<V2CX>", "V3CX"),
    (r"tavrel::", ""),
]


def normal_type(t):
    t = re.sub(r"\s+", " ", t).strip()
    t = re.sub(r"\s*([&*<>,])\s*", r"\1", t)
    for pattern, alias in ALIASES:
        t = t.replace(pattern, alias)
    return t


def split_top(text, sep=","):
    """Splits at `sep` outside brackets."""
    parts, depth, cur = [], 0, ""
    for ch in text:
        if ch in "<([{":
            depth += 1
        elif ch in ">)]}":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur)
            cur = ""
        else:
            cur += ch
    if cur.strip():
        parts.append(cur)
    return parts


def parse_param(p):
    """(type, name) of one parameter; the default value is dropped."""
    p = split_top(p, "=")[0].strip()
    m = re.match(r"^(.*?[\s&*>])([A-Za-z_]\w*)$", p)
    if m and m.group(1).strip() not in ("", "const", "unsigned", "signed", "long"):
        return normal_type(m.group(1)), m.group(2)
    return normal_type(p), ""


FUNC = re.compile(r"^(?P<head>.*?)\b(?P<name>operator\s*\S+?|~?[A-Za-z_]\w*)\s*\((?P<rest>.*)$", re.S)


def parse_function(stmt):
    """(name, [(type, name)], return type) of a function declaration, or None."""
    text = re.sub(r"^template\s*<[^>]*>\s*", "", stmt.strip())
    if re.match(r"^(using|typedef|friend|enum|struct|class|namespace|static_assert|#)\b", text):
        return None
    m = FUNC.match(text)
    if not m or "=" in m.group("head"):
        return None
    rest = m.group("rest")
    depth, end = 1, None
    for i, ch in enumerate(rest):
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
            if depth == 0:
                end = i
                break
    if end is None:
        return None
    params = [parse_param(p) for p in split_top(rest[:end]) if p.strip() and p.strip() != "void"]
    head = re.sub(r"\b(static|inline|constexpr|explicit|virtual|\[\[nodiscard\]\])\b", "", m.group("head"))
    return re.sub(r"\s+", " ", m.group("name")), params, normal_type(head)


class Entry:
    def __init__(self, kind, scope, name, line, block, decl="", params=(), returns=""):
        self.kind, self.scope, self.name, self.line = kind, scope, name, line
        self.block, self.decl, self.params, self.returns = block, decl, list(params), returns


class Header:
    """The blocks of one header: `top` (the file's block) and `entries`."""

    def __init__(self, text):
        self.lines = text.split("\n")
        self.top = []
        self.entries = []
        # line index -> "doc" (a comment line of a block) or "member" (a line
        # whose trailing comment documents its declaration)
        self.marks = {}
        self.top_lines = []
        # first line of a declaration -> the comment lines of the block it
        # shares with the declaration above it
        self.shared = {}
        self._read()

    def _read(self):
        lines = self.lines
        i = 0
        while i < len(lines) and lines[i].lstrip().startswith("//"):
            self.top.append(comment_text(lines[i]))
            self.top_lines.append(i)
            i += 1
        scopes = []  # [kind, name, public]
        pending, pending_lines = [], []
        group = None  # block of the previous declaration, while no blank line intervenes
        group_lines = []
        while i < len(lines):
            raw = lines[i]
            s = raw.strip()
            if not s:
                pending, pending_lines, group = [], [], None
                i += 1
                continue
            if s.startswith("//"):
                pending.append(comment_text(raw))
                pending_lines.append(i)
                i += 1
                continue
            if s.startswith("#"):
                pending, pending_lines, group = [], [], None
                i += 1
                continue
            if s.startswith("}"):
                if scopes:
                    scopes.pop()
                pending, pending_lines, group = [], [], None
                i += 1
                continue
            if re.match(r"^(public|private|protected):$", s):
                if scopes:
                    scopes[-1][2] = s == "public:"
                pending, pending_lines, group = [], [], None
                i += 1
                continue
            # A statement: up to `;` or the `{` of a body, over several lines.
            start = i
            stmt = ""
            while True:
                code = strip_trailing_comment(lines[i])
                stmt += " " + code
                if re.search(r"[;{]\s*$", code) or (";" in code and "{" not in code):
                    break
                if "{" in code and not re.search(r"\{[^}]*\}", code):
                    break
                if re.search(r"\{.*\}\s*;?\s*$", code):
                    break
                i += 1
                if i >= len(lines):
                    break
            end = i
            i += 1
            stmt = stmt.strip()
            block = pending if pending else (group if group is not None else [])
            block_lines = pending_lines
            pending, pending_lines = [], []
            public = all(sc[2] for sc in scopes)
            scope = ".".join(sc[1] for sc in scopes if sc[0] != "namespace")
            opens = stmt.endswith("{") or (stmt.count("{") > stmt.count("}"))
            m_ns = re.match(r"^namespace\s*([\w:]*)\s*\{", stmt)
            m_type = re.match(r"^(?:template\s*<[^>]*>\s*)?(enum class|enum|class|struct)\s+(\w+)", stmt)
            if m_ns:
                scopes.append(["namespace", m_ns.group(1), True])
                group = None
                continue
            if m_type and (opens or stmt.endswith(";")) and "(" not in stmt.split("{")[0]:
                kind = m_type.group(1)
                if opens:
                    scopes.append([kind, m_type.group(2), kind != "class"])
                if public and not stmt.endswith(";") or opens:
                    self._add(Entry("type", scope, m_type.group(2), start, block), block_lines)
                group = None
                if opens and kind.startswith("enum"):
                    i = self._enum_values(i, scope + ("." if scope else "") + m_type.group(2))
                    scopes.pop()
                continue
            if opens:
                # A body: skip it (an inline function, or something else).
                depth = stmt.count("{") - stmt.count("}")
                while depth > 0 and i < len(lines):
                    code = strip_trailing_comment(lines[i])
                    depth += code.count("{") - code.count("}")
                    i += 1
            fn = parse_function(stmt)
            if fn and public:
                name, params, returns = fn
                decl = re.sub(r"\s*\{.*$", ";", re.sub(r"\s+", " ", stmt)).strip()
                self._add(Entry("function", scope, name, start, block, decl, params, returns), block_lines)
                if block_lines:
                    group_lines = block_lines
                elif group:
                    self.shared[start] = group_lines
                group = block
            elif public and scopes and scopes[-1][0] in ("struct", "class") and "(" not in stmt:
                # A data member documented by its trailing comment.
                trailing = trailing_comment(lines[end])
                m = re.search(r"(\w+)\s*(=[^;]*)?;\s*$", strip_trailing_comment(lines[end]))
                if m and trailing:
                    self.entries.append(Entry("member", scope, m.group(1), start, [trailing]))
                    self.marks[end] = "member"
                elif m and block_lines:
                    self.entries.append(Entry("member", scope, m.group(1), start, block))
                    for k in block_lines:
                        self.marks[k] = "doc"
                group = None
            else:
                if public and block_lines:
                    for k in block_lines:
                        self.marks[k] = "doc"
                group = block if fn else None

    def _enum_values(self, i, scope):
        lines = self.lines
        while i < len(lines) and not lines[i].strip().startswith("}"):
            m = re.match(r"^\s*(\w+)\s*(=[^,]*)?,?", strip_trailing_comment(lines[i]))
            trailing = trailing_comment(lines[i])
            if m and trailing:
                self.entries.append(Entry("member", scope, m.group(1), i, [trailing]))
                self.marks[i] = "member"
            i += 1
        return i + 1

    def _add(self, entry, block_lines):
        self.entries.append(entry)
        for k in block_lines:
            self.marks[k] = "doc"


def comment_text(line):
    s = line.strip()[2:]
    return s[1:] if s.startswith(" ") else s


def strip_trailing_comment(line):
    """The code of a line without a trailing // comment (outside strings)."""
    in_str = False
    for k, ch in enumerate(line):
        if ch == '"' and (k == 0 or line[k - 1] != "\\"):
            in_str = not in_str
        if not in_str and line.startswith("//", k):
            return line[:k].rstrip()
    return line.rstrip()


def trailing_comment(line):
    code = strip_trailing_comment(line)
    rest = line[len(code):].strip()
    return rest[2:].strip() if rest.startswith("//") else ""


# ---------------------------------------------------------------- Doxygen filter

DOXY_SPECIAL = re.compile(r"([\\@<>&$#%\"])")


def doxy_escape(text):
    return DOXY_SPECIAL.sub(r"\\\1", text)


def doxygen_filter(path):
    with open(path, encoding="utf-8") as f:
        header = Header(f.read())
    out = []
    for k, line in enumerate(header.lines):
        # A declaration that shares the block above gets a copy of it.
        for shared in header.shared.get(k, []):
            out.extend(doc_lines(header.lines, shared, header.shared[k]))
        if k in header.top_lines:
            if k == header.top_lines[0]:
                out.append("/// \\file")
            out.extend(doc_lines(header.lines, k, header.top_lines))
        elif header.marks.get(k) == "doc":
            out.extend(doc_lines(header.lines, k, [j for j, m in header.marks.items() if m == "doc"]))
        elif header.marks.get(k) == "member":
            code = strip_trailing_comment(line)
            out.append(f"{code}  ///< {doxy_escape(trailing_comment(line))}")
        else:
            out.append(line)
    sys.stdout.write("\n".join(out))


def check_warnings(path):
    """Prints Doxygen's warnings and fails on any of them except undocumented
    data members, type aliases, enumerations and macros, which the headers
    describe in the block of their struct or at their top."""
    with open(path, encoding="utf-8", errors="replace") as f:
        warnings = [w for w in f.read().splitlines() if w.strip()]
    described = r"\((variable|typedef|enumeration|macro definition)\) of .* is not documented"
    failing = [w for w in warnings if not re.search(described, w)]
    for w in failing:
        print(w, file=sys.stderr)
    if failing:
        print(f"docs: {len(failing)} warnings (undocumented public functions first of all)", file=sys.stderr)
    return 1 if failing else 0


def doc_lines(lines, k, block):
    """Line k of a comment block (whose lines are `block`) as Doxygen lines.
    Indented lines (tables, sketches) keep their layout as typewriter lines."""
    line = lines[k]
    indent = line[:len(line) - len(line.lstrip())]
    text = comment_text(line)
    if text.startswith("  "):
        kept = doxy_escape(text).replace(" ", "&nbsp;")
        # A paragraph break before a run of them, so that no brief runs into it.
        before = k - 1 in block and not comment_text(lines[k - 1]).startswith("  ")
        return ([f"{indent}///"] if before else []) + [f"{indent}/// <tt>{kept}</tt><br>"]
    return [f"{indent}/// {doxy_escape(text)}"]


# ---------------------------------------------------------------- docstrings


def cxx_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


def docstrings(out_path, root, headers):
    rows, tops = [], []
    for path in headers:
        rel = path[len(root):].lstrip("/") if path.startswith(root) else path
        with open(path, encoding="utf-8") as f:
            header = Header(f.read())
        tops.append((rel, "\n".join(header.top).strip()))
        for e in header.entries:
            types = "|".join(t for t, _ in e.params)
            names = ",".join(n for _, n in e.params)
            rows.append((e.kind, e.scope, e.name, types, names, "\n".join(e.block).strip(), e.decl, rel))
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("// Generated by scripts/header_docs.py from the public headers; do not edit.\n")
        f.write("// kind, scope, name, parameter types (|), parameter names (,), block, declaration, header\n")
        f.write("#define TAVREL_HEADER_ENTRIES \\\n")
        for r in rows:
            f.write("  {" + ", ".join(cxx_string(x) for x in r) + "}, \\\n")
        f.write("\n#define TAVREL_HEADER_TOPS \\\n")
        for rel, top in tops:
            f.write("  {" + cxx_string(rel) + ", " + cxx_string(top) + "}, \\\n")
        f.write("\n")


def main(argv):
    if len(argv) == 3 and argv[1] == "doxygen":
        doxygen_filter(argv[2])
        return 0
    if len(argv) == 3 and argv[1] == "check-warnings":
        return check_warnings(argv[2])
    if len(argv) >= 4 and argv[1] == "docstrings":
        docstrings(argv[2], argv[3], argv[4:])
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
