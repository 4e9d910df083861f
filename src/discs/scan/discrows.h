#pragma once
// What the folder walk and the disc image reader share, so that a disc gives
// the same rows whichever way it is read: the order of names in a folder, the
// paths as shown, and the include-list row of a file.

#include "discs/scan/filetypes.h"

#include <QtGlobal>

#include <string>
#include <string_view>

namespace zel {
class RowBatch;
}

namespace zel::discs {

// Files of a folder: the catalogue's name order (Portuguese, letter case
// ignored), the bytes breaking ties.
bool nameLess(std::string_view a, std::string_view b);
// Subfolders: by the name as shown, then by the name's own bytes.
bool folderLess(std::string_view shownA, std::string_view rawA, std::string_view shownB, std::string_view rawB);

// A path as a disc image or an archive stores it, in one form: no leading "./" or "/", no trailing "/";
// "." (the root) is empty.
std::string_view trimmedPath(std::string_view path);

// folder + "/" + name; no separator is doubled after a root that ends with one.
std::string joinedPath(const std::string &folder, std::string_view name);

// One include-list row: icon, name, size text (size -1: the length could not
// be read), media-type text, full path. text is scratch space kept between calls.
void appendFileRow(RowBatch &rows, const SizeFormatter &sizes, const std::string &folder, std::string_view name,
                   qint64 size, IconCaller caller, std::string &text);

}  // namespace zel::discs
