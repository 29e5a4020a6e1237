#pragma once
// A faster way through documents whose streamed containers hold most of the text (the tables of
// a spreadsheet): the bytes outside the containers go through the Parser as always, while the
// content of each container is scanned here and handed to the same StreamHandler as the same
// item trees (and nested containers) that the Parser would build. Expat spends most of its time
// on the many small start tags of rows and cells; a scanner that accepts only a plain subset of
// XML does the same work in a fraction of the instructions.
//
// The subset: UTF-8 text (BOM and declaration allowed), no document type declaration, and inside
// the containers only elements with ASCII names, attributes, text and the predefined and
// character references. Anything else, and any error at all (also one the Parser finds after a
// container was scanned, whose position would be off), raises QuickScanRefused: the caller then
// reads the document again with the Parser alone, which gives exactly its results and messages.
// Exceptions thrown by the handler pass through unchanged; one thrown by read is refused too (the
// parser alone may meet an error in the bytes before it first). Unlike the Parser's, the tree
// returned does not hold the nested containers (the groups of rows) of scanned containers.
#include "platform/xml/Parser.h"

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace platform::xml {

struct QuickScanRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// read fills up to size bytes at its argument and returns how many it wrote, 0 at the end.
// options and handler are those the Parser alone would get (EventsFor must return null).
//
// With goOn, what lies outside the subset does not start the document again where the Parser
// can take over in place: from the item of a table that the scan cannot take (outside a group of
// rows), or from the start when the document is not plain UTF-8, the Parser reads the rest, so a
// well-formed document is read once, its items handed over once and in order. Where the Parser
// then meets an error (its position would be off), or the scan cannot hand over in place,
// QuickScanRefused is raised as without goOn.
Document ParseQuick(const ParseOptions& options, StreamHandler& handler,
                    const std::function<std::size_t(char*, std::size_t)>& read, bool goOn = false);

} // namespace platform::xml
