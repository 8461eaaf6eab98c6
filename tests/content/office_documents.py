#!/usr/bin/python3
"""Writes office documents into the folder given, for the extraction tests.

Where a Debian module writes a part (python3-docx, python3-openpyxl,
python3-odf) the file is that module's. Parts no packaged module writes
(PowerPoint's, Word's comments, SmartArt, an altChunk, embedded documents,
Excel's drawing text boxes) are XML written here and zipped with zipfile.
Each document names what it holds with words found nowhere else in it.
"""
import io
import sys
import zipfile

import docx
import openpyxl
import openpyxl.chart
import openpyxl.comments
from odf import draw, office, opendocument, style, svg, text, dc

out = sys.argv[1]

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
A = 'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"'
P = 'xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main"'
CT = ('<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="xml" ContentType="application/xml"/></Types>')


def docx_bytes(body_word, header_word=None):
    d = docx.Document()
    d.add_paragraph(body_word)
    if header_word:
        d.sections[0].header.paragraphs[0].text = header_word
        d.sections[0].footer.paragraphs[0].text = header_word + "fuss"
    buffer = io.BytesIO()
    d.save(buffer)
    return buffer.getvalue()


def with_parts(package, parts):
    """package's bytes with parts added (name -> text or bytes)."""
    source = zipfile.ZipFile(io.BytesIO(package))
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for item in source.infolist():
            z.writestr(item, source.read(item.filename))
        for name, data in parts.items():
            z.writestr(name, data)
    return buffer.getvalue()


def write(name, data):
    with open(f"{out}/{name}", "wb") as f:
        f.write(data)


# Word: body, header and footer by python-docx; comments, SmartArt, an
# altChunk and an embedded .docx added by hand.
write("word.docx", with_parts(docx_bytes("Rumpftext", "Kopfwort"), {
    "word/comments.xml": f'<w:comments {W}><w:comment w:id="0" w:author="Autorname"><w:p><w:r><w:t>Randbemerkung</w:t></w:r></w:p></w:comment></w:comments>',
    "word/diagrams/data1.xml": f'<dgm:dataModel xmlns:dgm="http://schemas.openxmlformats.org/drawingml/2006/diagram" {A}><dgm:ptLst><dgm:pt><dgm:t><a:p><a:r><a:t>Smartartknoten</a:t></a:r></a:p></dgm:t></dgm:pt></dgm:ptLst></dgm:dataModel>',
    "word/afchunk.htm": "<html><body><p>Einschubtext</p></body></html>",
    "word/embeddings/Dokument1.docx": docx_bytes("Innendokument"),
}))

# Excel: cells, a comment, header and footer and a chart by openpyxl; a text
# box in a drawing added by hand.
book = openpyxl.Workbook()
sheet = book.active
sheet["A1"] = "Zellwort"
sheet["A1"].comment = openpyxl.comments.Comment("Zellnotiz", "Autorname")
sheet.oddHeader.center.text = "Kopfzeilenwort"
sheet.oddFooter.right.text = "Fusszeilenwort"
sheet.append(["Obstsorte", "Erntemenge"])
sheet.append(["Mirabelle", 3])
sheet.append(["Renekloden", 5])
chart = openpyxl.chart.BarChart()
chart.title = "Diagrammtitelwort"
chart.add_data(openpyxl.chart.Reference(sheet, min_col=2, min_row=2, max_row=4), titles_from_data=True)
chart.set_categories(openpyxl.chart.Reference(sheet, min_col=1, min_row=3, max_row=4))
sheet.add_chart(chart, "D2")
buffer = io.BytesIO()
book.save(buffer)
write("book.xlsx", with_parts(buffer.getvalue(), {
    "xl/drawings/drawing9.xml": f'<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" {A}><xdr:twoCellAnchor><xdr:sp><xdr:txBody><a:p><a:r><a:t>Textfeldwort</a:t></a:r></a:p></xdr:txBody></xdr:sp></xdr:twoCellAnchor></xdr:wsDr>',
}))

# PowerPoint, all by hand: a slide, its notes, a comment, a layout with a
# placeholder's prompt and a text of its own, a master, a handout master, a chart.
def slide_xml(root, shapes):
    return f'<p:{root} {P} {A}><p:cSld><p:spTree>{shapes}</p:spTree></p:cSld></p:{root}>'


def shape(word, placeholder=False):
    ph = '<p:ph type="title"/>' if placeholder else ""
    return (f'<p:sp><p:nvSpPr><p:cNvPr id="2" name="x"/><p:cNvSpPr/><p:nvPr>{ph}</p:nvPr></p:nvSpPr>'
            f'<p:txBody><a:bodyPr/><a:p><a:r><a:t>{word}</a:t></a:r></a:p></p:txBody></p:sp>')


buffer = io.BytesIO()
with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", CT)
    z.writestr("ppt/slides/slide3.xml", slide_xml("sld", shape("Folienwort")))
    z.writestr("ppt/notesSlides/notesSlide3.xml", slide_xml("notes", shape("Notizwort")))
    z.writestr("ppt/comments/comment1.xml", f'<p:cmLst {P}><p:cm authorId="0"><p:text>Folienkommentar</p:text></p:cm></p:cmLst>')
    z.writestr("ppt/slideLayouts/slideLayout2.xml", slide_xml("sldLayout", shape("Platzhalterprompt", True) + shape("Layoutwort")))
    z.writestr("ppt/slideMasters/slideMaster1.xml", slide_xml("sldMaster", shape("Masterwort")))
    z.writestr("ppt/handoutMasters/handoutMaster1.xml", slide_xml("handoutMaster", shape("Handzettelwort")))
    z.writestr("ppt/charts/chart1.xml", f'<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" {A}><c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Folientitelwort</a:t></a:r></a:p></c:rich></c:tx></c:title></c:chart></c:chartSpace>')
write("slides.pptx", buffer.getvalue())

# OpenDocument by python3-odf: an annotation, a header in the master page,
# an image's title and description, an embedded object's content.
doc = opendocument.OpenDocumentText()
layout = style.PageLayout(name="Seite")
doc.automaticstyles.addElement(layout)
master = style.MasterPage(name="Standard", pagelayoutname=layout)
header = style.Header()
header.addElement(text.P(text="Odfkopfwort"))
master.addElement(header)
doc.masterstyles.addElement(master)
paragraph = text.P(text="Odfrumpf ")
note = office.Annotation()
note.addElement(dc.Creator(text="Autorname"))
note.addElement(text.P(text="Odfnotiz"))
paragraph.addElement(note)
frame = draw.Frame(width="2cm", height="2cm", anchortype="as-char")
frame.addElement(draw.Image(href="Pictures/x.png"))
frame.addElement(svg.Title(text="Bildtitelwort"))
frame.addElement(svg.Desc(text="Bildbeschreibungswort"))
paragraph.addElement(frame)
doc.text.addElement(paragraph)
inner = opendocument.OpenDocumentText()
inner.text.addElement(text.P(text="Objektwort"))
doc.addObject(inner)
buffer = io.BytesIO()
doc.write(buffer)
write("text.odt", buffer.getvalue())
