// A PostgreSQL 15 server of the test's own: a cluster made by initdb in a temporary directory,
// listening only on a socket in a directory of its own (no TCP), stopped and removed when the
// object goes, or by a watch of its own when the test's process ends without that (a crash).
// The server refuses to run as root, so as root every program runs as the "postgres" user that the Debian package creates, and SQL goes to psql on
// standard input (that user cannot read the build tree).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace schemix::test {

class PostgresCluster {
public:
    // Where Debian keeps the server's programs (not on PATH).
    static QString programDirectory() { return QStringLiteral("/usr/lib/postgresql/15/bin"); }
    static bool installed();

    PostgresCluster();   // starts it; started() says whether that worked, error() why not
    ~PostgresCluster();  // stops it
    PostgresCluster(const PostgresCluster &) = delete;
    PostgresCluster &operator=(const PostgresCluster &) = delete;

    bool started() const { return m_started; }
    const QString &error() const { return m_error; }

    // Runs `sql` with psql -v ON_ERROR_STOP=1 in `database`; false with *errors (psql's own
    // words) when a statement fails. `output`, when given, gets what psql prints (unaligned,
    // without headers: one row a line, columns split by '|').
    bool run(const QString &database, const QByteArray &sql, QByteArray *errors,
             QByteArray *output = nullptr) const;
    // A database of that name, new and empty.
    bool createDatabase(const QString &name, QByteArray *errors) const;

private:
    struct Result {
        bool ok = false;
        QByteArray out;
        QByteArray err;
    };
    void watchOverTheServer() const;
    Result runAsServerUser(const QString &program, const QStringList &arguments,
                           const QByteArray &input = {}) const;

    QTemporaryDir m_directory;
    QString m_data;
    QString m_sockets;
    int m_port = 0;
    bool m_started = false;
    QString m_error;
};

}  // namespace schemix::test
