#!/usr/bin/env python3
"""Writes a deterministic corpus of documents and archives for the document search.

    python3 bench/make_documents.py OUT [--files N] [--seed S]
    python3 bench/make_documents.py OUT --seeds      # a few tiny files of each kind (fuzzing)

OUT/dokumente/ holds the files (.docx .odt .xlsx .pptx .pdf .epub .zip .tar.gz .txt),
OUT/manifest.txt the needles and how many files of each kind hold them,
OUT/needle_files.txt the path of every file with the rare needle.
Standard library only; every format is written here, with the members a reader needs.
"""
import argparse
import bz2
import gzip
import io
import lzma
import os
import random
import sys
import tarfile
import zipfile
import zlib
from xml.sax.saxutils import escape

RARE = "Zwetschgenröster"
COMMON = "Pflaumenkuchen"
ABSENT = "Holunderküchlein"

FIXED_TIME = (2024, 5, 17, 9, 30, 0)
FIXED_MTIME = 1715938200

KINDS = [  # kind, share of the files
    ("docx", 18), ("odt", 11), ("xlsx", 9), ("pptx", 7), ("pdf", 23),
    ("epub", 7), ("zip", 9), ("tar.gz", 7), ("txt", 9),
]

WORDS = """
und der die das ein eine nicht mit auf für von dem den des ist sind war wird werden
über unter nach vor bei aus durch gegen ohne zwischen während wegen schon noch immer
sehr auch aber oder denn weil dass wenn als wie so nur bereits später heute morgen
gestern damals wieder ganz wohl etwa jedoch außerdem deshalb trotzdem sowie jeweils
Haus Garten Straße Brücke Fenster Tür Küche Keller Dach Wand Boden Treppe Schlüssel
Vertrag Rechnung Angebot Bericht Protokoll Anlage Bescheid Antrag Vermerk Auftrag
Gemeinde Verwaltung Behörde Abteilung Vorstand Mitglied Verein Versammlung Sitzung
Wasser Strom Heizung Leitung Zähler Messung Prüfung Wartung Reparatur Lieferung
Jahr Monat Woche Stunde Minute Frist Termin Zeitraum Beginn Ende Abschluss Übergabe
Kunde Lieferant Händler Hersteller Betrieb Werk Lager Spedition Fahrzeug Anhänger
Bäcker Metzger Müller Schäfer Förster Gärtner Schreiner Schlosser Maurer Glaser
Apfel Birne Kirsche Quitte Johannisbeere Stachelbeere Holunder Rhabarber Möhre Rübe
Brot Brötchen Kuchen Torte Strudel Knödel Suppe Soße Braten Salat Käse Butter
Wald Wiese Feld Acker Bach Fluss Ufer Hügel Berg Tal Weg Pfad Grenze Zaun Hecke
Größe Höhe Breite Länge Tiefe Gewicht Menge Anzahl Summe Betrag Gebühr Zuschuss
prüfen liefern bestellen zahlen erhalten senden schicken melden bitten danken
gehen kommen stehen liegen bleiben fahren bringen nehmen geben finden halten
sagen zeigen führen stellen setzen legen öffnen schließen ändern ergänzen
groß klein neu alt lang kurz hoch niedrig schnell langsam früh spät gut schlecht
richtig falsch wichtig möglich nötig fertig offen geschlossen gültig zuständig
übrig ähnlich gemäß frühzeitig ausführlich vollständig ordnungsgemäß fristgerecht
""".split()

PREFIXES = """Haus Garten Straßen Brücken Fenster Küchen Keller Dach Wand Boden Treppen
Vertrags Rechnungs Angebots Jahres Monats Wochen Wasser Strom Heiz Lager Kunden
Lieferanten Werks Wald Feld Acker Fluss Berg Tal Apfel Birnen Kirsch Quitten
Rhabarber Käse Butter Brot Bäcker Müller Gemeinde Vereins Sitzungs Prüf""".split()
SUFFIXES = """tür schlüssel vertrag rechnung bericht protokoll anlage bescheid antrag
vermerk auftrag leitung zähler messung wartung lieferung frist termin übergabe
fahrzeug weg pfad grenze zaun hecke größe menge summe betrag gebühr zuschuss
ordnung verwaltung abteilung versammlung kasse kammer stube hof platz""".split()

