#!/usr/bin/python3
"""Checks a diagram report .docx as a reader sees it: python-docx where it is installed
(python3-docx), else the zip's document part through the standard XML parser.

check_docx.py PATH TITLES PICTURES [PAGE]
  TITLES    the tables' header texts in order, joined by "|"
  PICTURES  the number of inline pictures in the document
  PAGE      the page's width and height in points, "595x841"
Every table must be 3 x 2 with its first row merged into one cell whose title is italic at
20 points. Exit 0 and one line "ok <reader>" when all holds, else 1 and what failed.
"""
import sys
import zipfile
import xml.etree.ElementTree as ET

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
WP = "{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}"


def check_with_python_docx(path, titles, pictures, page):
    import docx  # python3-docx

    document = docx.Document(path)
    problems = []
    section = document.sections[-1]
    size = "%gx%g" % (section.page_width.pt, section.page_height.pt)
    if page and size != page:
        problems.append("page %s, wanted %s" % (size, page))
    if len(document.tables) != len(titles):
        problems.append("tables %d, wanted %d" % (len(document.tables), len(titles)))
    for table, title in zip(document.tables, titles):
        if len(table.rows) != 3 or len(table.columns) != 2:
            problems.append("table %r is %d x %d" % (title, len(table.rows), len(table.columns)))
            continue
        header = table.cell(0, 0)
        if header._tc is not table.cell(0, 1)._tc:
            problems.append("header of %r not merged" % title)
        runs = header.paragraphs[0].runs
        if not runs or runs[0].text != title:
            problems.append("header %r, wanted %r" % (header.paragraphs[0].text, title))
        elif not runs[0].italic or runs[0].font.size is None or runs[0].font.size.pt != 20:
            problems.append("title %r not italic at 20 pt" % title)
    if len(document.inline_shapes) != pictures:
        problems.append("pictures %d, wanted %d" % (len(document.inline_shapes), pictures))
    return problems


def check_with_xml(path, titles, pictures, page):
    with zipfile.ZipFile(path) as archive:
        if archive.testzip() is not None:
            return ["damaged zip"]
        body = ET.fromstring(archive.read("word/document.xml")).find(W + "body")
        for name in archive.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                ET.fromstring(archive.read(name))
    problems = []
    size = body.find(W + "sectPr/" + W + "pgSz")
    seen = "%gx%g" % (int(size.get(W + "w")) / 20, int(size.get(W + "h")) / 20) if size is not None else "none"
    if page and seen != page:
        problems.append("page %s, wanted %s" % (seen, page))
    tables = body.findall(W + "tbl")
    if len(tables) != len(titles):
        problems.append("tables %d, wanted %d" % (len(tables), len(titles)))
    for table, title in zip(tables, titles):
        rows = table.findall(W + "tr")
        header = rows[0].findall(W + "tc") if rows else []
        span = header[0].find(W + "tcPr/" + W + "gridSpan") if header else None
        if len(rows) != 3 or len(table.findall(W + "tblGrid/" + W + "gridCol")) != 2:
            problems.append("table %r is not 3 x 2" % title)
        if len(header) != 1 or span is None or span.get(W + "val") != "2":
            problems.append("header of %r not merged" % title)
            continue
        run = header[0].find(W + "p/" + W + "r")
        text = run.findtext(W + "t") if run is not None else None
        size = run.find(W + "rPr/" + W + "sz") if run is not None else None
        if text != title:
            problems.append("header %r, wanted %r" % (text, title))
        elif run.find(W + "rPr/" + W + "i") is None or size is None or size.get(W + "val") != "40":
            problems.append("title %r not italic at 20 pt" % title)
    found = len(list(body.iter(WP + "inline")))
    if found != pictures:
        problems.append("pictures %d, wanted %d" % (found, pictures))
    return problems


def main():
    path, titles, pictures = sys.argv[1], sys.argv[2].split("|"), int(sys.argv[3])
    page = sys.argv[4] if len(sys.argv) > 4 else ""
    try:
        import docx  # noqa: F401

        reader, problems = "python-docx", check_with_python_docx(path, titles, pictures, page)
    except ImportError:
        reader, problems = "xml", check_with_xml(path, titles, pictures, page)
    if problems:
        print("; ".join(problems))
        return 1
    print("ok " + reader)
    return 0


if __name__ == "__main__":
    sys.exit(main())
