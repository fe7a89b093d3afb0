#!/usr/bin/env python3
"""Runs urlcheck's three commands on a few conformance-style cases and compares the output."""

import json
import subprocess
import sys

URLCHECK = sys.argv[1]
failures = []


def run(args, stdin=""):
    return subprocess.run([URLCHECK, *args], input=stdin, capture_output=True, text=True, timeout=60)


def expect(name, actual, expected):
    if actual != expected:
        failures.append(f"{name}:\n  expected {expected!r}\n  got      {actual!r}")


def components(protocol="*", username="*", password="*", hostname="*", port="*", pathname="*",
               search="*", hash="*"):
    return {"protocol": protocol, "username": username, "password": password, "hostname": hostname,
            "port": port, "pathname": pathname, "search": search, "hash": hash}


def match(**groups_by_component):
    """A match result; components not named have input "" and the wildcard's empty group."""
    result = {}
    for name in ("protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"):
        result[name] = groups_by_component.get(name, {"input": "", "groups": {"0": ""}})
    return result


# --- parse
out = run(["parse", "HTTPS://Ostrelia.Tolva.FR:443/a/../b?x#y"])
expect("parse: exit status", out.returncode, 0)
expect("parse: special URL", json.loads(out.stdout), {
    "href": "https://ostrelia.tolva.fr/b?x#y", "origin": "https://ostrelia.tolva.fr",
    "protocol": "https:", "username": "", "password": "", "host": "ostrelia.tolva.fr",
    "hostname": "ostrelia.tolva.fr", "port": "", "pathname": "/b", "search": "?x", "hash": "#y"})
out = run(["parse", "../c?q", "http://user@h:8080/a/b"])
expect("parse: with a base", {k: v for k, v in json.loads(out.stdout).items() if k in ("href", "host", "port")},
       {"href": "http://user@h:8080/c?q", "host": "h:8080", "port": "8080"})
out = run(["parse", "http://[::1"])
parsed = json.loads(out.stdout)
expect("parse: failure exit status", out.returncode, 0)
expect("parse: failure flag", parsed.get("failure"), True)
expect("parse: failure has an error", bool(parsed.get("error")), True)

# --- pattern: one answer line per input line, blank lines skipped
lines = [
    {"pattern": ["https://example.com/books/:id(\\d+)"], "inputs": ["https://example.com/books/12"]},
    {"pattern": ["https://example.com/books/:id(\\d+)"], "inputs": ["https://example.com/books/x"]},
    {"pattern": [{"pathname": "/foo/:bar?"}], "inputs": [{"pathname": "/foo"}]},
    {"pattern": ["/a/*", "https://example.com"], "inputs": ["b", "https://example.com/a/"]},
    {"pattern": [{"pathname": "/FOO"}, {"ignoreCase": True}], "inputs": [{"pathname": "/foo"}]},
    {"pattern": [{"pathname": "/(a(?=b))"}], "inputs": []},
    {"pattern": ["/relative"], "inputs": []},
    {"pattern": [{"pathname": "/a"}], "inputs": [{"pathname": "/a"}, "https://example.com"]},
    {"pattern": [{"pathname": "/a"}]},
    {"pattern": [{"pathname": 5}]},
]
stdin = "\n".join(json.dumps(line) for line in lines[:3]) + "\n\n" + \
    "\n".join(json.dumps(line) for line in lines[3:]) + "\nnot json\n[1]\n"
out = run(["pattern"], stdin)
expect("pattern: exit status", out.returncode, 0)
answers = [json.loads(line) for line in out.stdout.splitlines()]
books = components(protocol="https", hostname="example.com", port="", pathname="/books/:id(\\d+)")
expected = [
    {"components": books, "match": match(
        protocol={"input": "https", "groups": {}}, hostname={"input": "example.com", "groups": {}},
        port={"input": "", "groups": {}}, pathname={"input": "/books/12", "groups": {"id": "12"}})},
    {"components": books, "match": None},
    {"components": components(pathname="/foo/:bar?"),
     "match": match(pathname={"input": "/foo", "groups": {"bar": None}})},
    {"components": components(protocol="https", hostname="example.com", port="", pathname="/a/*"),
     "match": match(protocol={"input": "https", "groups": {}}, hostname={"input": "example.com", "groups": {}},
                    port={"input": "", "groups": {}}, pathname={"input": "/a/b", "groups": {"0": "b"}})},
    {"components": components(pathname="/FOO"), "match": match(pathname={"input": "/foo", "groups": {}})},
]
expect("pattern: number of answers", len(answers), len(lines) + 2)
for i, want in enumerate(expected):
    expect(f"pattern: line {i + 1}", answers[i] if i < len(answers) else None, want)
rest = answers[len(expected):] + [None] * 7
expect("pattern: unsupported regexp", "regular expression not supported" in (rest[0] or {}).get("error", ""), True)
expect("pattern: relative without a base", sorted((rest[1] or {}).keys()), ["error"])
expect("pattern: dictionary input with a base", "base URL" in (rest[2] or {}).get("error", ""), True)
expect("pattern: no inputs", rest[3], {"components": components(pathname="/a"), "match": None})
for i, what in ((4, "a component that is not a string"), (5, "a line that is not JSON"),
                (6, "a line that is not an object")):
    expect(f"pattern: {what}", sorted((rest[i] or {}).keys()), ["error"])

# --- glob
for pattern, label, want in [("main", "main", "true"), ("ma?n", "main", "true"), ("m[!a]*", "main", "false")]:
    out = run(["glob", pattern, label])
    expect(f"glob {pattern} {label}", (out.returncode, out.stdout), (0, want + "\n"))

# --- usage errors
for args in ([], ["parse"], ["frobnicate"], ["glob", "only-one"], ["pattern", "extra"]):
    out = run(args)
    expect(f"usage {args}", (out.returncode, "usage" in out.stderr, out.stdout), (2, True, ""))

if failures:
    print("\n".join(failures))
    print(f"urlcheck: {len(failures)} check(s) failed")
    sys.exit(1)
print("urlcheck: all checks passed")