# Words stand between spaces: a needle can only come from a word or a compound.
for _w in WORDS + [p + s for p in PREFIXES for s in SUFFIXES]:
    for _n in (RARE, COMMON, ABSENT):
        assert _n.lower() not in _w.lower(), (_w, _n)


class Filler:
    """German-looking text from a seeded generator."""

    def __init__(self, rng):
        self.rng = rng

    def word(self):
        r = self.rng.random()
        if r < 0.12:
            return self.rng.choice(PREFIXES) + self.rng.choice(SUFFIXES)
        if r < 0.14:
            return str(self.rng.randint(1, 2030))
        return self.rng.choice(WORDS)

    def sentence(self):
        n = self.rng.randint(5, 16)
        words = [self.word() for _ in range(n)]
        words[0] = words[0][:1].upper() + words[0][1:]
        if self.rng.random() < 0.03:
            words.insert(self.rng.randint(1, n), "Müller & Söhne")
        return " ".join(words) + self.rng.choice(".....?!")

    def paragraph(self):
        return " ".join(self.sentence() for _ in range(self.rng.randint(2, 7)))

    def paragraphs(self, size):
        out, total = [], 0
        while total < size:
            p = self.paragraph()
            out.append(p)
            total += len(p.encode()) + 1
        return out

    def title(self):
        return " ".join(self.rng.choice(PREFIXES) + self.rng.choice(SUFFIXES) for _ in range(self.rng.randint(1, 3)))


def text_size(rng, lo=2 << 10, hi=1 << 20):
    """Mostly a few KiB, now and then up to hi."""
    return int(lo * (hi / lo) ** (rng.random() ** 3))


def plant(paragraphs, rng, needle):
    """Puts the needle into a paragraph; returns the paragraph's index."""
    i = rng.randrange(len(paragraphs))
    words = paragraphs[i].split(" ")
    words.insert(rng.randint(1, len(words)), needle)
    paragraphs[i] = " ".join(words)
    return i


# --- zip containers -------------------------------------------------------

def zip_bytes(members, stored_first=None):
    """members: list of (name, bytes). stored_first: a name written first and uncompressed."""
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w") as z:
        for name, data in members:
            info = zipfile.ZipInfo(name, FIXED_TIME)
            info.compress_type = zipfile.ZIP_STORED if name == stored_first else zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    return buf.getvalue()


XML_HEAD = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def split_runs(text, rng, split_words):
    """Splits text into (text, style) runs at word gaps, with a styled run in the
    middle of each word of split_words, as word processors write them."""
    runs = []
    for chunk in _split_at(text, split_words):
        if chunk in split_words:
            a = rng.randint(2, len(chunk) - 4)
            b = rng.randint(a + 1, len(chunk) - 2)
            runs += [(chunk[:a], None), (chunk[a:b], rng.choice(("b", "i"))), (chunk[b:], None)]
            continue
        words = chunk.split(" ")
        i = 0
        while i < len(words):
            n = rng.randint(3, 40)
            part = " ".join(words[i:i + n])
            if i + n < len(words):
                part += " "
            style = rng.choice(("b", "i")) if rng.random() < 0.15 else None
            runs.append((part, style))
            i += n
    return [r for r in runs if r[0]]


def _split_at(text, words):
    out = [text]
    for w in words:
        nxt = []
        for piece in out:
            if piece in words:
                nxt.append(piece)
                continue
            parts = piece.split(w)
            for k, p in enumerate(parts):
                if k:
                    nxt.append(w)
                nxt.append(p)
        out = nxt
    return out


# --- docx ---------------------------------------------------------------

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
REL_NS = "http://schemas.openxmlformats.org/package/2006/relationships"
OFFDOC = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"


