/*
 * Starts a program, waits for its end and hands back exit status and outputs. runCli() goes
 * through runProgram(), which ends in finishedRun(); a caller that started its own QProcess can
 * use that last step alone.
 */
#include "support/program_run.h"

#include <QProcess>

namespace schemix::test {

QString cliProgram() { return QStringLiteral(SCHEMIX_BINARY_DIR "/schemix-cli"); }

ProgramRun finishedRun(QProcess &process)
{
    ProgramRun run;
    // A program that does not start, runs over the limit or crashes leaves exitCode at -1 and both
    // outputs empty.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

ProgramRun runProgram(const QString &program, const QStringList &arguments,
                      const std::filesystem::path &workingDirectory)
{
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(workingDirectory.string()));
    process.start(program, arguments);
    return finishedRun(process);
}

ProgramRun runCli(const QStringList &arguments, const std::filesystem::path &workingDirectory)
{
    return runProgram(cliProgram(), arguments, workingDirectory);
}

QStringList words(const char *line)
{
    return QString::fromUtf8(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace schemix::test
