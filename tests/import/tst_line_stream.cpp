// The line stream of the import's first pass must cut a file into exactly the lines the import's
// line file reads later, from a file and from memory alike: same line ends, same 64 KiB cut,
// wherever a line or its CRLF falls against the stream's buffer. A file that cannot be read, or
// memory that runs out, ends the pass with a report, never with an exception.
#include "import/layout_chooser.h"
#include "import/line_stream.h"
#include "import/txd_survey.h"
#include "store/line_file.h"
#include "support/test_support.h"

#include <QtTest>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>

using namespace schemix;
using namespace schemix::import;

namespace {

// The stream's buffer, for placing line ends: it begins at 64 KiB and grows to at most 256 KiB.
constexpr std::size_t kFirstBuffer = 64 * 1024;
constexpr std::size_t kStreamBuffer = 256 * 1024;

std::vector<std::string> linesOfLineFile(const std::string &path)
{
    store::LineFile file([path] { return path; }, nullptr);
    std::vector<std::string> lines;
    if (file.open(store::AccessMode::SharedReadWrite) != 0)
        return {"(open failed)"};
    while (file.next() == 0)
        lines.emplace_back(file.line());
    return lines;
}

std::vector<std::string> linesOfStream(LineStream &stream)
{
    std::vector<std::string> lines;
    for (std::string_view line; stream.next(line);)
        lines.emplace_back(line);
    return lines;
}

// A line of `length` bytes that tells where it was made, so a shifted line does not compare equal.
std::string madeLine(std::size_t length, int seed)
{
    std::string line(length, ' ');
    for (std::size_t i = 0; i < length; ++i)
        line[i] = static_cast<char>('a' + (i * 7 + static_cast<std::size_t>(seed)) % 26);
    return line;
}

}  // namespace

class tst_LineStream : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void cutsLikeTheLineFile_data();
    void cutsLikeTheLineFile();
    void unreadableFileGivesNoLine();
    void firstPassSurvivesAllocationFailure();
};

void tst_LineStream::cutsLikeTheLineFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("every kind of line end, empty lines, no end at the end")
        << QByteArray("one\ntwo\r\nthree\rfour\r\r\n\n\rlast");
    QTest::newRow("a CR as the last byte") << QByteArray("one\r");
    QTest::newRow("lines around the 64 KiB cut and longer than the buffer")
        << QByteArray::fromStdString(madeLine(65535, 1) + "\n" + madeLine(65536, 2) + "\r\n"
                                     + madeLine(65537, 3) + "\r" + madeLine(300000, 4) + "\r\nend");
    for (const char *end : {"\r\n", "\r", "\n"}) {
        for (std::size_t before : {kFirstBuffer - 2, kFirstBuffer - 1, kFirstBuffer, 2 * kFirstBuffer,
                                   kStreamBuffer - 2, kStreamBuffer - 1, kStreamBuffer}) {
            // The line end falls on the last bytes of a read or the first of the next, before and
            // after the buffer grew.
            const std::string line = madeLine(before, int(before));
            QTest::newRow(qPrintable(QStringLiteral("line end %1 at byte %2")
                                         .arg(QString::fromLatin1(QByteArray(end).toPercentEncoding()))
                                         .arg(before)))
                << QByteArray::fromStdString(line + end + "\nnext" + end);
        }
    }
    // Random mixes of short, long and over-long lines with every line end.
    std::mt19937 random(8);
    const std::size_t lengths[] = {0, 1, 299, 300, 301, 4000, 65535, 65536, 65537, 100000};
    const char *ends[] = {"\n", "\r", "\r\n"};
    for (int mix = 0; mix < 4; ++mix) {
        std::string bytes;
        while (bytes.size() < 3 * kStreamBuffer) {
            bytes += madeLine(lengths[random() % std::size(lengths)], int(bytes.size()));
            bytes += ends[random() % 3];
        }
        QTest::newRow(qPrintable(QStringLiteral("random mix %1").arg(mix))) << QByteArray::fromStdString(bytes);
    }
}

void tst_LineStream::cutsLikeTheLineFile()
{
    QFETCH(QByteArray, bytes);
    test::ScratchDirectory scratch;
    scratch.write("In.TXD", bytes.toStdString());
    const std::string path = scratch.file("In.TXD").string();
    const std::vector<std::string> expected = linesOfLineFile(path);

    LineStream fromFile(path);
    QVERIFY(fromFile.opened());
    const std::vector<std::string> read = linesOfStream(fromFile);
    QCOMPARE(read.size(), expected.size());
    QVERIFY(read == expected);
    QCOMPARE(fromFile.readError(), 0);

    LineStream fromMemory(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    QVERIFY(linesOfStream(fromMemory) == expected);
}

void tst_LineStream::unreadableFileGivesNoLine()
{
    test::ScratchDirectory scratch;
    std::string_view line;
    LineStream missing(scratch.file("none.TXD").string());
    QVERIFY(!missing.opened());
    QVERIFY(!missing.next(line));
    QCOMPARE(missing.readError(), ENOENT);

    // A folder opens, and its first read fails.
    LineStream folder(scratch.path().string());
    QVERIFY(!folder.next(line));
    QCOMPARE(folder.readError(), EISDIR);
    QVERIFY(!folder.next(line));
}

// With no memory to be had, the first pass and the chooser still return, and say so; they never
// end the program with an exception.
void tst_LineStream::firstPassSurvivesAllocationFailure()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves more address space than any limit leaves");
#else
    test::ScratchDirectory scratch;
    scratch.write("Big.TXD", std::string(1 << 20, 'x') + "\nOrders  FILE,DRIVER('X')\n");
    const std::string path = scratch.file("Big.TXD").string();
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // Room for what is mapped already and a little more, not for the stream's buffer.
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + 64 * 1024;
        const rlimit space{limit, limit};
        if (::setrlimit(RLIMIT_AS, &space) != 0)
            ::_exit(3);
        // Take what the heap still has free, so that nothing is left for the pass.
        void *taken = nullptr;  // a chain through the blocks, so that none is optimised away
        for (std::size_t size = 1 << 16; size >= 16; size /= 2)
            for (void *block; (block = std::malloc(size)) != nullptr; taken = block)
                *static_cast<void **>(block) = taken;
        const TxdSurvey survey = surveyTxdFile(path);
        const bool refused = survey.outOfMemory || survey.readError != 0;
        const bool chosen = chooseLayout(path) == Layout::Classic;
        ::_exit(refused && chosen && taken != nullptr ? 0 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY2(WIFEXITED(status), "the child ended on a signal");
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

QTEST_GUILESS_MAIN(tst_LineStream)
#include "tst_line_stream.moc"
