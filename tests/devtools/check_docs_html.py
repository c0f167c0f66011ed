#!/usr/bin/env python3
"""Reads an exported documentation page the way a browser does (html5lib)
and prints OK, or one line per problem: a parse error, a script element, or
a same-page link whose target id does not exist."""
import sys

import html5lib


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    parser = html5lib.HTMLParser(strict=False, namespaceHTMLElements=False)
    tree = parser.parse(data)
    problems = []
    for pos, code, datavars in parser.errors:
        problems.append(f"parse error at {pos}: {code} {datavars}")
    if tree.find(".//script") is not None:
        problems.append("the page has a script element")
    ids = {el.get("id") for el in tree.iter() if el.get("id") is not None}
    links = [a.get("href") for a in tree.iter("a") if (a.get("href") or "").startswith("#")]
    for href in links:
        if href[1:] not in ids:
            problems.append(f"link {href} has no target")
    if not links:
        problems.append("the page has no table-of-contents links")
    for a in tree.iter("a"):
        href = (a.get("href") or "").strip().lower()
        if href.startswith("javascript:") or href.startswith("data:"):
            problems.append(f"unsafe link {href}")
    print("\n".join(problems) if problems else f"OK {len(links)} links")


if __name__ == "__main__":
    main(sys.argv[1])
