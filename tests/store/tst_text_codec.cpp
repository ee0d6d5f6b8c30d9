// How a stored text is shown: decoded, and every control or bidirectional character replaced by a
// visible stand-in that no display and no file format takes for anything else.
#include "store/text_codec.h"
#include "support/test_support.h"

#include <QtTest>

#include <string>

// Each row gives the stored bytes and the UTF-8 bytes expected on display, written as escapes so
// that the encoding of the source file plays no part.
class tst_TextCodec : public QObject {
    Q_OBJECT

private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void visibleText_data();
    void visibleText();
};

void tst_TextCodec::visibleText_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("plain ASCII stays") << QByteArray("CUS:Name") << QByteArray("CUS:Name");
    QTest::newRow("UTF-8 stays") << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                               "e")
                                 << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                               "e");
    // F6 DF is not valid UTF-8, so the text is read as Windows-1252, and the result is the same as
    // in the row above.
    QTest::newRow("Windows-1252 is decoded") << QByteArray("Gr\xf6\xdf"
                                                           "e")
                                             << QByteArray("Gr\xc3\xb6\xc3\x9f"
                                                           "e");
    // A control character below 0x20 becomes the picture at U+2400 plus its code: NUL gives
    // U+2400, tab U+2409, line feed U+240A. DEL has its own at U+2421.
    QTest::newRow("NUL") << QByteArray("a\0b", 3)
                         << QByteArray("a\xe2\x90\x80"
                                       "b");
    QTest::newRow("tab and line end") << QByteArray("a\tb\n")
                                      << QByteArray("a\xe2\x90\x89"
                                                    "b\xe2\x90\x8a");
    QTest::newRow("DEL") << QByteArray("a\x7f") << QByteArray("a\xe2\x90\xa1");
    // C2 85 is valid UTF-8 for U+0085. The pictures do not cover this range, so the replacement
    // character U+FFFD stands in.
    QTest::newRow("a C1 control in UTF-8") << QByteArray("a\xc2\x85") << QByteArray("a\xef\xbf\xbd");
    // The byte 81 has no character in Windows-1252 and is replaced, while the E9 after it is still
    // decoded.
    QTest::newRow("an undefined Windows-1252 byte")
        << QByteArray("a\x81\xe9") << QByteArray("a\xef\xbf\xbd\xc3\xa9");
    // A character that changes the reading direction is spelled out as its code point between the
    // brackets U+27E8 and U+27E9, so the text after it keeps its stored order.
    QTest::newRow("right-to-left override") << QByteArray("exe.\xe2\x80\xae"
                                                          "gnp")
                                            << QByteArray("exe.\xe2\x9f\xa8U+202E\xe2\x9f\xa9"
                                                          "gnp");
    QTest::newRow("an isolate and a mark")
        << QByteArray("\xe2\x81\xa6x\xe2\x80\x8f")
        << QByteArray("\xe2\x9f\xa8U+2066\xe2\x9f\xa9x\xe2\x9f\xa8U+200F\xe2\x9f\xa9");
}

void tst_TextCodec::visibleText()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, shown);
    // The length is passed explicitly, or the NUL row would end after its first letter.
    const std::string out = schemix::visibleText(
        std::string_view(stored.constData(), static_cast<std::size_t>(stored.size())));
    QCOMPARE(QByteArray::fromStdString(out), shown);
}

QTEST_APPLESS_MAIN(tst_TextCodec)
#include "tst_text_codec.moc"