def docx_bytes(paragraphs, rng, title):
    body = [f'<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>{escape(title)}</w:t></w:r></w:p>']
    for p in paragraphs:
        xs = ["<w:p>"]
        for k, (text, style) in enumerate(split_runs(p, rng, (RARE, COMMON))):
            if k and rng.random() < 0.05:
                xs.append('<w:proofErr w:type="spellStart"/>')
            rpr = {"b": "<w:rPr><w:b/></w:rPr>", "i": "<w:rPr><w:i/></w:rPr>", None: ""}[style]
            xs.append(f'<w:r>{rpr}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>')
        xs.append("</w:p>")
        body.append("".join(xs))
    document = (XML_HEAD + f'<w:document xmlns:w="{W_NS}"><w:body>' + "\n".join(body)
                + '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>')
    types = (XML_HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
             '</Types>')
    rels = (XML_HEAD + f'<Relationships xmlns="{REL_NS}">'
            f'<Relationship Id="rId1" Type="{OFFDOC}" Target="word/document.xml"/></Relationships>')
    return zip_bytes([("[Content_Types].xml", types.encode()), ("_rels/.rels", rels.encode()),
                      ("word/document.xml", document.encode())])


# --- odt ----------------------------------------------------------------

ODF_NS = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
          'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
          'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
          'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
          'xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.3"')


def odf_manifest(mime, members):
    entries = "".join(f'<manifest:file-entry manifest:full-path="{m}" manifest:media-type="text/xml"/>' for m in members)
    return (XML_HEAD + '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
            f'<manifest:file-entry manifest:full-path="/" manifest:media-type="{mime}"/>{entries}</manifest:manifest>')


def odt_bytes(paragraphs, rng, title):
    body = [f'<text:h text:outline-level="1">{escape(title)}</text:h>']
    for p in paragraphs:
        xs = ['<text:p text:style-name="Standard">']
        for text, style in split_runs(p, rng, (RARE, COMMON)):
            if style:
                xs.append(f'<text:span text:style-name="T{1 if style == "b" else 2}">{escape(text)}</text:span>')
            else:
                xs.append(escape(text))
        xs.append("</text:p>")
        body.append("".join(xs))
    content = (XML_HEAD + f'<office:document-content {ODF_NS}><office:automatic-styles>'
               '<style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>'
               '<style:style style:name="T2" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>'
               '</office:automatic-styles><office:body><office:text>' + "\n".join(body)
               + '</office:text></office:body></office:document-content>')
    mime = "application/vnd.oasis.opendocument.text"
    return zip_bytes([("mimetype", mime.encode()),
                      ("META-INF/manifest.xml", odf_manifest(mime, ["content.xml"]).encode()),
                      ("content.xml", content.encode())], stored_first="mimetype")


# --- xlsx ---------------------------------------------------------------

S_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def col_name(i):
    s = ""
    i += 1
    while i:
        i, r = divmod(i - 1, 26)
        s = chr(65 + r) + s
    return s


