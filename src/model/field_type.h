// A field's declared type, taken apart: "STRING(30)", "DECIMAL(11,2)", "LONG,DIM(4)",
// "STRING(@P###-####P)". Only what the type text holds is known: the classic layout stores the
// type as written from column 28 (attributes such as DIM included, cut at 20 characters), the
// declaration reader stores the keyword and its parentheses alone.
#pragma once

#include "store/declaration_words.h"

#include <string>
#include <string_view>
#include <vector>

namespace schemix::model {

// Every data type keyword the readers know (store/declaration_words.h).
using schemix::TypeKeyword;

struct FieldType {
    TypeKeyword keyword = TypeKeyword::Unknown;
    std::string word;                    // the keyword as written, upper-cased: "STRING"
    std::vector<std::string> arguments;  // inside its parentheses, split at top-level commas
    std::vector<int> dimensions;         // DIM(4) gives {4}, DIM(2,3) gives {2, 3}
    // The text ends inside parentheses (the store cut it at its width): the arguments, or the
    // dimensions, are not known.
    bool cut = false;

    // The first argument as a whole number (a length or a precision); -1 when it is none.
    int number(std::size_t argument) const;
};

FieldType parseFieldType(std::string_view text);

// What a type's values are, as far as comparing the values of two fields goes. None: a type
// that holds no value of its own (GROUP, LIKE before it is followed, a word not known).
enum class ValueKind { Number, Text, Date, Time, Binary, Any, None };
ValueKind valueKindOf(TypeKeyword keyword);
// BYTE to UNSIGNED: the types that hold whole numbers only.
bool holdsWholeNumbers(TypeKeyword keyword);

}  // namespace schemix::model
