/*
 * Runs a throwaway PostgreSQL server in a temporary directory, reachable through a Unix socket.
 * The constructor prepares the directory, starts a detached watch, then runs initdb and pg_ctl;
 * the first step that fails leaves its reason in m_error and ends the setup. Every server program
 * goes through runAsServerUser, which switches to the user postgres when the test runs as root.
 * run() feeds SQL to psql, and the destructor stops the server.
 */
#include "support/postgres_cluster.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace schemix::test {

namespace {

// Two minutes, applied separately to the start and to the finish of each program.
constexpr int kWaitMs = 120000;

// A TCP port no one listens on now. The server opens no TCP socket, but the port names its
// socket file, and one that is free cannot meet a server some other test started.
int freePort()
{
    const int handle = ::socket(AF_INET, SOCK_STREAM, 0);
    if (handle < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, which getsockname then reads back.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(handle, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(handle, reinterpret_cast<sockaddr *>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(handle);
    // Still 0 when a step failed, which the constructor takes as no free port. The socket is
    // closed by now, so the port is merely unused at this moment, not reserved.
    return port;
}

// initdb and pg_ctl refuse to run as root, so this decides whether programs are started through
// runuser.
bool asRoot() { return ::geteuid() == 0; }

QString program(const char *name)
{
    return PostgresCluster::programDirectory() + QLatin1Char('/') + QLatin1String(name);
}

}  // namespace

bool PostgresCluster::installed()
{
    for (const char *name : {"initdb", "pg_ctl", "psql"})
        if (!QFileInfo(program(name)).isExecutable())
            return false;
    return true;
}

PostgresCluster::PostgresCluster()
{
    if (!m_directory.isValid()) {
        m_error = QStringLiteral("no temporary directory");
        return;
    }
    if (asRoot()) {
        const passwd *user = ::getpwnam("postgres");
        // initdb and mkdir create their directories in here as postgres, so that user must own it.
        if (!user || ::chown(m_directory.path().toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0) {
            m_error = QStringLiteral("the temporary directory cannot be handed to the user postgres");
            return;
        }
    }
    // Set only once the directory is usable; the destructor takes an empty path to mean there is
    // no server to stop.
    m_data = m_directory.filePath(QStringLiteral("data"));
    m_sockets = m_directory.filePath(QStringLiteral("sockets"));
    m_port = freePort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free port");
        return;
    }
    // Started before initdb, so that a test dying at any later step still gets its directory
    // removed.
    watchOverTheServer();
    const Result made = runAsServerUser(program("initdb"),
                                        {QStringLiteral("-D"), m_data, QStringLiteral("-U"),
                                         QStringLiteral("postgres"), QStringLiteral("-A"),
                                         QStringLiteral("trust"), QStringLiteral("-E"),
                                         QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
                                         QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")});
    if (!made.ok) {
        m_error = QStringLiteral("initdb failed: ") + QString::fromLocal8Bit(made.err + made.out);
        return;
    }
    // Made by the server's user, who has to create the socket file in it.
    const Result socketDirectory = runAsServerUser(QStringLiteral("mkdir"), {m_sockets});
    if (!socketDirectory.ok) {
        m_error = QStringLiteral("no socket directory: ") + QString::fromLocal8Bit(socketDirectory.err);
        return;
    }
    // An empty listen_addresses turns TCP off, and -k names the socket directory. With port 54321
    // the socket file is .s.PGSQL.54321. Nothing here must survive a crash, so fsync is off for
    // speed.
    const QString options =
        QStringLiteral("-c listen_addresses='' -k %1 -p %2 -c fsync=off").arg(m_sockets).arg(m_port);
    // With -w, pg_ctl returns only when the server is ready or the start has failed, so run()
    // needs no retries.
    const Result start = runAsServerUser(program("pg_ctl"),
                                         {QStringLiteral("-D"), m_data, QStringLiteral("-l"),
                                          m_directory.filePath(QStringLiteral("server.log")),
                                          QStringLiteral("-o"), options, QStringLiteral("-w"),
                                          QStringLiteral("start")});
    // A server that came up halfway is stopped by the destructor (or the watch) too.
    m_started = start.ok;
    if (!start.ok)
        m_error = QStringLiteral("pg_ctl start failed: ") + QString::fromLocal8Bit(start.err + start.out);
}

// When the test ends without the destructor (a crash, or killed at its time limit), a watch of
// its own stops the server and removes the directory once the test's process is gone.
void PostgresCluster::watchOverTheServer() const
{
    auto quoted = [](const QString &text) { return QLatin1Char('\'') + text + QLatin1Char('\''); };
    // The process id fills %1 first; the three paths then go in together, so a percent sign in one
    // path is not taken for a marker of the next.
    const QString script = QStringLiteral(
                               "while [ -d /proc/%1 ]; do sleep 1; done; %2 -D %3 -m immediate stop >/dev/null 2>&1;"
                               " rm -rf %4")
                               .arg(::getpid())
                               .arg(quoted(program("pg_ctl")), quoted(m_data), quoted(m_directory.path()));
    QProcess watch;
    watch.setWorkingDirectory(m_directory.path());
    // Holding none of the test's outputs, it keeps no reader of them waiting.
    watch.setStandardInputFile(QProcess::nullDevice());
    watch.setStandardOutputFile(QProcess::nullDevice());
    watch.setStandardErrorFile(QProcess::nullDevice());
    const QStringList shell{QStringLiteral("/bin/sh"), QStringLiteral("-c"), script};
    // pg_ctl in the script has to run as the server's user as well.
    if (asRoot()) {
        watch.setProgram(QStringLiteral("runuser"));
        watch.setArguments(QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")}
                           + shell);
    } else {
        watch.setProgram(shell.front());
        watch.setArguments(shell.mid(1));
    }
    // Detached, so the shell lives on when the test's process ends.
    watch.startDetached();
}

PostgresCluster::~PostgresCluster()
{
    // The server keeps postmaster.pid in its data directory while it runs. Testing for the file
    // rather than m_started also catches a server whose start was reported as failed.
    if (m_data.isEmpty() || !QFileInfo::exists(m_data + QStringLiteral("/postmaster.pid")))
        return;
    // An immediate stop skips the orderly shutdown, which throwaway data does not need; -w waits
    // until the server has gone.
    runAsServerUser(program("pg_ctl"),
                    {QStringLiteral("-D"), m_data, QStringLiteral("-m"), QStringLiteral("immediate"),
                     QStringLiteral("-w"), QStringLiteral("stop")});
}

PostgresCluster::Result PostgresCluster::runAsServerUser(const QString &name, const QStringList &arguments,
                                                         const QByteArray &input) const
{
    QProcess process;
    // The server's user may have no access to the test's own current directory.
    process.setWorkingDirectory(m_directory.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps notices out of psql's error output, where run() would count them as a failure.
    environment.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c client_min_messages=warning"));
    // Untranslated messages, whatever the language of the machine.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    process.setProcessEnvironment(environment);
    if (asRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), name}
                          + arguments);
    else
        process.start(name, arguments);
    Result result;
    if (!process.waitForStarted(kWaitMs)) {
        result.err = "cannot start " + name.toLocal8Bit();
        return result;
    }
    process.write(input);
    // psql reads its input to the end of file; without this it would wait for more until the time
    // limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(kWaitMs)) {
        process.kill();
        // Waits for the killed process to end before the QProcess is destroyed.
        process.waitForFinished(kWaitMs);
        result.err = name.toLocal8Bit() + " did not finish";
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return result;
}

bool PostgresCluster::run(const QString &database, const QByteArray &sql, QByteArray *errors,
                          QByteArray *output) const
{
    // -X skips the user's psqlrc, and -q, -A and -t leave bare rows in the output. ON_ERROR_STOP
    // makes psql stop at the first failing statement with a nonzero exit code. A directory given
    // to -h selects the Unix socket in it.
    const Result result = runAsServerUser(program("psql"),
                                          {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                                           QStringLiteral("-t"), QStringLiteral("-v"),
                                           QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), m_sockets,
                                           QStringLiteral("-p"), QString::number(m_port), QStringLiteral("-U"),
                                           QStringLiteral("postgres"), QStringLiteral("-d"), database},
                                          sql);
    if (output)
        *output = result.out;
    // Any error output counts as failure, even with exit code 0. When psql fails silently, a fixed
    // text stands in, so a failure always has a message.
    if (errors)
        *errors = result.ok && result.err.isEmpty() ? QByteArray()
                                                    : (result.err.isEmpty() ? "psql failed" : result.err);
    return result.ok && result.err.isEmpty();
}

bool PostgresCluster::createDatabase(const QString &name, QByteArray *errors) const
{
    // Sent to the database postgres, which initdb creates, as the new one cannot be connected to
    // yet. The double quotes keep the name's case: Shop does not become shop.
    return run(QStringLiteral("postgres"), "CREATE DATABASE \"" + name.toUtf8() + "\";\n", errors);
}

}  // namespace schemix::test
