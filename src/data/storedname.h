#pragma once
// Names whose bytes are not all UTF-8 (a file name on a disc, a text another program wrote into a
// catalogue file), in the form the catalogue stores and shows them.

#include <string>
#include <string_view>

namespace zel {

// A name as the catalogue stores it: valid UTF-8 unchanged, each stray byte (and a NUL) as \xHH.
// The form reads back one way only: a run of backslashes the name itself holds
// before "x" and two hex digits is doubled, so "\xFF" spelled out in a name is
// stored "\\xFF" while the byte FF is stored "\xFF". An odd run before xHH thus
// ends in an escaped byte, an even one is the name's own text; names without
// such a run (nearly all) are stored exactly as they read.
std::string displayName(std::string_view bytes);

}  // namespace zel
