// An SQLite file system over the default one that makes one sync of a rollback journal fail, the
// way a disk that loses a write does: the sync before the database file is written (the commit
// cannot have reached the file), or the one after the database file was synced (it has). While an
// instance lives it is the default for every connection opened; it fails nothing until armed.
#pragma once

namespace schemix::test {

class FailingJournalSync {
public:
    enum class When {
        BeforeTheData,  // the journal's first sync after arm(): nothing is written to the file yet
        AfterTheData,   // the journal's first sync after the database file was synced
    };
    // What the disk does once the sync has failed: it stays readable, or it opens no file any
    // more (as a disk that went away), so that what the commit left cannot be read back.
    enum class Afterwards { Readable, Unreadable };
    explicit FailingJournalSync(When when, Afterwards afterwards = Afterwards::Readable);
    ~FailingJournalSync();
    FailingJournalSync(const FailingJournalSync &) = delete;
    FailingJournalSync &operator=(const FailingJournalSync &) = delete;

    void arm();
    bool hasFailed() const;  // the one sync failed
};

}  // namespace schemix::test
