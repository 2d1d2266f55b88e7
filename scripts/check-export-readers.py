#!/usr/bin/python3
"""Opens the office, HTML and XML exports and the print page in the readers people use, and
prints what each shows, and the messages the exports showed.

Run by hand, not in CI: it needs Debian's gnumeric (ssconvert), python3-xlrd,
python3-openpyxl, python3-docx, python3-dbfread, python3-dbf, python3-html5lib and
libxml2-utils (xmllint), and LibreOffice (libreoffice-calc-nogui) where installed; a reader
that is missing is reported and skipped. Debian's python3 modules are found by
/usr/bin/python3, which this script names.

The .xls and .dbf files are checked under every code page the program writes them in: each
reader must show the text of the page's script exactly ("page N: ok"), or the line says what
it showed.

    scripts/check-export-readers.py [BUILD_FOLDER]

The sample files are written by the test ExportReaderSamples of engine_tests into a
temporary folder (see tests/engine/export/unExportSamplesTest.cpp for their values).
"""

import os
import subprocess
import sys
import tempfile


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)


def write_samples(build, folder):
    environment = dict(os.environ, QUILLERY_EXPORT_SAMPLES=folder, QT_QPA_PLATFORM="offscreen")
    result = run([os.path.join(build, "tests", "engine_tests"), "--gtest_filter=ExportReaderSamples.*"],
                 env=environment)
    if result.returncode != 0:
        sys.exit("writing the samples failed:\n" + result.stdout + result.stderr)


def short(value):
    text = str(value)
    return text if len(text) <= 40 else "%s... (%d characters)" % (text[:20], len(text))


def show_rows(rows):
    for row in rows:
        print("    ", [short(value) for value in row])


def reader(name):
    """Runs one reader's check, reporting a missing module or a failure instead of stopping."""
    def wrap(check):
        def run_check(folder):
            print("==", name)
            try:
                check(folder)
            except ImportError as error:
                print("    not installed:", error)
            except Exception as error:  # a reader that refuses the file is a result too
                print("    FAILED:", type(error).__name__, error)
        return run_check
    return wrap


@reader("ssconvert (Gnumeric) sample.xls")
def gnumeric_xls(folder):
    gnumeric(folder, "sample.xls")


@reader("ssconvert (Gnumeric) sample.xlsx")
def gnumeric_xlsx(folder):
    gnumeric(folder, "sample.xlsx")


def gnumeric(folder, name):
    target = os.path.join(folder, name + ".csv")
    result = run(["ssconvert", os.path.join(folder, name), target])
    warnings = [line for line in result.stderr.splitlines() if line.strip()]
    print("    exit", result.returncode, "; warnings:", len(warnings))
    for line in warnings[:4]:
        print("    !", line)
    with open(target, encoding="utf-8") as csv:
        show_rows(line.rstrip("\n").split(",") for line in csv)


@reader("xlrd sample.xls")
def xlrd_xls(folder):
    import xlrd
    book = xlrd.open_workbook(os.path.join(folder, "sample.xls"), formatting_info=True)
    sheet = book.sheet_by_index(0)
    print("    encoding", book.encoding, "; cell types", sorted({sheet.cell_type(r, c)
                                                          for r in range(sheet.nrows) for c in range(sheet.ncols)}))
    show_rows(sheet.row_values(r) for r in range(sheet.nrows))


@reader("openpyxl sample.xlsx")
def openpyxl_xlsx(folder):
    import openpyxl
    sheet = openpyxl.load_workbook(os.path.join(folder, "sample.xlsx")).active
    print("    cell types", sorted({cell.data_type for row in sheet.iter_rows() for cell in row if cell.value is not None}))
    show_rows([cell.value for cell in row] for row in sheet.iter_rows())


@reader("python-docx sample.docx")
def docx_document(folder):
    import docx
    table = docx.Document(os.path.join(folder, "sample.docx")).tables[0]
    show_rows([cell.text for cell in row.cells] for row in table.rows)


@reader("dbfread sample.dbf")
def dbfread_table(folder):
    import dbfread
    table = dbfread.DBF(os.path.join(folder, "sample.dbf"))
    print("    fields", table.field_names)
    show_rows(list(record.values()) for record in table)


@reader("python-dbf sample.dbf")
def dbf_table(folder):
    import dbf
    table = dbf.Table(os.path.join(folder, "sample.dbf"))
    table.open()
    try:
        print("    fields", table.field_names)
        show_rows([value.strip() for value in record] for record in table)
    finally:
        table.close()


