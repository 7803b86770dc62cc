#!/usr/bin/python3
"""Loads a DXF file with ezdxf, runs its audit and prints what the file holds.

    check_dxf.py FILE.dxf [--expect-type TYPE=COUNT ...] [--allow-fixes]

Prints the DXF version, the entity counts per type and per layer of every
layout (model space and paper spaces; block definitions are listed by name
only), and the audit's errors and fixes.

Exit status: 0 when the file loads, the audit reports nothing and every
expectation holds; 1 otherwise; 2 for a bad command line. A fix made by the
audit (say, an INSERT of an undefined block deleted) also fails, since a file
we write must need none; --allow-fixes accepts them, for files from elsewhere. An expectation
TYPE=COUNT compares the number of TYPE entities over all layouts (the type
in any case, e.g. LINE=64 or insert=2).

Run it with /usr/bin/python3, whose ezdxf is the one the project checks with.
"""

import argparse
import collections
import sys

try:
    import ezdxf
    from ezdxf.lldxf.const import DXFError
except ImportError:  # pragma: no cover - the machine lacks python3-ezdxf
    sys.stderr.write("check_dxf: ezdxf is not installed for %s\n" % sys.executable)
    sys.exit(1)


def parse_expectation(text):
    name, sep, count = text.partition("=")
    name = name.strip().upper()
    if not sep or not name or not count.strip().isdigit():
        raise argparse.ArgumentTypeError("expected TYPE=COUNT, got %r" % text)
    return name, int(count)


def count_layout(layout):
    by_type = collections.Counter()
    by_layer = collections.Counter()
    by_pair = collections.Counter()
    for e in layout:
        kind = e.dxftype()
        layer = e.dxf.get("layer", "0")
        by_type[kind] += 1
        by_layer[layer] += 1
        by_pair[(layer, kind)] += 1
    return by_type, by_layer, by_pair


def print_counts(title, by_type, by_layer, by_pair, out):
    total = sum(by_type.values())
    out.write("%s: %d entities\n" % (title, total))
    if not total:
        return
    out.write("  by type:\n")
    for kind, n in sorted(by_type.items()):
        out.write("    %-14s %7d\n" % (kind, n))
    out.write("  by layer:\n")
    for layer in sorted(by_layer, key=str.upper):
        kinds = ", ".join("%s %d" % (k, n) for (l, k), n in sorted(by_pair.items()) if l == layer)
        out.write("    %-20s %7d  (%s)\n" % (layer, by_layer[layer], kinds))


def drop_loader_seqends(doc):
    """While it loads a block definition, ezdxf gives each POLYLINE and
    INSERT in it a SEQEND of its own making, then links the one the file
    holds. In a file without owner handles (R12, ezdxf's own included) the
    one it made is left over with no owner and no entity, and its audit
    would delete it as an orphan. It was never in the file: it goes first."""
    linked = {id(e.seqend) for e in doc.entitydb.values() if getattr(e, "seqend", None) is not None}
    for e in list(doc.entitydb.values()):
        if e.dxftype() == "SEQEND" and e.dxf.get("owner") is None and id(e) not in linked:
            doc.entitydb.delete_entity(e)


def check(path, expectations, allow_fixes=False, out=sys.stdout):
    """Returns the exit status for one file."""
    try:
        doc = ezdxf.readfile(path)
    except IOError as exc:
        out.write("%s: cannot read: %s\n" % (path, exc))
        return 1
    except (DXFError, ValueError, UnicodeDecodeError, AttributeError, TypeError) as exc:
        # ezdxf raises DXFStructureError for broken files; a few malformed
        # values surface as plain Python errors.
        out.write("%s: not a loadable DXF file: %s: %s\n" % (path, type(exc).__name__, exc))
        return 1

    status = 0
    out.write("%s\n" % path)
    out.write("version: %s (%s)\n" % (doc.dxfversion, doc.acad_release))

    drop_loader_seqends(doc)
    auditor = doc.audit()

    totals = collections.Counter()
    for layout in doc.layouts:
        by_type, by_layer, by_pair = count_layout(layout)
        totals.update(by_type)
        title = "model space" if layout.is_modelspace else "paper space %r" % layout.name
        print_counts(title, by_type, by_layer, by_pair, out)

    names = sorted(b.name for b in doc.blocks
                   if not b.name.startswith("*") and not b.block_record.is_any_layout)
    out.write("block definitions: %d%s\n" % (len(names), (": " + ", ".join(names)) if names else ""))
    out.write("layers: %d\n" % len(doc.layers))

    out.write("audit: %d error(s), %d fix(es)\n" % (len(auditor.errors), len(auditor.fixes)))
    for entry in auditor.errors:
        out.write("  error: %s\n" % entry.message)
    for entry in auditor.fixes:
        out.write("  fixed: %s\n" % entry.message)
    if auditor.has_errors or (auditor.has_fixes and not allow_fixes):
        status = 1

    for kind, want in expectations:
        got = totals.get(kind, 0)
        if got != want:
            out.write("expectation failed: %s: %d found, %d expected\n" % (kind, got, want))
            status = 1
        else:
            out.write("expectation met: %s=%d\n" % (kind, want))

    out.write("result: %s\n" % ("OK" if status == 0 else "FAILED"))
    return status


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Load a DXF file with ezdxf, audit it and print its contents.")
    parser.add_argument("file", help="DXF file to check")
    parser.add_argument("--expect-type", metavar="TYPE=COUNT", action="append", default=[],
                        type=parse_expectation,
                        help="fail unless the file holds exactly COUNT entities of TYPE "
                             "over all layouts (repeatable)")
    parser.add_argument("--allow-fixes", action="store_true",
                        help="pass a file whose audit made fixes but found no error")
    args = parser.parse_args(argv)
    return check(args.file, args.expect_type, args.allow_fixes)


if __name__ == "__main__":
    sys.exit(main())
