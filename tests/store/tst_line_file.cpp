// The TXD file as lines: line ends of every kind, the 300-byte record and the whole line cut at
// 64 KiB, byte counts that add up to the file's size, and the errors of opening.
#include "store/line_file.h"
#include "store/store_error.h"
#include "support/test_support.h"

#include <QtTest>

#include <cstring>
#include <string>
#include <vector>

using namespace schemix;
using namespace schemix::store;

// Writes byte strings to scratch files, reads them back through LineFile and compares each line,
// its byte count and the return codes with what was written. Qt Test pairs a slot with the slot of
// the same name ending in _data, and runs it once for each row with a fresh scratch directory and
// LineFile. The reading tests open the file, call next() until it stops returning 0, and add up
// byteCount() as they go. The last two tests cover an open that fails and a create that is turned
// down.
class tst_LineFile : public QObject {
    Q_OBJECT

private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void readsLines_data();
    void readsLines();
    void longFileAcrossChunks();
    void longLinesOfEveryLength();
    void openErrors_data();
    void openErrors();
    void createIsRefused();
};

void tst_LineFile::readsLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QList<qint64>>("counts");
    // The Z is byte 301, so it must show up in the line and be absent from the record.
    const QByteArray long301 = QByteArray(300, 'a') + 'Z';
    QTest::newRow("LF") << QByteArray("one\ntwo\n") << QList<QByteArray>{"one", "two"} << QList<qint64>{4, 4};
    QTest::newRow("CRLF counts both bytes")
        << QByteArray("one\r\ntwo\r\n") << QList<QByteArray>{"one", "two"} << QList<qint64>{5, 5};
    // The second CR in a row ends an empty line of 1 byte, and "end" has no line end to count: 4 +
    // 4 + 1 + 3 = 12, the size of the file.
    QTest::newRow("lone CR ends a line")
        << QByteArray("one\rtwo\r\rend") << QList<QByteArray>{"one", "two", "", "end"}
        << QList<qint64>{4, 4, 1, 3};
    QTest::newRow("last line without newline")
        << QByteArray("one\nlast") << QList<QByteArray>{"one", "last"} << QList<qint64>{4, 4};
    QTest::newRow("empty file has no line") << QByteArray() << QList<QByteArray>{} << QList<qint64>{};
    QTest::newRow("empty lines") << QByteArray("\n\r\n") << QList<QByteArray>{"", ""} << QList<qint64>{1, 2};
    // 302 is the 301 bytes of text plus the LF, so the count doesn't shrink to what the record
    // holds.
    QTest::newRow("301 bytes: the record holds 300, the line all")
        << QByteArray(long301 + "\nnext\n") << QList<QByteArray>{long301, "next"} << QList<qint64>{302, 5};
}

void tst_LineFile::readsLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QList<qint64>, counts);
    test::ScratchDirectory dir;
    dir.write("In.TXD", bytes.toStdString());
    FixedText<300> record;
    // Old text in the record must be gone after the first next(): a short line is padded with
    // spaces to 300 bytes, with nothing left behind it.
    record.assign("stale");
    LineFile file([] { return std::string("In.TXD"); }, &record);
    QCOMPARE(file.open(AccessMode::SharedReadWrite), 0);
    QCOMPARE(file.size(), qint64(bytes.size()));
    QCOMPARE(file.setToStart(), 0);
    qint64 total = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(file.next(), 0);
        QCOMPARE(QByteArray(file.line().data(), qsizetype(file.line().size())), lines[i]);
        QCOMPARE(QByteArray(record.bytes, 300), lines[i].left(300).leftJustified(300, ' '));
        QCOMPARE(file.byteCount(), counts[i]);
        total += file.byteCount();
    }
    QCOMPARE(file.next(), ErrorCode::RecordNotAvailable);
    // The end is lasting: asking again gives the same code.
    QCOMPARE(file.next(), ErrorCode::RecordNotAvailable);
    QCOMPARE(total, file.size());
    QCOMPARE(file.setToStart(), 0);  // reading again from the start
    QCOMPARE(file.next(), lines.isEmpty() ? ErrorCode::RecordNotAvailable : 0);
}

