"""What the OpenDocument fixture scripts share: rows of cells written by odfpy."""
from odf.table import TableCell, TableRow
from odf.text import P


def row(table, *cells):
    """Appends a row of the given cells to the table."""
    r = TableRow()
    for c in cells:
        r.addElement(c)
    table.addElement(r)


def text(s):
    """A text cell of one paragraph."""
    c = TableCell(valuetype="string")
    c.addElement(P(text=s))
    return c


def number(v):
    """A number cell, shown as Python writes the number."""
    c = TableCell(valuetype="float", value=v)
    c.addElement(P(text=str(v)))
    return c