def xlsx_bytes(rng, filler, rows, needle_cell, common):
    """needle_cell: None, 'shared' (a rich shared string, runs split), or 'inline'."""
    shared, index = [], {}

    def sst(text, rich=None):
        key = rich or text
        if key not in index:
            index[key] = len(shared)
            if rich:
                shared.append("<si>" + "".join(
                    f'<r>{"<rPr><b/></rPr>" if k == 1 else ""}<t xml:space="preserve">{escape(t)}</t></r>'
                    for k, t in enumerate(rich)) + "</si>")
            else:
                shared.append(f'<si><t xml:space="preserve">{escape(text)}</t></si>')
        return index[key]

    cols = rng.randint(3, 9)
    heads = [filler.title() for _ in range(cols)]
    target = (rng.randrange(1, rows), rng.randrange(cols)) if needle_cell else None
    common_at = (rows, cols - 1) if common else None
    xs = []
    for r in range(rows + 1):
        cells = []
        for c in range(cols):
            ref = f"{col_name(c)}{r + 1}"
            if r == 0:
                cells.append(f'<c r="{ref}" t="s"><v>{sst(heads[c])}</v></c>')
            elif target == (r, c):
                text = filler.sentence()[:-1] + " " + RARE
                if needle_cell == "inline":
                    cells.append(f'<c r="{ref}" t="inlineStr"><is><t>{escape(text)}</t></is></c>')
                else:
                    cut = len(text) - len(RARE) + 5
                    rich = (text[:cut], text[cut:cut + 3], text[cut + 3:])
                    cells.append(f'<c r="{ref}" t="s"><v>{sst(text, rich)}</v></c>')
            elif common_at == (r, c):
                cells.append(f'<c r="{ref}" t="s"><v>{sst(COMMON)}</v></c>')
            elif c % 3 == 0:
                cells.append(f'<c r="{ref}"><v>{rng.randint(0, 99999) / 100}</v></c>')
            elif rng.random() < 0.2:
                cells.append(f'<c r="{ref}" t="inlineStr"><is><t>{escape(filler.word())}</t></is></c>')
            else:
                text = filler.sentence() if rng.random() < 0.3 else filler.word()
                cells.append(f'<c r="{ref}" t="s"><v>{sst(text)}</v></c>')
        xs.append(f'<row r="{r + 1}">' + "".join(cells) + "</row>")
    sheet = XML_HEAD + f'<worksheet xmlns="{S_NS}"><sheetData>' + "\n".join(xs) + "</sheetData></worksheet>"
    strings = (XML_HEAD + f'<sst xmlns="{S_NS}" count="{len(shared)}" uniqueCount="{len(shared)}">'
               + "".join(shared) + "</sst>")
    workbook = (XML_HEAD + f'<workbook xmlns="{S_NS}" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
                '<sheets><sheet name="Tabelle1" sheetId="1" r:id="rId1"/></sheets></workbook>')
    wb_rels = (XML_HEAD + f'<Relationships xmlns="{REL_NS}">'
               '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
               '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
               '</Relationships>')
    types = (XML_HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
             '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
             '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
             '</Types>')
    rels = (XML_HEAD + f'<Relationships xmlns="{REL_NS}">'
            f'<Relationship Id="rId1" Type="{OFFDOC}" Target="xl/workbook.xml"/></Relationships>')
    return zip_bytes([("[Content_Types].xml", types.encode()), ("_rels/.rels", rels.encode()),
                      ("xl/workbook.xml", workbook.encode()), ("xl/_rels/workbook.xml.rels", wb_rels.encode()),
                      ("xl/worksheets/sheet1.xml", sheet.encode()), ("xl/sharedStrings.xml", strings.encode())])


# --- pptx ---------------------------------------------------------------

A_NS = "http://schemas.openxmlformats.org/drawingml/2006/main"
P_NS = "http://schemas.openxmlformats.org/presentationml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
BOLD = ' b="1"'


def pptx_bytes(rng, slides):
    """slides: list of (title, [paragraph, ...])."""
    def shape(sid, name, paragraphs):
        ps = []
        for p in paragraphs:
            runs = "".join(
                f'<a:r><a:rPr lang="de-DE"{BOLD if style == "b" else ""}/><a:t>{escape(t)}</a:t></a:r>'
                for t, style in split_runs(p, rng, (RARE, COMMON)))
            ps.append(f"<a:p>{runs}</a:p>")
        return (f'<p:sp><p:nvSpPr><p:cNvPr id="{sid}" name="{name}"/><p:cNvSpPr/><p:nvPr/></p:nvSpPr>'
                f'<p:spPr/><p:txBody><a:bodyPr/><a:lstStyle/>{"".join(ps)}</p:txBody></p:sp>')

    members, ids, rels = [], [], []
    for n, (title, paragraphs) in enumerate(slides, 1):
        xml = (XML_HEAD + f'<p:sld xmlns:a="{A_NS}" xmlns:p="{P_NS}" xmlns:r="{R_NS}"><p:cSld><p:spTree>'
               '<p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>'
               + shape(2, "Titel 1", [title]) + shape(3, "Inhalt 2", paragraphs)
               + "</p:spTree></p:cSld></p:sld>")
        members.append((f"ppt/slides/slide{n}.xml", xml.encode()))
        ids.append(f'<p:sldId id="{255 + n}" r:id="rId{n}"/>')
        rels.append(f'<Relationship Id="rId{n}" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide" Target="slides/slide{n}.xml"/>')
    pres = (XML_HEAD + f'<p:presentation xmlns:a="{A_NS}" xmlns:p="{P_NS}" xmlns:r="{R_NS}">'
            f'<p:sldIdLst>{"".join(ids)}</p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/>'
            '<p:notesSz cx="6858000" cy="9144000"/></p:presentation>')
    overrides = "".join(
        f'<Override PartName="/ppt/slides/slide{n}.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/>'
        for n in range(1, len(slides) + 1))
    types = (XML_HEAD + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>'
             + overrides + "</Types>")
    top_rels = (XML_HEAD + f'<Relationships xmlns="{REL_NS}">'
                f'<Relationship Id="rId1" Type="{OFFDOC}" Target="ppt/presentation.xml"/></Relationships>')
    pres_rels = XML_HEAD + f'<Relationships xmlns="{REL_NS}">' + "".join(rels) + "</Relationships>"
    return zip_bytes([("[Content_Types].xml", types.encode()), ("_rels/.rels", top_rels.encode()),
                      ("ppt/presentation.xml", pres.encode()),
                      ("ppt/_rels/presentation.xml.rels", pres_rels.encode())] + members)


