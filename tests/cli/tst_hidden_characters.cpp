// Control and bidirectional characters in the names and texts of a dictionary, through every
// command that shows or writes them: the store keeps the bytes of the TXD file, and no output
// holds such a character as it is. A NUL ends strings and breaks Graphviz; a right-to-left
// override makes "exe.png" of "gnp.exe" wherever it is shown.
#include "store/text_codec.h"

#include "support/program_run.h"
#include "support/test_support.h"

#include <QTest>

#include <filesystem>
#include <string>

using namespace Qt::StringLiterals;
using schemix::test::ProgramRun;
using schemix::test::runCli;
using schemix::test::ScratchDirectory;
using schemix::test::words;
namespace fs = std::filesystem;

namespace {

const std::string kNul("\0", 1);
const std::string kOverride = "\xE2\x80\xAE";    // U+202E
const std::string kNulPicture = "\xE2\x90\x80";  // U+2400, how NUL is shown
const std::string kOverrideShown = "\xE2\x9F\xA8U+202E\xE2\x9F\xA9";

void replaceAll(std::string &text, const std::string &from, const std::string &to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The bundled sample with a NUL in the name of a file (and so in its relations), U+202E in a key
// name and in a field name (the field's type stays in its column), and a NUL in a message.
std::string oddSample()
{
    std::string text = schemix::test::readFile(SCHEMIX_SOURCE_DIR "/samples/Test.TXD");
    replaceAll(text, "MemberType", "Member" + kNul + "Type");
    replaceAll(text, "KeyTypeCode", "Key" + kOverride + "TypeCode");
    replaceAll(text, "MTY:Description            ", "MTY:Desc" + kOverride + "ription         ");
    replaceAll(text, "MESSAGE('Town')", "MESSAGE('To" + kNul + "wn')");
    return text;
}

// The first control or bidirectional character an output holds as it is, other than the line
// ends and the tabs of the formats themselves; empty when there is none.
QString firstHidden(const QByteArray &bytes)
{
    const std::string text = bytes.toStdString();
    if (!schemix::isValidUtf8(text))
        return u"bytes that are no UTF-8"_s;
    for (std::size_t at = 0; at < text.size();) {
        const auto [code, length] = schemix::decodeUtf8At(text, at);
        if (schemix::isHiddenCharacter(code) && code != '\n' && code != '\r' && code != '\t')
            return u"U+%1 at byte %2"_s.arg(static_cast<uint>(code), 4, 16, QChar(u'0')).arg(at);
        at += length;
    }
    return {};
}

}  // namespace

class tst_HiddenCharacters : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void cleanupTestCase() { m_scratch.reset(); }
    void theStoreKeepsTheBytes();
    void noOutputHoldsThemAsTheyAre_data();
    void noOutputHoldsThemAsTheyAre();
    void docPagesHoldNone_data();
    void docPagesHoldNone();

private:
    std::unique_ptr<ScratchDirectory> m_scratch;
};

void tst_HiddenCharacters::initTestCase()
{
    m_scratch = std::make_unique<ScratchDirectory>();
    m_scratch->write("odd.TXD", oddSample());
    const ProgramRun run = runCli(words("import odd.TXD"), m_scratch->path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
}

void tst_HiddenCharacters::theStoreKeepsTheBytes()
{
    const ProgramRun run = runCli(words("export"), m_scratch->path());
    QCOMPARE(run.exitCode, 0);
    // JSON keeps every character, escaped.
    QVERIFY2(run.out.contains("\"Member\\u0000Type\""), run.out.constData());
    QVERIFY(run.out.contains("\"Key\\u202eTypeCode\""));
    QVERIFY(run.out.contains("\"MTY:Desc\\u202eription\""));
    QVERIFY(run.out.contains("\"To\\u0000wn\""));
}

void tst_HiddenCharacters::noOutputHoldsThemAsTheyAre_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("shown");  // how the NUL or the override appears; empty: any way
    const QByteArray nul = QByteArray::fromStdString(kNulPicture);
    const QByteArray override = QByteArray::fromStdString(kOverrideShown);
    QTest::newRow("export jsonl") << words("export") << QByteArray("\\u0000");
    QTest::newRow("export csv Files") << words("export --format csv --table Files") << nul;
    QTest::newRow("export csv Keys") << words("export --format csv --table Keys") << override;
    QTest::newRow("export csv Fields") << words("export --format csv --table Fields") << override;
    QTest::newRow("ddl sqlite") << words("ddl --dialect sqlite") << QByteArray();
    QTest::newRow("ddl postgresql") << words("ddl --dialect postgresql") << QByteArray();
    QTest::newRow("diagram dot") << words("diagram --format dot") << nul;
    QTest::newRow("diagram mermaid") << words("diagram --format mermaid") << QByteArray();
    QTest::newRow("diagram svg") << words("diagram --format svg") << nul;
    QTest::newRow("find text") << words("find Type") << nul;
    QTest::newRow("find jsonl") << words("find Type --format jsonl") << nul;  // as Find shows it
    QTest::newRow("diff text") << words("diff odd.TXD plain.TXD") << nul;
    QTest::newRow("diff markdown") << words("diff odd.TXD plain.TXD --format markdown") << nul;
    QTest::newRow("diff json") << words("diff odd.TXD plain.TXD --format json") << QByteArray();
}

void tst_HiddenCharacters::noOutputHoldsThemAsTheyAre()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, shown);
    fs::copy_file(SCHEMIX_SOURCE_DIR "/samples/Test.TXD", m_scratch->file("plain.TXD"),
                  fs::copy_options::overwrite_existing);
    const ProgramRun run = runCli(arguments, m_scratch->path());
    QVERIFY2(run.exitCode == 0 || (arguments.first() == u"diff"_s && run.exitCode == 1), run.err.constData());
    const QString hidden = firstHidden(run.out);
    QVERIFY2(hidden.isEmpty(), qPrintable(hidden));
    QVERIFY2(firstHidden(run.err).isEmpty(), run.err.constData());
    if (!shown.isEmpty())
        QVERIFY2(run.out.contains(shown), run.out.left(2000).constData());
}

void tst_HiddenCharacters::docPagesHoldNone_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("markdown") << u"markdown"_s;
    QTest::newRow("html") << u"html"_s;
}

void tst_HiddenCharacters::docPagesHoldNone()
{
    QFETCH(QString, format);
    const fs::path out = m_scratch->file("pages-" + format.toStdString());
    const ProgramRun run = runCli({u"doc"_s, u"--format"_s, format, u"--out"_s,
                                   QString::fromStdString(out.string())},
                                  m_scratch->path());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    bool sawNul = false;
    int pages = 0;
    for (const auto &entry : fs::recursive_directory_iterator(out)) {
        if (!entry.is_regular_file())
            continue;
        ++pages;
        const QByteArray bytes = QByteArray::fromStdString(schemix::test::readFile(entry.path()));
        const QString hidden = firstHidden(bytes);
        QVERIFY2(hidden.isEmpty(),
                 qPrintable(QString::fromStdString(entry.path().string()) + u": "_s + hidden));
        sawNul = sawNul || bytes.contains(QByteArray::fromStdString(kNulPicture));
    }
    QVERIFY(pages > 1);
    QVERIFY(sawNul);
}

QTEST_GUILESS_MAIN(tst_HiddenCharacters)
#include "tst_hidden_characters.moc"
