#!/usr/bin/env python3
"""Reads an exported list page as a browser would and compares what it shows with the list.

usage: page_cells.py PAGE EXPECTED_JSON
EXPECTED_JSON holds {"title": ..., "heading": ..., "headers": [...], "rows": [[...], ...]} in UTF-8.
The page is decoded by the character set it declares, then parsed; exit status 0 when every visible
text equals the list's, 1 with the differences otherwise.
"""
import json
import re
import sys
from html.parser import HTMLParser

# The elements a list page is made of; anything else came from the data.
PAGE_ELEMENTS = {"html", "head", "meta", "title", "center", "b", "br", "table", "tr", "th", "td", "p", "font", "a"}


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.heading = ""
        self.headers = []
        self.rows = []
        self.foreign = []
        self._in = None
        self._text = ""

    def handle_starttag(self, tag, attrs):
        if tag not in PAGE_ELEMENTS:
            self.foreign.append(tag)
        if tag == "tr":
            self.rows.append([])
        if tag in ("title", "b", "th", "td"):
            self._in = tag
            self._text = ""

    def handle_endtag(self, tag):
        if tag != self._in:
            return
        if tag == "title":
            self.title = self._text
        elif tag == "b":
            self.heading = self._text
        elif tag == "th":
            self.headers.append(self._text)
        elif tag == "td":
            self.rows[-1].append(self._text)
        self._in = None

    def handle_data(self, data):
        if self._in:
            self._text += data


def main():
    raw = open(sys.argv[1], "rb").read()
    expected = json.load(open(sys.argv[2], encoding="utf-8"))
    declared = re.search(rb"<meta[^>]*charset=([A-Za-z0-9_-]+)", raw[:1024], re.I)
    if not declared:
        print("the page declares no character set")
        return 1
    page = Page()
    page.feed(raw.decode(declared.group(1).decode("ascii")))  # strict: a byte outside the code page fails
    page.close()

    problems = []
    if page.foreign:
        problems.append("elements from the data: %r" % page.foreign)
    if page.title != expected["title"]:
        problems.append("title %r, expected %r" % (page.title, expected["title"]))
    if page.heading != expected["heading"]:
        problems.append("heading %r, expected %r" % (page.heading, expected["heading"]))
    if page.headers != expected["headers"]:
        problems.append("headers %r, expected %r" % (page.headers, expected["headers"]))
    # Every cell ends in one non-breaking space (the page's "&nbsp;"); an empty cell shows only that.
    rows = [r for r in page.rows if r]
    shown = []
    for r in rows:
        if not all(c.endswith("\u00a0") for c in r):
            problems.append("a cell without its closing space in %r" % r)
        shown.append([c[:-1] if c.endswith("\u00a0") else c for c in r])
    if shown != expected["rows"]:
        problems.append("rows %r, expected %r" % (shown, expected["rows"]))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
