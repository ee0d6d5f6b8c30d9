// One dictionary table in the store file of the current directory, used through its record
// buffer: every read fills the buffer, every add writes from it.
//
// Storage: the store file "Schemix.sqlite" (SQLite) holds one SQL table per dictionary table,
// with one column per field. Texts are kept with their trailing blanks removed, integers as
// integers; the primary key is the SYSID and the other keys are indexes. All tables of one
// directory share one SQLite connection, so exclusive access excludes other programs but not the
// other tables of this program. Every operation sets the store's last error (store_error.h).
#pragma once

#include "store/store_error.h"
#include "store/store_file.h"
#include "store/stream_keys.h"
#include "store/table_def.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace schemix::store {

class TableStorage;  // the SQLite side of an open table; table.cpp

class Table : public StoreFile {
public:
    // buffer: the table's global record buffer, def.recordSize bytes.
    Table(const TableDef &def, void *buffer);
    ~Table() override;
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;

    const TableDef &def() const { return m_def; }
    void *buffer() const { return m_buffer; }

    // StoreFile. open: 2 when the store file or the table is missing, 46 when a key (index) is
    // missing or damaged, 47 when the stored columns differ from the declaration, 52 when this
    // table is already open, 32 when another program holds the store, 36 when the file is no
    // store, 5 when exclusive (writing) use meets a store or directory this user may not write,
    // 90 for any other file-system or SQLite failure. AccessMode::ReadOnly opens the store only
    // for reading: nothing is created, repaired or changed.
    [[nodiscard]] int open(int accessMode) override;
    [[nodiscard]] int create() override;
    [[nodiscard]] int build() override;
    void close() override;
    bool isOpen() const override;
    std::string displayName() const override { return m_def.storedName; }

    [[nodiscard]] int empty();  // deletes every record
    // Bulk-write mode on: one transaction for the store file.
    [[nodiscard]] int stream(StreamKeys keys = StreamKeys::RemakeAtFlush);
    [[nodiscard]] int flush();                   // ends stream mode; every added record is then in the table
    [[nodiscard]] int add();                     // the buffer as a new record; 40 on a duplicate SYSID
    [[nodiscard]] int add(const void *record);   // the same from another record of this layout
    [[nodiscard]] int fetch(const KeyDef &key);  // the record whose key equals the buffer's values
    // The record with that serial number into the buffer; a record that is gone leaves the buffer
    // cleared (texts blank, numbers 0), so a list positioned on it starts at its top.
    bool fetchBySerial(std::int64_t sysid);
    void forgetCurrent();                      // the table has no current record after this
    [[nodiscard]] std::int64_t recordCount();  // -1 on failure
    // "QUICKSCAN=on" and the like: accepted and answered; the store needs no hint. The caller may
    // ignore the answer.
    int sendDriverCommand(std::string_view command, std::string *reply = nullptr);

    TableStorage *storage() const { return m_storage.get(); }  // for views
    // The absolute path of the store file the open table reads and writes; "" when closed. It
    // stays the file the table was opened in when the current directory changes later.
    std::string storePath() const;

private:
    const TableDef &m_def;
    void *m_buffer;
    std::unique_ptr<TableStorage> m_storage;
};

// Makes those of the tables that are missing in the store of the current directory, and the file
// if it is missing too, all in one transaction: a new store is then written and synced once
// rather than once a table. 0, or the error code with the last error set.
[[nodiscard]] int createTables(std::span<const TableDef *const> tables);

// The costly part of the tables' opening checks, the whole file's soundness, made now on the
// connection that a later opening of a table of the current directory's store uses, for as long
// as the returned hold keeps that connection: the opening then passes over it unless another
// program wrote the file meanwhile. It tells nothing, changes nothing and waits for no lock: a
// store it cannot check, or finds damaged, is checked again by the opening, which tells what it
// finds. Null when there is no store file to check.
std::shared_ptr<const void> checkStoreAhead();

// The store file's name in the current directory.
std::string storeFileName();  // "Schemix.sqlite"
// The store file of the current directory as an absolute path, as storePath() gives it; "" when
// the current directory cannot be known.
std::string currentStorePath();

// Whether `path` is a file with nothing in it, which holds no store yet (what a first import
// killed before its commit leaves): a creation makes the store in it. False when it cannot be
// told. Opens nothing.
bool isEmptyStoreFile(const std::string &path);

// What tells one state of the store of the current directory from another, for a window that
// reads it again only when it changed: its full path, size and time of the last write (only the
// path when there is no file). Another directory's store, or any write, gives another stamp.
std::string storeFileStamp();

// Whether the store of the current directory could be written: the file, when there is one, and
// its directory (which holds the journal, or a new file) writable by this user. 0, or 5 (90 for
// other failures) with lastError().driverText naming the path and the reason. Opens nothing.
[[nodiscard]] int checkStoreWritable();

// Whether `path` is, by device and inode (so also through a hard or symbolic link), the store
// file of the current directory or a store file this program holds open. Such a file must never
// be read as a text file: closing a second descriptor of a file drops every POSIX lock the
// process holds on it, the locks SQLite keeps on the store among them. Opens nothing.
bool isStoreFile(const std::string &path);

// Closes every store connection this program holds, rolling back what was not flushed. Used when
// the program ends in the middle of an import, so that the store file is left valid.
void closeAllStores();

}  // namespace schemix::store
