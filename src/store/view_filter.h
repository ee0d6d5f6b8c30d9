// The filter of a view: a small expression language read once and evaluated in C++ for each row,
// so a filter text never becomes SQL.
//
//   filter     := or
//   or         := and { OR and }
//   and        := not { AND not }
//   not        := NOT not | '(' or ')' | comparison
//   comparison := operand [ ( = | <> | < | > | <= | >= ) operand ]
//   operand    := name | integer | 'text' | "text"
//
// Keywords are case-blind. A name is one registered with registerFilterName() or a field of the
// view's tables ("FIE:FILEID"), both case-blind. Two numbers compare as numbers; otherwise both
// sides compare as texts, byte by byte, ignoring trailing blanks. An operand alone holds when it
// is not 0 or not blank. Internal to the store.
#pragma once

#include "store/table.h"
#include "store/view.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::store {

class Filter {
public:
    struct Node;
    // Reads `text` over the fields of `tables`. nullptr when it cannot be read; then `error`, if
    // given, says why ("unknown name KEY:SysID").
    static std::unique_ptr<Filter> parse(std::string_view text, const std::vector<const Table *> &tables,
                                         std::string *error = nullptr);
    ~Filter();
    bool holds() const;  // evaluated on the record buffers and registered values of now

    // When the filter can hold only where column `column` of `table` equals a value that no row
    // of `tables` decides (a field of another table's buffer, or a literal), returns how to read
    // that value now; empty otherwise. A view then reads that key range alone.
    std::function<FilterValue()> equalityBound(const Table &table, int column,
                                               const std::vector<const Table *> &tables) const;

private:
    explicit Filter(std::unique_ptr<Node> root);
    std::unique_ptr<Node> m_root;
};

}  // namespace schemix::store
