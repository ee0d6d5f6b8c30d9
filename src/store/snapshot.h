// The store's one read path for whole tables: a read-only, ordered read of typed records that
// hands out values (never the shared record buffers), inside one read transaction across every
// table it reads, so that a command sees one state of the store however long it takes. The
// paged views of the browses (view.h) are the other way to read; nothing else reads the store.
//
// Opening a snapshot checks each table it will read as every opening checks it (columns, keys,
// the b-trees' structure) before anything is read, and reports the first failure with the text
// of the warning an opening shows. It never creates, repairs or changes anything, and it leaves
// no file beside the store: a store in write-ahead-log mode is read immutable, or refused when a
// log lies beside it.
//
// Connections: Use::Program reads on the GUI thread (or the command line's only thread) through
// the connection the program's tables share, when they hold one on that file, and otherwise on a
// read-only connection of its own; it is refused while that connection is in the middle of an
// import. Use::Worker always opens a connection of its own and touches nothing shared, so that
// it may run on another thread (one snapshot belongs to the thread that opened it).
#pragma once

#include "store/dict_tables.h"
#include "store/file_prefixes.h"
#include "store/import_source.h"
#include "store/records.h"
#include "store/table_def.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace schemix::store {

class SideSoundness;

class Snapshot {
public:
    enum class Use { Program, Worker };
    // When the whole-file soundness check runs: Before opening returns, or Alongside the reads,
    // on a connection and thread of its own (store/internal/side_soundness.h) where the snapshot
    // reads on a connection of its own, for a reader that reads little of the file. What an
    // Alongside snapshot read may not be used, nor anything shown, before sound() says true.
    enum class Check { Before, Alongside };

    // A snapshot of the store file at `storePath` (relative to the current directory or
    // absolute) that may read `tables`, each checked now. nullptr with *problem set: "no
    // dictionary store at <path>" when there is no file, otherwise the text of warning 30 about
    // the first table that fails (for example "File (Schemix\!Files) could not be opened.
    // Error: Invalid Key File (46).").
    static std::unique_ptr<Snapshot> open(const std::string &storePath, std::string *problem,
                                          Use use = Use::Program,
                                          std::span<const DictTable> tables = TableOrder::Export,
                                          Check check = Check::Before);
    // The same for the store of the current directory.
    static std::unique_ptr<Snapshot> openCurrent(std::string *problem,
                                                 std::span<const DictTable> tables = TableOrder::Export,
                                                 Check check = Check::Before);

    ~Snapshot();  // ends the read transaction
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

    const std::string &path() const { return m_path; }  // absolute

    // Whether the whole file passed the soundness check, waiting for it when it runs alongside:
    // false with *problem set to the warning an opening shows (the last error set), as open()
    // reports a file that fails it. Always true when the check ran Before.
    [[nodiscard]] bool sound(std::string *problem);

    // Calls onRecord(const Record &) with every record of Record's table in the order of `key`
    // (completed by SYSID; the primary key when none is given). Each record is a value of its
    // own, cleared and filled as the browses' buffers are. False with *problem set when the
    // table was not checked by this snapshot, a read fails, or another program changed the file
    // while it was read immutable (stillWhole()): what was handed out is then not to be used.
    template <typename Record, typename OnRecord>
    bool forEach(OnRecord &&onRecord, std::string *problem = nullptr)
    {
        return forEach<Record>(tableDefOf<Record>().primaryKey(), std::forward<OnRecord>(onRecord), problem);
    }
    template <typename Record, typename OnRecord>
    bool forEach(const KeyDef &key, OnRecord &&onRecord, std::string *problem = nullptr)
    {
        Record record;
        return readRows(
            tableDefOf<Record>(), key, &record, [&] { onRecord(std::as_const(record)); }, problem);
    }
    // Only the records whose value in the first column of `by` (a number column) is one of
    // `values`, in the order of the primary key for each value. Each value is looked up through
    // the index of `by`, so that the read costs what it hands out; when the values hold a good
    // part of the table (counted on that index first), the table is read in order instead.
    template <typename Record, typename OnRecord>
    bool forEachWhere(const KeyDef &by, std::vector<std::int64_t> values, OnRecord &&onRecord,
                      std::string *problem = nullptr)
    {
        Record record;
        const Where where{by, std::move(values)};
        const TableDef &table = tableDefOf<Record>();
        return readRows(
            table, table.primaryKey(), &record, [&] { onRecord(std::as_const(record)); }, problem, &where);
    }
    // Whether forEachLabelled() can look `label` up: blanks around it aside, it holds printable
    // ASCII characters alone, and at least one.
    static bool seeksLabel(std::string_view label);
    // Only the records whose text in the first column of `by` (a text column) is `label` as the
    // dictionary compares labels: blanks around both ignored, ASCII letters without regard to
    // case, the stored text cut at the column's width as a record holds it and shown as
    // visibleText() shows it; in no particular order. The key's index is searched for every
    // value that can be such a text (those that begin with the label, those that begin with a
    // blank, and values that are not text at all), and each record found is matched so, so
    // that the read costs what it hands out. False with *problem set, reading nothing, for a
    // label that seeksLabel() refuses.
    template <typename Record, typename OnRecord>
    bool forEachLabelled(const KeyDef &by, std::string_view label, OnRecord &&onRecord,
                         std::string *problem = nullptr)
    {
        Record record;
        return readLabelled(
            tableDefOf<Record>(), by, label, &record, [&] { onRecord(std::as_const(record)); }, problem);
    }
    // Every record of Record's table in ascending SYSID; nullopt with *problem set.
    template <typename Record>
    std::optional<std::vector<Record>> all(std::string *problem = nullptr)
    {
        std::vector<Record> records;
        if (!forEach<Record>([&](const Record &record) { records.push_back(record); }, problem))
            return std::nullopt;
        return records;
    }
    // The same for code that walks the table definitions: `record` is of table's layout and
    // valid during the call.
    bool forEachRecord(DictTable table, const std::function<void(const void *record)> &onRecord,
                       std::string *problem = nullptr);

