// The thumb of the Keys browse's key-field list. It does not show where the page is: it is put
// by a search of the component's order number in a table of 100 two-character texts, and a drag
// to a point between the top and the bottom sets KFI:ORDER from the entry at that point and
// positions the list there. The scroll steps leave it where it is.
//
// The search stops at the first entry that sorts at or after the order number's digits, which
// for every number is entry 2 (digits sort after blanks and before letters): the thumb stays
// near the top. An entry converts to a number as any text does, by its leading digits, and no
// entry has any: a drag between positions the list on the key's first component.
#pragma once

#include "browse/core/browse_list.h"

#include <string_view>

namespace schemix::browse {

class ThumbTable {
public:
    // Entry 1 is two blanks; then for each letter from A to Z the letter followed by a blank,
    // F, N and T, except that A has no blank entry and Q and Z have no F and T entries.
    static constexpr std::string_view kText =
        "  AFANATB BFBNBTC CFCNCTD DFDNDTE EFENETF FFFNFTG GFGNGTH HFHNHTI IFINITJ JFJNJTK KFKNKTL "
        "LFLNLTM MFMNMTN NFNNNTO OFONOTP PFPNPTQ QNR RFRNRTS SFSNSTT TFTNTTU UFUNUTV VFVNVTW WFWNWTX "
        "XFXNXTY YFYNYTZ ZN";
    static constexpr int kEntries = 100;

    static std::string_view entry(int i);  // 1 to 100
    // The thumb for a text: 0 when the search stops at entry 1, the entry's number when it stops
    // later, 100 when no entry stops it.
    static int positionFor(std::string_view text);
};

// Converts text to a number as the runtime does: leading blanks, an optional sign, the digits
// that follow; 0 when there are none.
long textToNumber(std::string_view text);

class KeyFieldThumbRule : public ThumbRule {
public:
    bool scrollStepsSetThumb() const override { return false; }
    void afterNewSelection(BrowseList &list) override;
    void draggedBetween(BrowseList &list, double position) override;
};

}  // namespace schemix::browse