@reader("html5lib sample.html")
def html5lib_page(folder):
    import html5lib
    with open(os.path.join(folder, "sample.html"), "rb") as page:
        document = html5lib.parse(page, namespaceHTMLElements=False)
    for meta in document.iter("meta"):
        print("    meta", meta.attrib)
    for link in document.iter("a"):
        print("    link", link.get("href"), "->", short(link.text))
    show_rows(["".join(cell.itertext()) for cell in row] for row in document.iter("tr"))


@reader("xmllint --html sample.html")
def xmllint_page(folder):
    result = run(["xmllint", "--html", "--noout", os.path.join(folder, "sample.html")])
    print("    exit", result.returncode, "; messages:", result.stderr.strip() or "none")


@reader("xmllint sample.xml")
def xmllint_xml(folder):
    result = run(["xmllint", "--noout", os.path.join(folder, "sample.xml")])
    print("    exit", result.returncode, "; messages:", result.stderr.strip() or "none")


@reader("html5lib sample-print.html: the pictures")
def print_pictures(folder):
    import html5lib
    from urllib.parse import unquote, urljoin, urlparse
    with open(os.path.join(folder, "sample-print.html"), "rb") as page:
        document = html5lib.parse(page, namespaceHTMLElements=False)
    for picture in document.iter("img"):
        address = urlparse(urljoin("file://" + folder + "/", picture.get("src")))
        path = unquote(address.path)
        print("    img", picture.get("src"), "->", path, "found" if os.path.isfile(path) else "MISSING")


PAGES = (1252, 1250, 1251, 1253, 1254, 1255, 1256, 1257, 1258, 874, 932, 936, 949, 950)


def csv_cells(path):
    import csv
    with open(path, encoding="utf-8", newline="") as text:
        return [cell for row in csv.reader(text) for cell in row]


def ssconvert_cells(path):
    target = path + ".ssconvert.csv"
    result = run(["ssconvert", path, target])
    if result.returncode != 0:
        raise RuntimeError(result.stderr.strip())
    return csv_cells(target)


def libreoffice_cells(path):
    import shutil
    office = shutil.which("soffice")
    if not office:
        raise ImportError("LibreOffice (soffice) is not installed")
    folder = os.path.join(os.path.dirname(path), "libreoffice")
    run([office, "--headless", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", folder, path])
    return csv_cells(os.path.join(folder, os.path.splitext(os.path.basename(path))[0] + ".csv"))


def xlrd_cells(path):
    import xlrd
    sheet = xlrd.open_workbook(path, formatting_info=True).sheet_by_index(0)
    return [str(value) for r in range(sheet.nrows) for value in sheet.row_values(r)]


def dbfread_cells(path):
    import dbfread
    return [str(value).strip() for record in dbfread.DBF(path) for value in record.values()]


def check_pages(folder, extension, readers):
    for name, cells in readers:
        print("==", name, "page-N." + extension)
        for page in PAGES:
            path = os.path.join(folder, "page-%d.%s" % (page, extension))
            with open(os.path.join(folder, "page-%d.txt" % page), encoding="utf-8") as expected:
                texts = expected.read().split("\n")[:-1]
            try:
                shown = cells(path)
            except ImportError as error:
                print("    not installed:", error)
                break
            except Exception as error:  # a reader that refuses the file is a result too
                print("    page %d: FAILED: %s %s" % (page, type(error).__name__, error))
                continue
            missing = [text for text in texts if text not in shown]
            print("    page %d: %s" % (page, "ok" if not missing else "shows %s, not %s" % (shown, missing)))


def code_pages(folder):
    check_pages(folder, "xls", [("ssconvert (Gnumeric)", ssconvert_cells), ("xlrd", xlrd_cells),
                                ("LibreOffice", libreoffice_cells)])
    check_pages(folder, "dbf", [("ssconvert (Gnumeric)", ssconvert_cells), ("dbfread", dbfread_cells),
                                ("LibreOffice", libreoffice_cells)])


def show_notes(folder):
    print("== messages the exports showed")
    with open(os.path.join(folder, "notes.txt"), encoding="utf-8") as notes:
        for line in notes:
            print("    ", line.rstrip("\n"))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory() as folder:
        write_samples(build, folder)
        for check in (gnumeric_xls, xlrd_xls, gnumeric_xlsx, openpyxl_xlsx, docx_document, dbfread_table, dbf_table,
                      html5lib_page, xmllint_page, xmllint_xml, print_pictures, show_notes, code_pages):
            check(folder)


if __name__ == "__main__":
    main()
