/*
 * Keeps the folder walk and the image reader in agreement: name ordering with deterministic
 * tie-breaks, one normalised path form, and the five-column row each file becomes.
 */
#include "discs/scan/discrows.h"

#include "common/listmodel.h"
#include "data/textmatch.h"

namespace zel::discs {

bool nameLess(std::string_view a, std::string_view b)
{
    const int c = comparePortuguese(a, b);
    // Bytes break ties, so names differing only in case keep a fixed order.
    return c != 0 ? c < 0 : a < b;
}

bool folderLess(std::string_view shownA, std::string_view rawA, std::string_view shownB, std::string_view rawB)
{
    const int c = comparePortuguese(shownA, shownB);
    return c != 0 ? c < 0 : rawA < rawB;
}

std::string_view trimmedPath(std::string_view s)
{
    // The loop strips repeated prefixes: ".//a/" loses "./", then "/", and the trailing slash goes
    // below, leaving "a".
    for (;;) {
        if (s.starts_with("./"))
            s.remove_prefix(2);
        else if (s.starts_with('/'))
            s.remove_prefix(1);
        else
            break;
    }
    while (s.ends_with('/'))
        s.remove_suffix(1);
    // A lone "." is the root, stored as empty.
    return s == "." ? std::string_view() : s;
}

std::string joinedPath(const std::string &folder, std::string_view name)
{
    std::string out;
    out.reserve(folder.size() + name.size() + 1);
    out = folder;
    // The slash is skipped after a root like "/media/cdrom/", and an empty folder gives "/name".
    if (out.empty() || out.back() != '/')
        out.push_back('/');
    out.append(name);
    return out;
}

void appendFileRow(RowBatch &rows, const SizeFormatter &sizes, const std::string &folder, std::string_view name,
                   qint64 size, IconCaller caller, std::string &text)
{
    rows.add(name);
    text.clear();
    if (size < 0)
        text = unknownSizeText().toStdString();
    else
        sizes.append(text, size);
    rows.add(std::string_view(text));
    // The same scratch string is reused for the media-type column.
    text.clear();
    appendMediaType(text, name);
    rows.add(std::string_view(text));
    rows.add(std::string_view(joinedPath(folder, name)));
    rows.endRow(iconOf(name, caller));
}

}  // namespace zel::discs
