#pragma once

namespace schemix::store {

// What a stream does with the keys (indexes) of a table that is empty when it begins. Dropped and
// made again from the finished table at the flush, a sort per index, is the fast way for many
// records; kept current record by record, which changes no schema and so spares every prepared
// statement a new parse, is the fast way for a few hundred. Either way the flush leaves them
// holding every record. The keys of a table that holds records are always kept current.
enum class StreamKeys { RemakeAtFlush, KeepCurrent };

}  // namespace schemix::store
