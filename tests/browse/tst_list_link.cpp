// Linked lists over an imported dictionary, in the browses the program declares: a child list
// limited to the parent's highlighted record, following every change of it, and the chain of
// three lists of Files and Keys.
#include "browse/core/browse_definition.h"
#include "browse/core/key_field_thumb.h"
#include "store/globals.h"
#include "support/fake_browse.h"
#include "support/import_run.h"
#include "support/store_probe.h"
#include "support/store_test_case.h"
#include "support/test_support.h"
#include "support/txd_text.h"

#include <QtTest>

#include <fstream>

using namespace schemix;
using namespace schemix::browse;
using namespace Qt::StringLiterals;

namespace {

constexpr int kPage = 5;

// Four files, imported in the order Gamma, Alpha, Beta, Delta, so that name order is not the
// order of their serial numbers. Gamma, last by name and first by number, has more fields than a
// page and two keys of two components; Alpha has a key and a dynamic index; Beta has nothing.
std::string dictionary(int gammaFields = 12, const char *gammaFieldPrefix = "F")
{
    std::string text = "[DICTIONARY]\n[FILES]\n";
    std::vector<std::string> gamma;
    for (int i = 1; i <= gammaFields; ++i)
        gamma.push_back(QStringLiteral("%1%2")
                            .arg(QLatin1String(gammaFieldPrefix))
                            .arg(i, 2, 10, QLatin1Char('0'))
                            .toStdString());
    text += test::classicFile("Gamma", "GAM",
                              {"K1                   KEY(GAM:F01,GAM:F02),DUP",
                               "K2                   KEY(GAM:F03,GAM:F04),DUP"},
                              gamma);
    text += test::classicFile("Alpha", "ALP",
                              {"KeyA                 KEY(ALP:A1,ALP:A2),DUP", "Dyn                  INDEX"},
                              {"A1", "A2", "A3"});
    text += test::classicFile("Beta", "BET", {}, {});
    text += test::classicFile("Delta", "DEL", {}, {"D1", "D2"});
    return text;
}

// Imports the text as the user would, through the import process of the program.
void importDictionary(const std::string &text)
{
    {
        std::ofstream out("fixture.txd", std::ios::binary);
        out << text;
    }
    QCOMPARE(test::importWhole("fixture.txd", import::Layout::Classic)->result(), 1);
}

// One of the program's browses over fake list boxes of kPage rows.
std::unique_ptr<test::FakeBrowse> fake(BrowseDefinition definition)
{
    return std::make_unique<test::FakeBrowse>(std::move(definition), kPage);
}

QStringList gammaFields(int first, int last)
{
    QStringList out;
    for (int i = first; i <= last; ++i)
        out << QStringLiteral("GAM:F%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

}  // namespace

class tst_ListLink : public test::StoreTestCase {
    Q_OBJECT

private slots:
    void childFollowsTheParentsHighlight_data();
    void childFollowsTheParentsHighlight();
    void childScrolledToItsBottomKeepsToItsParent();
    void emptyParentTableLeavesEveryListEmpty_data();
    void emptyParentTableLeavesEveryListEmpty();
    void chainFollowsFilesAndKeys();
    void downOnTheLastFileSendsBothChildrenToTheirFirstRows();
    void returningAfterAnImportRebuildsEveryList();
    void childDoubleClickOnlyCopiesTheRowBack();
    void buttonsFetchEachListInTurn();
    void namesStayWhileAnotherWindowUsesThem();
    void unknownNameInAFilterIsAnError();
    void keyFieldThumbFollowsTheThumbTable();
    void keysBrowseShowsEachKeysFile();
};

void tst_ListLink::childFollowsTheParentsHighlight_data()
{
    QTest::addColumn<QString>("steps");  // on the files list: "click=N" or "down"
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("the first file at the first display")
        << ""
        << "Alpha" << QStringList{u"ALP:A1"_s, u"ALP:A2"_s, u"ALP:A3"_s};
    QTest::newRow("a file without fields: the child is empty") << "click=2"
                                                               << "Beta" << QStringList{};
    QTest::newRow("then a file with fields: filled again from its first")
        << "click=2 click=3"
        << "Delta" << QStringList{u"DEL:D1"_s, u"DEL:D2"_s};
    QTest::newRow("one row down changes the child to the next file's") << "click=3 down"
                                                                       << "Gamma" << gammaFields(1, 5);
    QTest::newRow("a page down past the end: the last file's fields") << "pgdn"
                                                                      << "Gamma" << gammaFields(1, 5);
}

void tst_ListLink::childFollowsTheParentsHighlight()
{
    importDictionary(dictionary());
    auto w = fake(filesAndFields());
    w->open();
    // The child's own position is moved first: a new parent always brings its first row.
    w->post(1, ListEvent::ScrollDown);
    QFETCH(QString, steps);
    for (const QString &step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (step.startsWith(QLatin1String("click=")))
            w->click(0, step.mid(6).toInt());
        else if (step == QLatin1String("down"))
            w->post(0, ListEvent::ScrollDown);
        else
            w->post(0, ListEvent::PageDown);
    }
    QFETCH(QString, file);
    QFETCH(QStringList, fields);
    QCOMPARE(w->highlighted(0), file);
    QCOMPARE(w->names(1), fields);
    QCOMPARE(w->control(1).enabled, !fields.isEmpty());
    QCOMPARE(w->control(1).highlightedRow(), fields.isEmpty() ? 0 : steps.isEmpty() ? 2 : 1);
    QVERIFY(w->control(0).enabled);
    QVERIFY(w->window.buttonsEnabled);  // the buttons follow the files list, not the fields list
    if (fields.isEmpty())
        QVERIFY(FIE.FIELDNAME.isBlank());
    else
        QCOMPARE(FIE.FIELDNAME.str(), fields.at(w->control(1).highlightedRow() - 1).toStdString());
    QCOMPARE(w->list(1).loadedFor(), std::int64_t(FIL.SYSID));
}

void tst_ListLink::childScrolledToItsBottomKeepsToItsParent()
{
    importDictionary(dictionary());
    auto w = fake(filesAndFields());
    w->open();
    w->click(0, 4);  // Gamma: twelve fields, the first file by serial number
    QCOMPARE(w->names(1), gammaFields(1, 5));
    w->post(1, ListEvent::ScrollBottom);
    QCOMPARE(w->names(1), gammaFields(8, 12));
    QCOMPARE(w->control(1).highlighted, 5);
    w->post(1, ListEvent::ScrollDown);
    w->post(1, ListEvent::PageDown);
    QCOMPARE(w->names(1), gammaFields(8, 12));  // Alpha's fields follow in the key: never shown
    QCOMPARE(w->list(1).thumbPosition(), 100);
    w->post(1, ListEvent::PageUp);
    w->post(1, ListEvent::PageUp);
    w->post(1, ListEvent::PageUp);
    QCOMPARE(w->names(1), gammaFields(1, 5));
    QCOMPARE(w->highlighted(0), u"Gamma"_s);
}

void tst_ListLink::emptyParentTableLeavesEveryListEmpty_data()
{
    QTest::addColumn<bool>("chain");
    QTest::newRow("files and fields") << false;
    QTest::newRow("files and keys") << true;
}

void tst_ListLink::emptyParentTableLeavesEveryListEmpty()
{
    QFETCH(bool, chain);
    auto w = fake(chain ? filesAndKeys() : filesAndFields());
    w->open();
    for (std::size_t i = 0; i < w->controls.size(); ++i) {
        QVERIFY(w->list(int(i)).rows().empty());
        QVERIFY(!w->control(int(i)).enabled);
    }
    QVERIFY(!w->window.buttonsEnabled);
    w->post(0, ListEvent::ScrollBottom);
    w->controls.front()->pressAlertedKey(AlertedKey::Delete);
    QVERIFY(w->queue.run());
    QVERIFY(w->window.accepted.isEmpty());
}

void tst_ListLink::chainFollowsFilesAndKeys()
{
    importDictionary(dictionary());
    auto w = fake(filesAndKeys());
    w->open();
    // Alpha: its dynamic index comes first by name and has no components.
    QCOMPARE(w->names(1), (QStringList{u"Dyn"_s, u"KeyA"_s}));
    QCOMPARE(w->highlighted(1), u"Dyn"_s);
    QVERIFY(w->list(2).rows().empty());
    QVERIFY(!w->control(2).enabled);

    w->post(1, ListEvent::ScrollDown);  // KeyA: another key changes the components only
    QCOMPARE(w->names(2), (QStringList{u"ALP:A1"_s, u"ALP:A2"_s}));
    QVERIFY(w->control(2).enabled);
    QCOMPARE(w->highlighted(0), u"Alpha"_s);
    QCOMPARE(w->names(0), (QStringList{u"Alpha"_s, u"Beta"_s, u"Delta"_s, u"Gamma"_s}));

    w->click(0, 2);  // Beta: no keys, so no components either, in the same refresh
    QVERIFY(w->list(1).rows().empty() && w->list(2).rows().empty());
    QVERIFY(!w->control(1).enabled && !w->control(2).enabled);
    QCOMPARE(KEY.SYSID, std::int16_t(0));

    w->click(0, 4);  // Gamma: both children enabled again, on their first rows
    QCOMPARE(w->names(1), (QStringList{u"K1"_s, u"K2"_s}));
    QCOMPARE(w->highlighted(1), u"K1"_s);
    QCOMPARE(w->names(2), (QStringList{u"GAM:F01"_s, u"GAM:F02"_s}));
    QCOMPARE(w->highlighted(2), u"GAM:F01"_s);
    QVERIFY(w->control(1).enabled && w->control(2).enabled);
}

void tst_ListLink::downOnTheLastFileSendsBothChildrenToTheirFirstRows()
{
    importDictionary(dictionary());
    auto w = fake(filesAndKeys());
    w->open();
    w->click(0, 4);                     // Gamma, the last file
    w->post(1, ListEvent::ScrollDown);  // K2
    w->post(2, ListEvent::ScrollDown);  // its second component
    QCOMPARE(w->highlighted(1), u"K2"_s);
    QCOMPARE(w->highlighted(2), u"GAM:F04"_s);

    w->post(0, ListEvent::ScrollDown);  // on the last file: the highlight does not move
    QCOMPARE(w->highlighted(0), u"Gamma"_s);
    QCOMPARE(w->highlighted(1), u"K1"_s);
    QCOMPARE(w->highlighted(2), u"GAM:F01"_s);
    QCOMPARE(KFI.FIELDNAME.str(), std::string("GAM:F01"));
}

void tst_ListLink::returningAfterAnImportRebuildsEveryList()
{
    importDictionary(dictionary());
    auto w = fake(filesAndFields());
    w->open();
    w->click(0, 4);
    w->post(1, ListEvent::ScrollDown);     // GAM:F02
    importDictionary(dictionary(7, "G"));  // Gamma's fields are now G01..G07; the serial numbers hold
    w->frame->regainedFocus();
    QVERIFY(w->queue.run());
    QCOMPARE(w->highlighted(0), u"Gamma"_s);
    // Positioned on the first field at or after the highlighted name GAM:F02, for the file then
    // highlighted.
    QCOMPARE(w->names(1), (QStringList{u"GAM:G01"_s, u"GAM:G02"_s, u"GAM:G03"_s, u"GAM:G04"_s, u"GAM:G05"_s}));
    QCOMPARE(w->control(1).highlighted, 1);
    for (const BrowseRow &row : w->list(1).rows())
        QCOMPARE(row.cells.at(5), std::string("1"));  // FIE:FILEID
}

void tst_ListLink::childDoubleClickOnlyCopiesTheRowBack()
{
    importDictionary(dictionary());
    auto w = fake(filesAndFields());
    w->open();
    w->post(1, ListEvent::ScrollDown);
    clearRecord(FIE);
    const int redraws = w->window.redraws;
    for (AlertedKey key :
         {AlertedKey::DoubleClick, AlertedKey::Insert, AlertedKey::Delete, AlertedKey::CtrlEnter}) {
        w->controls.at(1)->pressAlertedKey(key);
        QVERIFY(w->queue.run());
    }
    QVERIFY(w->window.accepted.isEmpty());  // no button: only the files list has them
    QCOMPARE(FIE.FIELDNAME.str(), std::string("ALP:A2"));
    QCOMPARE(w->window.redraws, redraws + 1);  // one new selection for the double-click
    QCOMPARE(w->names(1), (QStringList{u"ALP:A1"_s, u"ALP:A2"_s, u"ALP:A3"_s}));

    w->controls.at(0)->pressAlertedKey(AlertedKey::DoubleClick);
    QVERIFY(w->queue.run());
    QCOMPARE(w->window.accepted, QStringList{QString::number(int(FrameButton::Change))});
}

void tst_ListLink::buttonsFetchEachListInTurn()
{
    importDictionary(dictionary());
    auto w = fake(filesAndFields());
    w->open();
    w->click(0, 4);
    w->post(1, ListEvent::ScrollDown);
    clearRecord(FIL);
    clearRecord(FIE);
    w->frame->buttonAccepted(FrameButton::Change);
    QCOMPARE(FIL.NAME.str(), std::string("Gamma"));
    QCOMPARE(FIL.DRIVER.str(), std::string("DRVX"));
    QCOMPARE(FIE.FIELDNAME.str(), std::string("GAM:F02"));
    QCOMPARE(FIE.SYSID, std::int16_t(2));  // read by the view: the row does not carry it
}

void tst_ListLink::namesStayWhileAnotherWindowUsesThem()
{
    importDictionary(dictionary());
    auto first = fake(filesAndFields());
    auto second = fake(filesAndFields());
    first->open();
    second->open();
    first->frame->closing();
    QCOMPARE(FILESOPENCOUNT, 1);
    QVERIFY(store::isFilterNameRegistered("FIE:FileID") && store::isFilterNameRegistered("FIL:SysID"));
    second->click(0, 3);  // the child's view is opened again with its filter text
    QVERIFY(second->list(1).filterError().empty());
    QCOMPARE(second->names(1), (QStringList{u"DEL:D1"_s, u"DEL:D2"_s}));
    second->frame->closing();
    QVERIFY(!store::isFilterNameRegistered("FIE:FileID"));
    QVERIFY(!store::isFilterNameRegistered("FIL:SysID"));
    QCOMPARE(FILESOPENCOUNT, 0);
    QCOMPARE(FIELDSOPENCOUNT, 0);
}

void tst_ListLink::unknownNameInAFilterIsAnError()
{
    importDictionary(dictionary());
    BrowseDefinition definition = filesAndFields();
    definition.lists.at(1).link.filterText = "FIE:FileID = KEY:SysID";  // a name no window registered
    auto w = fake(std::move(definition));
    w->open();
    QCOMPARE(w->list(1).filterError(),
             std::string("the filter \"FIE:FileID = KEY:SysID\" of the list over Fields cannot be read: "
                         "unknown name KEY:SysID"));
    QVERIFY(w->list(1).rows().empty());  // never the fields of every file
    QVERIFY(!w->control(1).enabled);
}

void tst_ListLink::keyFieldThumbFollowsTheThumbTable()
{
    QCOMPARE(ThumbTable::entry(1), std::string_view("  "));
    QCOMPARE(ThumbTable::entry(2), std::string_view("AF"));
    QCOMPARE(ThumbTable::entry(5), std::string_view("B "));
    QCOMPARE(ThumbTable::entry(66), std::string_view("QN"));
    QCOMPARE(ThumbTable::entry(67), std::string_view("R "));
    QCOMPARE(ThumbTable::entry(100), std::string_view("ZN"));
    QCOMPARE(ThumbTable::positionFor("1"), 2);  // digits sort after blanks, before letters
    QCOMPARE(ThumbTable::positionFor("255"), 2);
    QCOMPARE(ThumbTable::positionFor(" "), 0);     // stops at the first entry
    QCOMPARE(ThumbTable::positionFor("ZZ"), 100);  // no entry stops it
    QCOMPARE(textToNumber("AF"), 0L);
    QCOMPARE(textToNumber(" 12x"), 12L);

    importDictionary(dictionary());
    auto w = fake(keysBrowse());
    w->open();
    w->click(0, 3);
    w->click(0, 1);  // K1 of Gamma
    QCOMPARE(w->highlighted(0), u"K1"_s);
    QCOMPARE(w->names(1), (QStringList{u"GAM:F01"_s, u"GAM:F02"_s}));
    w->post(1, ListEvent::ScrollDown);
    QCOMPARE(w->list(1).thumbPosition(), 2);  // the new selection's search, not the scroll step's 100
    w->post(1, ListEvent::ScrollDown);        // on the last row: the scroll steps leave the thumb
    QCOMPARE(w->list(1).thumbPosition(), 2);
    QCOMPARE(w->control(1).thumbValue, 2.0);

    w->controls.at(1)->dragThumb(40);  // between: KFI:ORDER from the entry, that is 0
    QVERIFY(w->queue.run());
    QCOMPARE(w->highlighted(1), u"GAM:F01"_s);
    QCOMPARE(KFI.KEYID, KEY.SYSID);
}

void tst_ListLink::keysBrowseShowsEachKeysFile()
{
    importDictionary(dictionary());
    auto w = fake(keysBrowse());
    w->open();
    // Gamma's keys first: it is the first file imported, whatever its name.
    QCOMPARE(w->names(0), (QStringList{u"K1"_s, u"K2"_s, u"Dyn"_s, u"KeyA"_s}));
    QCOMPARE(w->list(0).rows().at(2).cells.at(0), std::string("ALP"));
    w->click(0, 3);
    QCOMPARE(FIL.NAME.str(), std::string("Alpha"));  // the "File:" line
    QVERIFY(w->list(1).rows().empty());              // a dynamic index has no components
    QVERIFY(!w->control(1).enabled);
    w->click(0, 4);
    QCOMPARE(w->names(1), (QStringList{u"ALP:A1"_s, u"ALP:A2"_s}));
    QVERIFY(w->control(1).enabled);

    // A key whose file is gone shows a blank prefix and a blank file name.
    test::sqlOnStore("DELETE FROM Files WHERE NAME = 'Alpha'");
    w->frame->regainedFocus();
    QVERIFY(w->queue.run());
    QCOMPARE(w->highlighted(0), u"KeyA"_s);
    QCOMPARE(w->list(0).rows().at(static_cast<std::size_t>(w->control(0).highlighted - 1)).cells.at(0),
             std::string());
    QVERIFY(FIL.NAME.isBlank());
}

QTEST_APPLESS_MAIN(tst_ListLink)
#include "tst_list_link.moc"
