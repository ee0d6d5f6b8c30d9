// Running the built command-line tool (or another program) as a user does, for the tests that
// check it from outside: its exit status and both of its outputs.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>

class QProcess;

namespace schemix::test {

struct ProgramRun {
    int exitCode = -1;  // -1: it crashed, was killed or did not finish in two minutes
    QByteArray out;
    QByteArray err;
};

QString cliProgram();  // the schemix-cli of this build

// Waits for a started process to end and collects what it wrote.
ProgramRun finishedRun(QProcess &process);

ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const std::filesystem::path &workingDirectory);
ProgramRun runCli(const QStringList &arguments, const std::filesystem::path &workingDirectory);

// The words of a command line, split at blanks: words("import a.TXD").
QStringList words(const char *line);

}  // namespace schemix::test