# --- epub ---------------------------------------------------------------

def epub_bytes(rng, title, chapters):
    """chapters: list of (heading, [paragraph, ...])."""
    members, items, spine, nav = [], [], [], []
    for n, (heading, paragraphs) in enumerate(chapters, 1):
        ps = []
        for p in paragraphs:
            # An entity or a span in the middle of a word now and then: what e-book tools write.
            x = escape(p)
            x = x.replace(RARE, "Zwetschgenr&#246;ster" if rng.random() < 0.5 else 'Zwetschgen<span class="k">röster</span>')
            ps.append(f"<p>{x}</p>")
        xhtml = ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n'
                 '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" lang="de">'
                 f'<head><title>{escape(heading)}</title></head><body><h1>{escape(heading)}</h1>'
                 + "\n".join(ps) + "</body></html>")
        members.append((f"OEBPS/kapitel{n}.xhtml", xhtml.encode()))
        items.append(f'<item id="k{n}" href="kapitel{n}.xhtml" media-type="application/xhtml+xml"/>')
        spine.append(f'<itemref idref="k{n}"/>')
        nav.append(f'<li><a href="kapitel{n}.xhtml">{escape(heading)}</a></li>')
    opf = (XML_HEAD + '<package xmlns="http://www.idpf.org/2007/opf" version="3.0" unique-identifier="id">'
           '<metadata xmlns:dc="http://purl.org/dc/elements/1.1/">'
           f'<dc:identifier id="id">urn:uuid:{rng.getrandbits(128):032x}</dc:identifier>'
           f'<dc:title>{escape(title)}</dc:title><dc:language>de</dc:language>'
           '<meta property="dcterms:modified">2024-05-17T09:30:00Z</meta></metadata>'
           '<manifest><item id="nav" href="nav.xhtml" media-type="application/xhtml+xml" properties="nav"/>'
           + "".join(items) + '</manifest><spine>' + "".join(spine) + "</spine></package>")
    navdoc = ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE html>\n'
              '<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops" lang="de">'
              f'<head><title>{escape(title)}</title></head><body><nav epub:type="toc"><ol>'
              + "".join(nav) + "</ol></nav></body></html>")
    container = (XML_HEAD + '<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">'
                 '<rootfiles><rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>'
                 '</rootfiles></container>')
    return zip_bytes([("mimetype", b"application/epub+zip"), ("META-INF/container.xml", container.encode()),
                      ("OEBPS/content.opf", opf.encode()), ("OEBPS/nav.xhtml", navdoc.encode())] + members,
                     stored_first="mimetype")


# --- pdf ----------------------------------------------------------------

def pdf_escape(text):
    data = text.encode("cp1252")
    return data.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")


def wrap(paragraphs, width=88):
    lines = []
    for p in paragraphs:
        line = ""
        for w in p.split(" "):
            if line and len(line) + 1 + len(w) > width:
                lines.append(line)
                line = w
            else:
                line = f"{line} {w}" if line else w
        lines.append(line)
        lines.append("")
    return lines


