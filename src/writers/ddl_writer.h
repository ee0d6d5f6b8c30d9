// The dictionary as SQL: one CREATE TABLE per file, its keys as constraints or indexes, its
// relations as foreign keys, for SQLite or PostgreSQL.
//
// The rules, stated once:
// - Types map by the table in ddl_writer.cpp (typeMappings()): every data type keyword the readers
//   know, with lengths, precision and scale carried over. Each column line ends in a comment with
//   the type as the dictionary declares it. A type the table does not know, or one cut short in
//   the store, is kept as a comment line in place of its column, never dropped without a word.
//   LIKE takes the type of the field it names when the dictionary has it.
// - A GROUP has no column of its own: its members are columns of the table. The store does not
//   keep where a group ends, so a member is named after its group only when its own label is
//   already a column of the table (then "Group_Label", then a number).
// - Dimensioned fields (DIM) are noted in the comment; PostgreSQL gets an array of the type.
// - Columns are named by the field label without the file's prefix ("CUS:City" is "City"),
//   tables by the file label, indexes and constraints by "<File>_<Key>"; every name is quoted.
// - The first primary key that allows no duplicates is PRIMARY KEY; other keys without
//   duplicates are UNIQUE constraints, or CREATE UNIQUE INDEX when a component is descending;
//   the rest are CREATE INDEX. On SQLite the text components of a key that ignores case compare
//   with COLLATE NOCASE. A key whose components are not all columns, and a dynamic index, are
//   comments.
// - A relation is a FOREIGN KEY from the child key's first components to the parent key, when
//   both keys are there and the parent key allows no duplicates; otherwise a comment says why.
//   The store keeps only the first letter of a rule; a letter that names exactly one of the rule
//   words RESTRICT, CASCADE, CLEAR and NONE becomes that rule (R: RESTRICT, N: NO ACTION), a
//   letter two share (C: CASCADE or CLEAR) or any other letter becomes a comment. SQLite gets the foreign keys inside CREATE TABLE,
//   PostgreSQL as ALTER TABLE at the end, so that tables may refer to one another in any order.
#pragma once

#include "model/dictionary.h"

#include <ostream>
#include <string_view>

namespace schemix::writers {

enum class SqlDialect { Sqlite, PostgreSql };

void writeDdl(std::ostream &out, const model::Dictionary &dictionary, SqlDialect dialect);

} // namespace schemix::writers