void tst_LineFile::longFileAcrossChunks()
{
    // CRLF pairs fall on every possible place of the read chunks.
    test::ScratchDirectory dir;
    std::string bytes;
    // Every third line ends in a lone CR, the others in CRLF. The growing numbers change the line
    // lengths, which moves the pairs along the file.
    for (int i = 0; i < 20000; ++i)
        bytes += "line " + std::to_string(i) + (i % 3 ? "\r\n" : "\r");
    dir.write("Big.TXD", bytes);
    LineFile file([] { return std::string("Big.TXD"); }, nullptr);
    QCOMPARE(file.open(AccessMode::SharedReadWrite), 0);
    qint64 total = 0;
    int count = 0;
    while (file.next() == 0) {
        QCOMPARE(std::string(file.line()), "line " + std::to_string(count));
        total += file.byteCount();
        ++count;
    }
    // The loop stops at any code but 0, so an error halfway would show only here and in the total.
    QCOMPARE(count, 20000);
    QCOMPARE(total, qint64(bytes.size()));
}

void tst_LineFile::longLinesOfEveryLength()
{
    // Lengths around the 300-byte record, the line-end search and the 64 KiB cut of the whole
    // line, up to lines longer than a read chunk, each with every kind of line end.
    const int lengths[] = {0, 1, 299, 300, 301, 511, 512, 513, 1025, 65535, 65536, 65537, 70000, 140001};
    // The order matters for the empty lines: they are written as LF, CR, CRLF and read as three
    // lines. An LF straight after the lone CR would join it into one line end.
    const char *ends[] = {"\n", "\r", "\r\n"};
    test::ScratchDirectory dir;
    std::string bytes;
    std::vector<std::string> lines;
    for (int length : lengths)
        for (const char *end : ends) {
            // The first letter moves on with the line's index, so a line mixed up with its
            // neighbour doesn't compare equal.
            std::string line;
            for (int i = 0; i < length; ++i)
                line += char('a' + (i + int(lines.size())) % 26);
            lines.push_back(line);
            bytes += line + end;
        }
    dir.write("Long.TXD", bytes);
    FixedText<300> record;
    LineFile file([] { return std::string("Long.TXD"); }, &record);
    QCOMPARE(file.open(AccessMode::SharedReadWrite), 0);
    qint64 total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QCOMPARE(file.next(), 0);
        QCOMPARE(std::string(file.line()), lines[i].substr(0, LineFile::kWholeLineLimit));
        QCOMPARE(record.text(), clipped(std::string_view(lines[i]).substr(0, 300)));
        // The count is of the uncut line: 65537 bytes with CRLF count 65539, though line() gives
        // only the first 65536. i % 3 finds the line end because each length was written once with
        // each of the three.
        QCOMPARE(file.byteCount(), qint64(lines[i].size() + std::strlen(ends[i % 3])));
        total += file.byteCount();
    }
    QCOMPARE(file.next(), ErrorCode::RecordNotAvailable);
    QCOMPARE(total, qint64(bytes.size()));
}

void tst_LineFile::openErrors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("driverCode");
    QTest::newRow("missing") << QStringLiteral("Nope.TXD") << int(ErrorCode::NotFound) << 0;
    QTest::newRow("missing directory") << QStringLiteral("nodir/Nope.TXD") << int(ErrorCode::NotFound) << 0;
    // Only this row expects a system error number; the others expect NotFound with driver code 0.
    QTest::newRow("a directory") << QStringLiteral("adir") << int(ErrorCode::FileSystemError) << EISDIR;
    QTest::newRow("blank name") << QString() << int(ErrorCode::NotFound) << 0;
}

void tst_LineFile::openErrors()
{
    QFETCH(QString, name);
    QFETCH(int, expected);
    QFETCH(int, driverCode);
    test::ScratchDirectory dir;
    // Made for every row, while "nodir" is never made, so that row fails on its directory.
    std::filesystem::create_directory(dir.file("adir"));
    LineFile file([&] { return name.toStdString(); }, nullptr);
    QCOMPARE(file.open(AccessMode::SharedReadWrite), expected);
    QCOMPARE(lastError().code, expected);
    QCOMPARE(lastError().driverCode, driverCode);
    // The system's text is compared only where a system error number is expected.
    if (driverCode)
        QCOMPARE(lastError().driverText, std::string(std::strerror(driverCode)));
    QVERIFY(!file.isOpen());
}

void tst_LineFile::createIsRefused()
{
    test::ScratchDirectory dir;
    LineFile file([] { return std::string("New.TXD"); }, nullptr);
    // Any code but 0 will do here; what counts as well is that no file appears on disk.
    QVERIFY(file.create() != 0);
    QVERIFY(!std::filesystem::exists(dir.file("New.TXD")));
}

QTEST_APPLESS_MAIN(tst_LineFile)
#include "tst_line_file.moc"
