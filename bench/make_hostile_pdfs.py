#!/usr/bin/env python3
"""Writes small PDFs that cost a reader far more than their size, and one intact PDF.

    python3 bench/make_hostile_pdfs.py OUT [--depth N] [--fanout N] [--repeat N]

OUT/verschachtelt.pdf  form XObjects, each drawing the next level FANOUT times, DEPTH levels
                       deep; the innermost shows a word (1.9 KB, FANOUT ** DEPTH words)
OUT/riesig.pdf         one page whose Flate content stream shows a word REPEAT times
OUT/seitenzahl.pdf     a page tree that claims 1000 pages and holds one
OUT/heil.pdf           one page with the needle "Zwetschgenröster"
Used to measure the time and memory a document search spends on such files.
"""
import argparse
import os
import zlib


def pdf(objects):
    """The bytes of a PDF whose object i + 1 is objects[i] (bytes), with an exact xref table."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def stream(data, extra=b"", compress=False):
    if compress:
        data = zlib.compress(data, 9)
        extra += b" /Filter /FlateDecode"
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"


def one_page(content_object, resources):
    """Catalog, pages, page, font: objects 1 to 4; the content is object 5."""
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources
        + b" /Contents 5 0 R >>",
        FONT,
        content_object,
    ]


def nested(depth, fanout):
    # Objects 6 .. 6 + depth - 1 are the forms; form i draws form i + 1 fanout times.
    first = 6
    objects = one_page(stream(b"/X0 Do"), b"<< /XObject << /X0 %d 0 R >> >>" % first)
    for level in range(depth):
        if level + 1 < depth:
            body = b"".join(b"q 1 0 0 1 %d 0 cm /X%d Do Q\n" % (i, level + 1) for i in range(fanout))
            resources = b"<< /XObject << /X%d %d 0 R >> >>" % (level + 1, first + level + 1)
        else:
            body = b"BT /F1 12 Tf 100 400 Td (Pflaumenkuchen) Tj ET"
            resources = b"<< /Font << /F1 4 0 R >> >>"
        objects.append(stream(body, b" /Type /XObject /Subtype /Form /BBox [0 0 612 792] /Resources " + resources))
    return pdf(objects)


def huge(repeat):
    words = b"".join(b"1 0 0 1 %d %d Tm (Pflaumenkuchen) Tj\n" % (50 + 40 * (i % 10), 100 + 50 * (i % 12))
                     for i in range(120))
    content = b"BT /F1 12 Tf\n" + words * (repeat // 120) + b"ET"
    return pdf(one_page(stream(content, compress=True), b"<< /Font << /F1 4 0 R >> >>"))


# The text compressed, so that only a reader finds it, never a look at the file's bytes.
def page_count():
    objects = one_page(stream(b"BT /F1 12 Tf 100 700 Td (Zwetschgenr\xf6ster) Tj ET", compress=True),
                       b"<< /Font << /F1 4 0 R >> >>")
    objects[1] = b"<< /Type /Pages /Kids [3 0 R] /Count 1000 >>"
    return pdf(objects)


def intact():
    return pdf(one_page(stream(b"BT /F1 12 Tf 100 700 Td (Zwetschgenr\xf6ster) Tj ET", compress=True),
                        b"<< /Font << /F1 4 0 R >> >>"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("out")
    parser.add_argument("--depth", type=int, default=8)
    parser.add_argument("--fanout", type=int, default=10)
    parser.add_argument("--repeat", type=int, default=6_000_000)
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    files = {
        "verschachtelt.pdf": nested(args.depth, args.fanout),
        "riesig.pdf": huge(args.repeat),
        "seitenzahl.pdf": page_count(),
        "heil.pdf": intact(),
    }
    for name, data in files.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} Bytes")


if __name__ == "__main__":
    main()
