#!/usr/bin/env python3
"""Reads an exported page as a browser would and prints what it shows, as JSON.

usage: page_rows.py PAGE
Prints {"title": ..., "rows": [[cell text, ...], ...], "foreign": [element, ...]} in UTF-8: the page is decoded
by the character set it declares (strictly: a byte outside the code page fails), then parsed; "rows" holds
the text of every table row's cells, "foreign" any element that is not one of the page's own.
"""
import json
import re
import sys
from html.parser import HTMLParser

PAGE_ELEMENTS = {"html", "head", "meta", "title", "style", "body", "b", "br", "table", "tr", "td", "p", "font", "a"}


class Page(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title = ""
        self.rows = []
        self.foreign = []
        self._cell = None
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        if tag not in PAGE_ELEMENTS:
            self.foreign.append(tag)
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self._cell = ""
        elif tag == "title":
            self._in_title = True

    def handle_endtag(self, tag):
        if tag == "td" and self._cell is not None:
            self.rows[-1].append(self._cell)
            self._cell = None
        elif tag == "title":
            self._in_title = False

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data
        elif self._in_title:
            self.title += data


def main():
    raw = open(sys.argv[1], "rb").read()
    declared = re.search(rb"<meta[^>]*charset=([A-Za-z0-9_-]+)", raw[:1024], re.I)
    if not declared:
        print("the page declares no character set", file=sys.stderr)
        return 1
    page = Page()
    page.feed(raw.decode(declared.group(1).decode("ascii")))
    page.close()
    sys.stdout.buffer.write(json.dumps({"title": page.title, "rows": page.rows, "foreign": page.foreign},
                                       ensure_ascii=False).encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
