#!/usr/bin/env python3
"""Turns one of the project's Markdown documents into a man(7) page.

    md2man.py NAME SECTION DATE VERSION IN.md OUT

The documents of the JSON document and of the html page are written once,
as Markdown beside the code; their manual pages are made from them at build
time, so that the two cannot drift apart. Only what those documents use is
known here: headings, paragraphs, lists, tables, fenced code and the inline
forms `code`, **bold**, *emphasis* and [text](target). The first heading
becomes the NAME line; "##" headings are sections and "###" subsections.
A table becomes one tagged paragraph a row: the row's leading cells are the
tag, its last cell the text.
"""
import re
import sys

WIDTH = 78


def escape(text):
    """Text as roff reads it literally: backslashes and hyphens escaped, and
    every character outside ASCII as its Unicode escape, which groff and
    mandoc both know, so that the page is plain ASCII whatever the locale."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "".join(c if ord(c) < 0x80 else "\\[u%04X]" % ord(c) for c in text)


def inline(text):
    """The inline Markdown forms of one line as roff font changes."""
    out = []
    pos = 0
    pattern = re.compile(r"`([^`]*)`|\*\*(.+?)\*\*|\*([^*\s][^*]*?)\*|\[([^\]]*)\]\(([^)]*)\)")
    for m in pattern.finditer(text):
        out.append(escape(text[pos:m.start()]))
        if m.group(1) is not None:
            out.append("\\fB" + escape(m.group(1)) + "\\fR")
        elif m.group(2) is not None:
            out.append("\\fB" + inline(m.group(2)) + "\\fR")
        elif m.group(3) is not None:
            out.append("\\fI" + inline(m.group(3)) + "\\fR")
        else:
            out.append(inline(m.group(4)))
        pos = m.end()
    out.append(escape(text[pos:]))
    return "".join(out)


def plain(text):
    """A heading's text without its inline marks, for the NAME line."""
    return re.sub(r"[`*]", "", text)


def fill(text):
    """One paragraph's roff text broken at blanks into lines of WIDTH or
    less; no line starts with a control character."""
    lines, line = [], ""
    for word in text.split():
        if line and len(line) + 1 + len(word) > WIDTH:
            lines.append(line)
            line = word
        else:
            line = word if not line else line + " " + word
    if line:
        lines.append(line)
    return ["\\&" + l if l[0] in ".'" else l for l in lines]


def cells(row):
    return [c.strip() for c in row.strip().strip("|").split("|")]


class Page:
    def __init__(self):
        self.out = []
        self.after_heading = True

    def macro(self, line):
        self.out.append(line)

    def paragraph(self, text, tag=None):
        if tag is not None:
            self.out.append(".TP")
            self.out.extend(fill(tag))
        elif not self.after_heading:
            self.out.append(".PP")
        self.out.extend(fill(text))
        self.after_heading = False

    def heading(self, level, text):
        if level <= 2:
            self.out.append('.SH "' + plain(text).upper().replace('"', "") + '"')
        else:
            self.out.append('.SS "' + plain(text).replace('"', "") + '"')
        self.after_heading = True


def convert(name, section, date, version, source):
    page = Page()
    lines = source.split("\n")
    title = ""
    i = 0
    if lines and lines[0].startswith("# "):
        title = plain(lines[0][2:].strip())
        i = 1
    page.macro('.TH "%s" "%s" "%s" "kestrel %s" "File Formats"' % (name.upper(), section, date, version))
    page.macro(".SH NAME")
    page.macro(escape(name) + " \\- " + escape(title[:1].lower() + title[1:]))
    page.heading(2, "Description")
    para = []

    def flush():
        if para:
            page.paragraph(inline(" ".join(para)))
            para.clear()

    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if not stripped:
            flush()
            i += 1
        elif stripped.startswith("#"):
            flush()
            level = len(stripped) - len(stripped.lstrip("#"))
            page.heading(level, stripped[level:].strip())
            i += 1
        elif stripped.startswith("```"):
            flush()
            i += 1
            page.macro(".PP" if not page.after_heading else ".RS 0")
            page.macro(".RS 4")
            page.macro(".nf")
            while i < len(lines) and not lines[i].strip().startswith("```"):
                code = escape(lines[i])
                page.macro("\\&" + code if code[:1] in ".'" else code)
                i += 1
            page.macro(".fi")
            page.macro(".RE")
            page.after_heading = False
            i += 1
        elif stripped.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].strip().startswith("|"):
                rows.append(cells(lines[i]))
                i += 1
            body = [r for r in rows[2:]] if len(rows) > 1 and set(rows[1][0]) <= set("-: ") else rows
            for r in body:
                tag = ", ".join(inline(c) for c in r[:-1] if c)
                page.paragraph(inline(r[-1]), tag=tag or "\\&")
        elif re.match(r"^(- |\* |\d+\. )", stripped):
            flush()
            marker = re.match(r"^(- |\* |\d+\. )", stripped).group(1)
            item = [stripped[len(marker):]]
            i += 1
            while i < len(lines) and lines[i].startswith("  ") and lines[i].strip():
                item.append(lines[i].strip())
                i += 1
            bullet = "\\(bu" if marker.strip() in "-*" else marker.strip()
            page.macro(".IP %s 4" % bullet)
            page.out.extend(fill(inline(" ".join(item))))
            page.after_heading = False
        else:
            para.append(stripped)
            i += 1
    flush()
    page.heading(2, "See also")
    page.macro(".BR paktool (1)")
    return "\n".join(page.out) + "\n"


def main():
    if len(sys.argv) != 7:
        sys.exit("usage: md2man.py NAME SECTION DATE VERSION IN.md OUT")
    name, section, date, version, src, dst = sys.argv[1:]
    with open(src, encoding="utf-8") as f:
        text = convert(name, section, date, version, f.read())
    with open(dst, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