    // Find's stored index (table_def.h) of that format, when the store has not changed since the
    // import wrote it (schema::changeCounter says how that is told); nullopt when the store holds
    // none such, has no FindIndex at all, changed since, or it cannot be read (the index is then
    // built again in memory; nothing here is a damage of the store).
    std::optional<StoredIndex> storedIndex(std::int64_t format);
    // The whole prefixes the import kept (file_prefixes.h) that still fit the files; none when
    // the store has no FilePrefixes. nullopt with *problem set when it is there but unreadable.
    std::optional<std::vector<KeptPrefix>> keptPrefixes(std::string *problem = nullptr);
    // Only those of the files `fileIds` (FIL:SYSIDs).
    std::optional<std::vector<KeptPrefix>> keptPrefixes(const std::vector<std::int32_t> &fileIds,
                                                        std::string *problem = nullptr);
    // Which TXD file the import read and when (import_source.h); unknown when the store does not
    // say. nullopt with *problem set when the table is there but unreadable.
    std::optional<ImportSource> importSource(std::string *problem = nullptr);

    // Whether what this snapshot read is still one state of the store: false, with *problem set
    // ("<path> was changed by another program while it was read"), when the file of an immutable
    // read (a store in write-ahead-log mode) was written, or a log appeared beside it, since the
    // snapshot opened. Each read of a table asks it once the table is read.
    [[nodiscard]] bool stillWhole(std::string *problem = nullptr) const;

    class Source;  // the connection it reads on; snapshot.cpp

private:
    Snapshot(std::string path, std::unique_ptr<Source> source);
    struct Where {
        const KeyDef &key;  // by its first column
        std::vector<std::int64_t> values;
    };
    // The share of the rows read whole, in 1/kShareScale.
    static constexpr std::int64_t kShareScale = 1000;
    static constexpr std::int64_t kWholeReadShare = kShareScale / 5;
    // All rows in the order of `key`, or those that *where lets through.
    bool readRows(const TableDef &table, const KeyDef &key, void *record, const std::function<void()> &onRow,
                  std::string *problem, const Where *where = nullptr);
    std::optional<std::vector<KeptPrefix>> readKeptPrefixes(const std::vector<std::int32_t> *fileIds,
                                                            std::string *problem);
    bool readLabelled(const TableDef &table, const KeyDef &by, std::string_view label, void *record,
                      const std::function<void()> &onRow, std::string *problem);
    std::optional<std::int64_t> rowsOf(const TableDef &table, int column,
                                       const std::vector<std::int64_t> &values);
    bool checked(const TableDef &table) const;

    std::string m_path;
    std::unique_ptr<Source> m_source;
    std::vector<const TableDef *> m_checked;
    std::unique_ptr<SideSoundness> m_sideCheck;  // the check running alongside, if any
    std::optional<bool> m_sound = true;          // nullopt: open() left the check to sound()
};

}  // namespace schemix::store
