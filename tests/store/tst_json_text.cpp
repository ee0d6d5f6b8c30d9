// A text as a JSON string: what must be escaped is (control and bidirectional characters
// included), and every other byte (UTF-8 too) stays as it is.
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
    QTest::newRow("other control bytes") << QByteArray("a\x01"
                                                       "b\x1f",
                                                       4)
                                         << QByteArray("\"a\\u0001b\\u001f\"");
    QTest::newRow("a NUL byte") << QByteArray("a\0b", 3) << QByteArray("\"a\\u0000b\"");
    QTest::newRow("UTF-8 stays") << QByteArray("Stra\xc3\x9f"
                                               "e")
                                 << QByteArray("\"Stra\xc3\x9f"
                                               "e\"");
    // DEL, C1 controls and the bidirectional controls are kept, escaped: no reader of the file
    // sees them act on the text around them.
    QTest::newRow("DEL") << QByteArray("a\x7f") << QByteArray("\"a\\u007f\"");
    QTest::newRow("a C1 control") << QByteArray("a\xc2\x85"
                                                "b")
                                  << QByteArray("\"a\\u0085b\"");
    QTest::newRow("right-to-left override") << QByteArray("exe.\xe2\x80\xae"
                                                          "gnp")
                                            << QByteArray("\"exe.\\u202egnp\"");
    QTest::newRow("a right-to-left isolate") << QByteArray("\xe2\x81\xa7"
                                                           "x")
                                             << QByteArray("\"\\u2067x\"");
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
