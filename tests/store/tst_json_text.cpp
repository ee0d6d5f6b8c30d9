// A text as a JSON string: what must be escaped is, and every other byte (UTF-8 too) stays as it is.
#include "store/json_text.h"
#include "support/test_support.h"

#include <QtTest>

#include <sstream>
#include <string>

class tst_JsonText : public QObject {
    Q_OBJECT

private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void escapes_data();
    void escapes();
};

void tst_JsonText::escapes_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("plain") << QByteArray("CUS:NAME") << QByteArray("\"CUS:NAME\"");
    QTest::newRow("empty") << QByteArray("") << QByteArray("\"\"");
    QTest::newRow("quote and backslash") << QByteArray("a \"b\" c\\d") << QByteArray("\"a \\\"b\\\" c\\\\d\"");
    QTest::newRow("line ends and tab") << QByteArray("a\r\nb\tc") << QByteArray("\"a\\r\\nb\\tc\"");
    QTest::newRow("other control bytes") << QByteArray("a\x01" "b\x1f", 4) << QByteArray("\"a\\u0001b\\u001f\"");
    QTest::newRow("a NUL byte") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
    QTest::newRow("UTF-8 stays") << QByteArray("Stra\xc3\x9f" "e") << QByteArray("\"Stra\xc3\x9f" "e\"");
    QTest::newRow("DEL stays") << QByteArray("a\x7f") << QByteArray("\"a\x7f\"");
}

void tst_JsonText::escapes()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, json);
    std::ostringstream out;
    schemix::writeJsonString(out, std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    QCOMPARE(QByteArray::fromStdString(out.str()), json);
}

QTEST_APPLESS_MAIN(tst_JsonText)
#include "tst_json_text.moc"