def pdf_bytes(pages, kern_needle):
    """pages: list of lists of lines (cp1252-encodable). kern_needle: the rare needle
    drawn as two strings with kerning between them, as typesetters write it."""
    objs = {}
    objs[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objs[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objs[4] = b"<< /Producer (make_documents.py) /Title (Bericht) >>"
    kids = []
    for n, lines in enumerate(pages):
        page_id, content_id = 5 + 2 * n, 6 + 2 * n
        ops = [b"BT /F1 10 Tf 12 TL 56 790 Td"]
        for line in lines:
            if kern_needle and RARE in line:
                a, b = line.split(RARE, 1)
                ops.append(b"[(" + pdf_escape(a + "Zwetschgen") + b") 12 (" + pdf_escape("röster" + b) + b")] TJ T*")
            else:
                ops.append(b"(" + pdf_escape(line) + b") Tj T*")
        ops.append(b"ET")
        data = zlib.compress(b"\n".join(ops), 6)
        objs[content_id] = (b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(data)) + data + b"\nendstream"
        objs[page_id] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
                         b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % content_id)
        kids.append(b"%d 0 R" % page_id)
    objs[2] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % len(pages)
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for i in sorted(objs):
        offsets[i] = len(out)
        out += b"%d 0 obj\n" % i + objs[i] + b"\nendobj\n"
    xref = len(out)
    count = max(objs) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % count
    for i in range(1, count):
        out += b"%010d 00000 n \n" % offsets[i]
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 4 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (count, xref)
    return bytes(out)


LINES_PER_PAGE = 62


def paginate(lines, pages):
    """Spreads the lines over exactly `pages` pages (short documents get fewer lines per page)."""
    per = max(1, min(LINES_PER_PAGE, -(-len(lines) // pages)))
    out = [lines[i:i + per] for i in range(0, len(lines), per)][:pages]
    while len(out) < pages:
        out.append(["Leerseite"])
    return out


# --- tar.gz -------------------------------------------------------------

def targz_bytes(members):
    raw = io.BytesIO()
    with gzip.GzipFile(fileobj=raw, mode="wb", mtime=0, filename="") as gz:
        with tarfile.open(fileobj=gz, mode="w", format=tarfile.USTAR_FORMAT) as tar:
            for name, data in members:
                info = tarfile.TarInfo(name)
                info.size, info.mtime, info.mode = len(data), FIXED_MTIME, 0o644
                info.uname = info.gname = "benutzer"
                tar.addfile(info, io.BytesIO(data))
    return raw.getvalue()


# --- the corpus ---------------------------------------------------------

FOLDERS = ["Briefe", "Berichte/2023", "Berichte/2024", "Verein/Protokolle", "Verein/Kasse",
           "Projekte/Garten", "Projekte/Umbau/Angebote", "Projekte/Umbau/Rechnungen", "Schule",
           "Bücher", "Präsentationen", "Tabellen", "Archiv/alt", "Archiv/Sicherungen", "Post/eingang",
           "Post/ausgang", "Rezepte", "Steuer/2022", "Steuer/2023", "Downloads"]


def make_one(kind, n, rng, rare, common, small=False):
    """Returns (bytes, where the rare needle went)."""
    filler = Filler(rng)
    where = ""
    if kind in ("docx", "odt", "txt"):
        paragraphs = filler.paragraphs(600 if small else text_size(rng))
        if rare:
            where = f"Absatz {plant(paragraphs, rng, RARE) + 1}"
        if common:
            plant(paragraphs, rng, COMMON)
        title = filler.title()
        if kind == "docx":
            return docx_bytes(paragraphs, rng, title), where
        if kind == "odt":
            return odt_bytes(paragraphs, rng, title), where
        return ("\n\n".join([title] + paragraphs) + "\n").encode(), where
    if kind == "xlsx":
        mode = rng.choice(("shared", "inline")) if rare else None
        data = xlsx_bytes(rng, filler, 4 if small else rng.randint(10, 400), mode, common)
        return data, (f"Zelle ({mode})" if rare else "")
    if kind == "pptx":
        slides = [(filler.title(), filler.paragraphs(rng.randint(100, 700))) for _ in range(1 if small else rng.randint(3, 30))]
        if rare:
            s = rng.randrange(len(slides))
            plant(slides[s][1], rng, RARE)
            where = f"Folie {s + 1}"
        if common:
            plant(slides[rng.randrange(len(slides))][1], rng, COMMON)
        return pptx_bytes(rng, slides), where
    if kind == "epub":
        chapters = [(filler.title(), filler.paragraphs(500 if small else text_size(rng, 2 << 10, 256 << 10)))
                    for _ in range(1 if small else rng.randint(2, 20))]
        if rare:
            c = rng.randrange(len(chapters))
            plant(chapters[c][1], rng, RARE)
            where = f"Kapitel {c + 1}"
        if common:
            plant(chapters[rng.randrange(len(chapters))][1], rng, COMMON)
        return epub_bytes(rng, filler.title(), chapters), where
    if kind == "pdf":
        pages_n = 1 if small else 1 + int(29 * rng.random() ** 2)
        paragraphs = filler.paragraphs(pages_n * (400 if small else rng.randint(1500, 5200)))
        lines = wrap(paragraphs)
        pages = paginate(lines, pages_n)
        kern = False
        if rare:
            p = rng.randrange(len(pages))
            i = rng.randrange(len(pages[p]))
            pages[p][i] = (pages[p][i] + " " + RARE).strip()
            kern = rng.random() < 0.5
            where = f"Seite {p + 1}" + (" (unterschnitten)" if kern else "")
        if common:
            p = rng.randrange(len(pages))
            pages[p].append(COMMON)
        return pdf_bytes(pages, kern), where
    if kind == "zip":
        members = []
        for m in range(1 if small else rng.randint(1, 8)):
            paragraphs = filler.paragraphs(500 if small else text_size(rng, 1 << 10, 256 << 10))
            members.append([f"{rng.choice(FOLDERS)}/notiz_{m + 1}.txt", paragraphs])
        inner = filler.paragraphs(500 if small else text_size(rng, 1 << 10, 64 << 10))
        if rare:
            if rng.random() < 0.5:
                k = rng.randrange(len(members))
                plant(members[k][1], rng, RARE)
                where = members[k][0]
            else:
                plant(inner, rng, RARE)
                where = "briefe/brief.docx"
        if common:
            plant(members[0][1], rng, COMMON)
        out = [(name, ("\n\n".join(ps) + "\n").encode()) for name, ps in members]
        out.append(("briefe/brief.docx", docx_bytes(inner, rng, filler.title())))
        return zip_bytes(out), where
    if kind == "tar.gz":
        members = []
        for m in range(1 if small else rng.randint(2, 20)):
            members.append([f"sicherung/{rng.choice(FOLDERS)}/datei_{m + 1}.txt",
                            filler.paragraphs(500 if small else text_size(rng, 1 << 10, 128 << 10))])
        if rare:
            k = rng.randrange(len(members))
            plant(members[k][1], rng, RARE)
            where = members[k][0]
        if common:
            plant(members[-1][1], rng, COMMON)
        return targz_bytes([(name, ("\n\n".join(ps) + "\n").encode()) for name, ps in members]), where
    raise ValueError(kind)


def plan(files, rng):
    total = sum(share for _, share in KINDS)
    counts = [(kind, files * share // total) for kind, share in KINDS]
    counts[0] = (counts[0][0], counts[0][1] + files - sum(c for _, c in counts))
    jobs = []
    for kind, count in counts:
        # The rare needle in about 2% of the files of each kind, at least in two.
        rare = set(rng.sample(range(count), max(2, count // 50)))
        for n in range(count):
            jobs.append((kind, n, n in rare, rng.random() < 0.15))
    return jobs


def write_corpus(out, files, seed):
    rng = random.Random(seed)
    docs = os.path.join(out, "dokumente")
    os.makedirs(docs, exist_ok=True)
    jobs = plan(files, rng)
    per_kind = {}
    needle_files = []
    total = 0
    for kind, n, rare, common in jobs:
        file_rng = random.Random(f"{seed}/{kind}/{n}")
        data, where = make_one(kind, n, file_rng, rare, common)
        folder = os.path.join(docs, FOLDERS[file_rng.randrange(len(FOLDERS))])
        os.makedirs(folder, exist_ok=True)
        name = f"{file_rng.choice(PREFIXES)}{file_rng.choice(SUFFIXES)}_{n:04d}.{kind}"
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        os.utime(path, (FIXED_MTIME, FIXED_MTIME))
        total += len(data)
        k = per_kind.setdefault(kind, [0, 0, 0, 0])
        k[0] += 1
        k[1] += len(data)
        k[2] += rare
        k[3] += common
        if rare:
            needle_files.append(f"{os.path.relpath(path, out)}\t{where}")
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write(f"seed={seed}\nfiles={len(jobs)}\nbytes={total}\n")
        f.write(f"rare={RARE}\ncommon={COMMON}\nabsent={ABSENT}\n")
        for kind, (count, size, rare, common) in per_kind.items():
            f.write(f"files_{kind}={count}\nbytes_{kind}={size}\nrare_{kind}={rare}\ncommon_{kind}={common}\n")
        f.write(f"rare_files={sum(v[2] for v in per_kind.values())}\n")
        f.write(f"common_files={sum(v[3] for v in per_kind.values())}\n")
    with open(os.path.join(out, "needle_files.txt"), "w") as f:
        f.write("\n".join(sorted(needle_files)) + "\n")
    print(f"{len(jobs)} Dateien, {total / 2**20:.1f} MiB in {docs}")
    print(f"{'Art':8} {'Dateien':>8} {'MiB':>8} {RARE:>17} {COMMON:>15}")
    for kind, (count, size, rare, common) in per_kind.items():
        print(f"{kind:8} {count:8} {size / 2**20:8.1f} {rare:17} {common:15}")
    print(f"{'gesamt':8} {len(jobs):8} {total / 2**20:8.1f} {sum(v[2] for v in per_kind.values()):17}"
          f" {sum(v[3] for v in per_kind.values()):15}")
    print(f"{ABSENT}: in keiner Datei")


def write_seeds(out, seed):
    """Small files of each kind, for a fuzzer's seed corpus."""
    os.makedirs(out, exist_ok=True)
    for kind, _ in KINDS:
        for n in range(3):
            rng = random.Random(f"{seed}/seed/{kind}/{n}")
            data, _ = make_one(kind, n, rng, rare=n == 0, common=n == 1, small=True)
            with open(os.path.join(out, f"seed_{n}.{kind}"), "wb") as f:
                f.write(data)
    rng = random.Random(f"{seed}/seed/extra")
    text = "\n".join(Filler(rng).paragraphs(300)).encode()
    extra = {
        "seed.gz": gzip.compress(text, mtime=0),
        "seed.xz": lzma.compress(text),
        "seed.bz2": bz2.compress(text),
        "seed.tar.xz": lzma.compress(tarfile_bytes([("d/e.txt", text)])),
        "seed.tar": tarfile_bytes([("a/b.txt", text), ("c.txt", b"kurz\n")]),
        "seed_nested.zip": zip_bytes([("innen.zip", zip_bytes([("tief.txt", text)])), ("x.txt", text)]),
        "seed.rtf": (b"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
                     b"Zwetschgenr\\'f6ster und {\\b Pflaumen}kuchen\\par Zweite Zeile\\u8364?\\par}"),
        "seed.fodt": (XML_HEAD + f'<office:document {ODF_NS} office:mimetype="application/vnd.oasis.opendocument.text">'
                      '<office:body><office:text><text:p>Zwetschgen<text:span>röster</text:span></text:p>'
                      '</office:text></office:body></office:document>').encode(),
    }
    for name, data in extra.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def tarfile_bytes(members):
    raw = io.BytesIO()
    with tarfile.open(fileobj=raw, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name, data in members:
            info = tarfile.TarInfo(name)
            info.size, info.mtime = len(data), FIXED_MTIME
            tar.addfile(info, io.BytesIO(data))
    return raw.getvalue()


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("out")
    ap.add_argument("--files", type=int, default=2200)
    ap.add_argument("--seed", type=int, default=4711)
    ap.add_argument("--seeds", action="store_true", help="a few tiny files of each kind instead")
    args = ap.parse_args()
    if args.seeds:
        write_seeds(args.out, args.seed)
        return 0
    if args.files < len(KINDS) * 2:
        sys.exit("make_documents.py: --files is too small")
    write_corpus(args.out, args.files, args.seed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
