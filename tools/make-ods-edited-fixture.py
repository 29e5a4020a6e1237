#!/usr/bin/python3
"""Makes tests/data/source/book-edited.ods: LibreOffice's book.ods as a user leaves it after
editing content.xml by hand, with a comment between two rows of its first table (markup that
LibreOffice itself never writes there). Run from the repository root:

    /usr/bin/python3 tools/make-ods-edited-fixture.py
"""
import zipfile

SOURCE = "tests/data/source/book.ods"
TARGET = "tests/data/source/book-edited.ods"

with zipfile.ZipFile(SOURCE) as src, zipfile.ZipFile(TARGET, "w") as out:
    for info in src.infolist():
        data = src.read(info.filename)
        if info.filename == "content.xml":
            end = data.index(b"</table:table-row>") + len(b"</table:table-row>")
            data = data[:end] + b"<!-- checked by hand -->" + data[end:]
        # mimetype stays first and stored, as the format asks.
        out.writestr(info, data, compress_type=info.compress_type)
