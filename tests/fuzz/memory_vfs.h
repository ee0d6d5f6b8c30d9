// A file system in memory for SQLite, for a fuzz target that imports thousands of inputs into one
// store: every page, journal and temporary file SQLite reads and writes stays in this process's
// memory, so that an input costs no system call for them, while SQLite itself runs as it always
// does (its journal, its locks, its syncs and its checks of what it reads).
//
// The program also looks at the store file without SQLite: whether it is there and how long it is,
// whether it may be written, whether a TXD file is the store, its first bytes. So each main
// database file is made on disk as well, as long as it is in memory and with the same header (its
// first 100 bytes); only its pages stay in memory. Journals are in memory only.
//
// Locks between the connections of the process are kept as SQLite's own file system keeps them
// (shared, reserved, pending, exclusive). One mutex guards it all: a fuzz run needs no more.
#pragma once

namespace schemix::fuzz {

// Makes the memory file system SQLite's default for the rest of the process. Call it before any
// connection is opened. Returns false (and changes nothing) when SQLite refuses it.
bool useMemoryFileSystem();

}  // namespace schemix::fuzz
