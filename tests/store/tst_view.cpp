// Views: key order without regard to case or trailing blanks and completed by SYSID, reading
// both ways, positions that survive a deleted record, joins and filters.
#include "store/globals.h"
#include "store/store_error.h"
#include "store/table.h"
#include "store/view.h"
#include "support/store_probe.h"
#include "support/store_test_case.h"
#include "support/test_support.h"

#include <QtTest>

using namespace schemix;
using namespace schemix::store;
using test::sqlOnStore;

namespace {

// The record goes through the shared buffer FIL, which still holds it afterwards. A QCOMPARE that
// fails in a helper leaves only the helper: the test is marked as failed but runs on.
void addFile(std::int16_t sysid, std::string_view name)
{
    test::fillFile(sysid, name);
    QCOMPARE(Files().add(), 0);
}

void addField(std::int16_t sysid, std::int16_t fileId, std::string_view name)
{
    // Clearing first keeps values of the record added or read before out of this one.
    clearRecord(FIE);
    FIE.SYSID = sysid;
    FIE.FILEID = fileId;
    FIE.FIELDNAME = name;
    QCOMPARE(Fields().add(), 0);
}

// The SYSIDs a view delivers reading forward from where it stands.
QList<int> readForward(View &view, const std::int16_t &sysid)
{
    // sysid refers to the field in the global buffer, which next() refills. Passed by value, it
    // would give the same number again and again. Any code other than 0 ends the loop, the end of
    // the view and an error alike.
    QList<int> ids;
    while (view.next() == 0)
        ids << sysid;
    return ids;
}

// Mirrors readForward(). When the view stands on a record, the first one delivered is the one
// before it.
QList<int> readBackward(View &view, const std::int16_t &sysid)
{
    QList<int> ids;
    while (view.previous() == 0)
        ids << sysid;
    return ids;
}

// The pointer is used without a check, so the name must be a key that the table defines.
const KeyDef &key(Table &table, const char *name) { return *table.def().key(name); }

}  // namespace

// Each test adds records through the table, opens a view on one key and reads it. The view
// delivers into the global buffers FIL and FIE, and some tests also steer it from there, by a
// start key or by a parent's SYSID in a filter. What is left in a buffer before a read can
// therefore matter.
class tst_View : public test::StoreTestCase {
    Q_OBJECT

private slots:
    void init()
    {
        // This init() hides the one of the base class, so the base has to be called, and before
        // any table is created.
        StoreTestCase::init();
        QCOMPARE(Files().create(), 0);
        QCOMPARE(Fields().create(), 0);
        QCOMPARE(Files().open(AccessMode::SharedReadWrite), 0);
        QCOMPARE(Fields().open(AccessMode::SharedReadWrite), 0);
    }

    void orderIgnoresCaseAndTrailingBlanks();
    void duplicatesEachHaveTheirPlace();
    void startsAtTheBuffersKey_data();
    void startsAtTheBuffersKey();
    void positionsSurviveADeletedRecord();
    void joinFillsTheSecondBuffer_data();
    void joinFillsTheSecondBuffer();
    void filters_data();
    void filters();
    void filterOnTheLeadingColumnReadsOneParentsRows_data();
    void filterOnTheLeadingColumnReadsOneParentsRows();
    void filterNamesAreCounted();
    void unknownNameIsReported();
};

void tst_View::orderIgnoresCaseAndTrailingBlanks()
{
    addFile(1, "beta");
    addFile(2, "ALPHA");
    addFile(3, "alpha   ");
    addFile(4, "Gamma");
    addFile(5, "Alpha");
    addFile(6, "  alpha");  // a leading blank counts
    View view(Files(), key(Files(), "FIL:FILENAMEKEY"));
    QCOMPARE(view.open(), 0);
    view.setToStart();
    // The three spellings of alpha are one and the same key, so SYSID decides: 2, 3, 5. Record 6
    // sorts ahead of them because of its leading blanks.
    QCOMPARE(readForward(view, FIL.SYSID), (QList<int>{6, 2, 3, 5, 1, 4}));
    QCOMPARE(view.next(), ErrorCode::RecordNotAvailable);
    QCOMPARE(FIL.NAME.str(), std::string("Gamma"));  // the buffer keeps the last record read
    view.setToEnd();
    QCOMPARE(readBackward(view, FIL.SYSID), (QList<int>{4, 1, 5, 3, 2, 6}));
    QCOMPARE(view.previous(), ErrorCode::RecordNotAvailable);
    view.setToStart();
    QCOMPARE(view.previous(), 0);  // from the start, reading backward begins at the last record
    QCOMPARE(FIL.SYSID, std::int16_t(4));
}

void tst_View::duplicatesEachHaveTheirPlace()
{
    QList<int> all;
    for (std::int16_t id = 1; id <= 40; ++id) {
        // Odd and even records differ only in case, so all forty share one key value and SYSID
        // alone orders them. A view that remembered just the name would repeat or skip records
        // here.
        addFile(id, id % 2 ? "same" : "SAME");
        all << id;
    }
    View view(Files(), key(Files(), "FIL:FILENAMEKEY"));
    QCOMPARE(view.open(), 0);
    QCOMPARE(readForward(view, FIL.SYSID), all);
    std::reverse(all.begin(), all.end());
    // The view stands on record 40 after the forward pass, so backward reading starts at 39. The
    // mid(1) drops the 40 from the reversed list.
    QCOMPARE(readBackward(view, FIL.SYSID), all.mid(1));  // from the last one read, backward
}

void tst_View::startsAtTheBuffersKey_data()
{
    QTest::addColumn<int>("fileId");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QList<int>>("forward");
    QTest::addColumn<QList<int>>("backward");
    QTest::newRow("equal name, other case") << 2 << QByteArray("B") << QList<int>{12, 13} << QList<int>{11, 10};
    // The place lies between b and c, where no record stands: 13 comes next going forward, 12
    // going backward.
    QTest::newRow("between two names") << 2 << QByteArray("bb") << QList<int>{13} << QList<int>{12, 11, 10};
    QTest::newRow("blank name: the file's first field")
        << 2 << QByteArray() << QList<int>{11, 12, 13} << QList<int>{10};
    QTest::newRow("past every field") << 9 << QByteArray() << QList<int>{} << QList<int>{13, 12, 11, 10};
}

void tst_View::startsAtTheBuffersKey()
{
    QFETCH(int, fileId);
    QFETCH(QByteArray, name);
    QFETCH(QList<int>, forward);
    QFETCH(QList<int>, backward);
    addField(10, 1, "Z");
    addField(11, 2, "a");
    addField(12, 2, "b");
    addField(13, 2, "c");
    View view(Fields(), key(Fields(), "FIE:FILEFOREIGNKEY"));
    clearRecord(FIE);
    FIE.FILEID = std::int16_t(fileId);
    FIE.FIELDNAME = name.toStdString();
    view.setAtBuffer();  // before open: the view begins there
    QCOMPARE(view.open(), 0);
    QCOMPARE(readForward(view, FIE.SYSID).mid(0, forward.size()), forward);
    // Reading has overwritten the buffer, so the key fields are set again. SYSID is not: in the
    // first row it still holds 13, yet 12 is not expected going backward. The start therefore lies
    // before the first record with an equal key, whatever SYSID the buffer has.
    FIE.FILEID = std::int16_t(fileId);
    FIE.FIELDNAME = name.toStdString();
    view.setAtBuffer();
    QCOMPARE(readBackward(view, FIE.SYSID), backward);
}

void tst_View::positionsSurviveADeletedRecord()
{
    addFile(1, "A");
    addFile(2, "B");
    addFile(3, "C");
    View view(Files(), key(Files(), "FIL:FILENAMEKEY"));
    QCOMPARE(view.open(), 0);
    // Before the first read there is no current record, and so no position.
    QCOMPARE(view.position(), std::string());
    QCOMPARE(view.next(), 0);
    QCOMPARE(view.next(), 0);
    const std::string atB = view.position();
    QVERIFY(!atB.empty() && atB.size() <= 255);
    // The view drops its current record, and position() is empty again as it was before reading.
    view.forgetCurrent();
    QCOMPARE(view.position(), std::string());

    QCOMPARE(view.reset(atB + std::string(40, ' ')), 0);  // as a list keeps it: blank-padded
    QCOMPARE(view.next(), 0);
    QCOMPARE(FIL.SYSID, std::int16_t(2));
    QCOMPARE(view.position(), atB);
    QCOMPARE(view.reset(atB), 0);
    QCOMPARE(view.previous(), 0);  // either direction returns the record at the position first
    QCOMPARE(FIL.SYSID, std::int16_t(2));

    sqlOnStore("DELETE FROM Files WHERE SYSID = 2");
    // reget() wants exactly the record at the position and fails once it is gone. reset() needs
    // only the place in the order, so with B deleted the next record is C and the previous one A.
    QCOMPARE(view.reget(atB), ErrorCode::RecordNotFound);
    QCOMPARE(view.reset(atB), 0);
    QCOMPARE(view.next(), 0);
    QCOMPARE(FIL.SYSID, std::int16_t(3));  // the nearest following record
    QCOMPARE(view.reset(atB), 0);
    QCOMPARE(view.previous(), 0);
    QCOMPARE(FIL.SYSID, std::int16_t(1));

    QCOMPARE(view.reset("not a position"), 0);  // never fails: the order starts again
    QCOMPARE(view.next(), 0);
    QCOMPARE(FIL.SYSID, std::int16_t(1));
    const std::string atA = view.position();
    // With the buffer cleared, the name A found below must have been filled in by reget().
    clearRecord(FIL);
    QCOMPARE(view.reget(atA), 0);
    QCOMPARE(FIL.NAME.str(), std::string("A"));
}

void tst_View::joinFillsTheSecondBuffer_data()
{
    QTest::addColumn<bool>("inner");
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QList<QByteArray>>("files");
    // The key orders the fields by name: 21, 22, 23. File 7 does not exist, so for 22 the buffer
    // must be blank and not still hold ONE from the record before.
    QTest::newRow("outer join clears the buffer for an orphan")
        << false << QList<int>{21, 22, 23} << QList<QByteArray>{"ONE", "", "TWO"};
    QTest::newRow("inner join leaves the orphan out")
        << true << QList<int>{21, 23} << QList<QByteArray>{"ONE", "TWO"};
}

void tst_View::joinFillsTheSecondBuffer()
{
    QFETCH(bool, inner);
    QFETCH(QList<int>, fields);
    QFETCH(QList<QByteArray>, files);
    addFile(1, "ONE");
    addFile(2, "TWO");
    addField(21, 1, "a");
    addField(22, 7, "b");  // its file is missing
    addField(23, 2, "c");
    View view(Fields(), key(Fields(), "FIE:FIELDNAMEKEY"));
    // The column list says which fields of the first table supply the key of the second:
    // FIE:FILEID is looked up as the SYSID in Files.
    view.join(Files(), Files().def().primaryKey(), {Fields().def().columnIndex("FIE:FILEID")}, inner);
    QCOMPARE(view.open(), 0);
    QList<int> seenFields;
    QList<QByteArray> seenFiles;
    FIL.NAME = "stale";
    while (view.next() == 0) {
        seenFields << FIE.SYSID;
        seenFiles << QByteArray::fromStdString(FIL.NAME.str());
    }
    QCOMPARE(seenFields, fields);
    QCOMPARE(seenFiles, files);
}

void tst_View::filters_data()
{
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("sysids");
    QTest::newRow("registered names, as a child list uses them")
        << QByteArray("FIE:FileID = FIL:SysID") << 0 << QList<int>{31, 32};
    QTest::newRow("field name, any case") << QByteArray("fie:fileid = 3") << 0 << QList<int>{33};
    QTest::newRow("text ignores trailing blanks")
        << QByteArray("FIE:FIELDNAME = 'b   '") << 0 << QList<int>{32};
    // Unlike the key order, which ignores case, a filter finds no match for B in a record named b.
    QTest::newRow("texts compare case by case") << QByteArray("FIE:FIELDNAME = 'B'") << 0 << QList<int>{};
    // The first part holds for record 33 only, the second for 32 and 33. Record 31, named a and in
    // file 2, fails both. Double quotes enclose a text just as single ones do.
    QTest::newRow("and, or, not, parentheses")
        << QByteArray("not (FIE:FILEID = 2) or FIE:FIELDNAME >= \"b\" AND FIE:FILEID <> 9") << 0
        << QList<int>{32, 33};
    QTest::newRow("comparisons") << QByteArray("FIE:SYSID > 31 AND FIE:SYSID <= 33 AND FIE:SYSID < 99") << 0
                                 << QList<int>{32, 33};
    QTest::newRow("negative literal") << QByteArray("FIE:SYSID > -1 and -5 < 0") << 0 << QList<int>{31, 32, 33};
    QTest::newRow("quote doubled in a literal") << QByteArray("FIE:MESSAGE = 'it''s'") << 0 << QList<int>{31};
    QTest::newRow("blank filter admits all") << QByteArray("   ") << 0 << QList<int>{31, 32, 33};
    QTest::newRow("pasted SQL") << QByteArray("x'; DROP TABLE Files; --") << int(ErrorCode::BadFilter)
                                << QList<int>{};
    QTest::newRow("pasted SQL after a comparison") << QByteArray("FIE:FIELDNAME = ''; DROP TABLE Files; --'")
                                                   << int(ErrorCode::BadFilter) << QList<int>{};
    QTest::newRow("unknown name") << QByteArray("NOSUCH = 1") << int(ErrorCode::BadFilter) << QList<int>{};
    QTest::newRow("missing operand") << QByteArray("FIE:FILEID =") << int(ErrorCode::BadFilter) << QList<int>{};
    QTest::newRow("unclosed parenthesis")
        << QByteArray("(FIE:FILEID = 1") << int(ErrorCode::BadFilter) << QList<int>{};
    QTest::newRow("unterminated text")
        << QByteArray("FIE:FIELDNAME = 'a") << int(ErrorCode::BadFilter) << QList<int>{};
    // The number inside would be a filter by itself, so it is the depth of 5000 that is refused,
    // with an error code and not by exhausting the stack.
    QTest::newRow("nesting past reason")
        << QByteArray(5000, '(') + "1" + QByteArray(5000, ')') << int(ErrorCode::BadFilter) << QList<int>{};
}

void tst_View::filters()
{
    QFETCH(QByteArray, filter);
    QFETCH(int, result);
    QFETCH(QList<int>, sysids);
    addField(31, 2, "a");
    clearRecord(FIE);
    FIE.SYSID = 31;
    QCOMPARE(Fields().fetch(Fields().def().primaryKey()), 0);
    // MESSAGE is set by SQL, where the doubled quote likewise stands for one: the record holds
    // it's.
    sqlOnStore("UPDATE Fields SET MESSAGE = 'it''s' WHERE SYSID = 31");
    addField(32, 2, "b");
    addField(33, 3, "c");
    // The function is called when the filter is evaluated, so it gives the value the buffer holds
    // at that moment, not the one at registration.
    registerFilterName("FIE:FileID", [] { return FilterValue{false, FIE.FILEID, {}}; });
    registerFilterName("FIL:SysID", [] { return FilterValue{false, FIL.SYSID, {}}; });
    FIL.SYSID = 2;

    View view(Fields(), key(Fields(), "FIE:FILEFOREIGNKEY"));
    QCOMPARE(view.setFilter(filter.toStdString()), result);
    QCOMPARE(view.open(), 0);
    // A refused filter is not applied in part: the view stays unfiltered and delivers all three
    // records, so the empty lists in those rows are not used.
    QCOMPARE(readForward(view, FIE.SYSID), (result ? QList<int>{31, 32, 33} : sysids));
    unregisterFilterName("FIE:FileID");
    unregisterFilterName("FIL:SysID");
    QCOMPARE(Files().recordCount(), 0);  // still there: no filter text reaches SQL
}

void tst_View::filterOnTheLeadingColumnReadsOneParentsRows_data()
{
    QTest::addColumn<QByteArray>("filter");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<int>("rowsLookedAt");  // rows the filter saw: those of file 2 only, when bound

    QTest::newRow("names bound to fields, forward")
        << QByteArray("Seen AND FIE:FileID = FIL:SysID") << false << 3;
    QTest::newRow("names bound to fields, backward")
        << QByteArray("Seen AND FIE:FileID = FIL:SysID") << true << 3;
    QTest::newRow("the sides swapped") << QByteArray("Seen AND FIL:SysID = FIE:FileID") << false << 3;
    QTest::newRow("a literal") << QByteArray("Seen AND FIE:FILEID = 2") << false << 3;
    // One side of an OR may hold without the file matching, so the file number cannot narrow the
    // reading: all 3 + 50 + 3 rows are looked at.
    QTest::newRow("under OR: no bound, every row is looked at")
        << QByteArray("Seen AND (FIE:FileID = FIL:SysID OR FIE:SYSID = 0)") << false << 56;
}

void tst_View::filterOnTheLeadingColumnReadsOneParentsRows()
{
    // File 1 gets the records 1 to 3, file 3 gets 4 to 53 and file 2 gets 54 to 56. In key order
    // file 2 lies between the others, so a missing bound shows at either end.
    int sysid = 1;
    for (int file : {1, 3, 2})
        for (int i = 0; i < (file == 3 ? 50 : 3); ++i)
            addField(static_cast<std::int16_t>(sysid++), static_cast<std::int16_t>(file),
                     "n" + std::to_string(i));
    int seen = 0;
    // Seen is true for every row and stands first in each filter, so it is called once per row
    // examined, even when the rest does not hold. That makes it a counter of rows read.
    FilterNameRegistration counter("Seen", [&] {
        ++seen;
        return FilterValue{false, 1, {}};
    });
    // Registered with a table and a column instead of a function, the name tells the view which
    // field it stands for. That lets the comparison limit the range of the key that is read.
    FilterNameRegistration child("FIE:FileID", Fields(), "FIE:FILEID");
    FilterNameRegistration parent("FIL:SysID", Files(), "FIL:SYSID");
    QFETCH(QByteArray, filter);
    QFETCH(bool, backward);
    QFETCH(int, rowsLookedAt);

    View view(Fields(), key(Fields(), "FIE:FILEFOREIGNKEY"));
    QCOMPARE(view.setFilter(filter.toStdString()), 0);
    QCOMPARE(view.open(), 0);
    FIL.SYSID = 2;
    const QList<int> ids = backward ? readBackward(view, FIE.SYSID) : readForward(view, FIE.SYSID);
    // The rows delivered are the same with or without a bound; only the count of rows looked at
    // tells the two apart.
    QCOMPARE(ids, backward ? (QList<int>{56, 55, 54}) : (QList<int>{54, 55, 56}));
    QCOMPARE(seen, rowsLookedAt);

    // The bound is read at each read: another parent in the buffer, and reading goes on there.
    if (filter.contains("FIL:SysID") && rowsLookedAt == 3 && !backward) {
        view.setToStart();
        QCOMPARE(view.next(), 0);
        QCOMPARE(FIE.SYSID, std::int16_t(54));
        // The view still stands on record 54 while the bound moves to file 1, whose rows lie
        // before it. Forward there is nothing left, and backward the first one met is file 1's
        // last, record 3.
        FIL.SYSID = 1;
        QCOMPARE(view.next(), int(ErrorCode::RecordNotAvailable));  // past file 1's rows already
        QCOMPARE(view.previous(), 0);
        QCOMPARE(FIE.SYSID, std::int16_t(3));
        FIL.SYSID = 3;
        QCOMPARE(view.next(), 0);  // from file 1's last row forward: file 3's first
        QCOMPARE(FIE.FILEID, std::int16_t(3));
        QCOMPARE(FIE.FIELDNAME.str(), std::string("n0"));
    }
}

void tst_View::filterNamesAreCounted()
{
    const std::string name = "KFi:KeyID";
    {
        FilterNameRegistration first(name, KeyFields(), "KFI:KEYID");
        {
            FilterNameRegistration second(name, KeyFields(), "KFI:KEYID");  // a second window of the kind
            QVERIFY(isFilterNameRegistered("KFI:KEYID"));
        }
        QVERIFY(isFilterNameRegistered(name));  // the first window still filters by it
        // A move hands over the one registration still held. The emptied object must not release
        // it a second time when the block ends.
        FilterNameRegistration moved(std::move(first));
        QVERIFY(isFilterNameRegistered(name));
    }
    QVERIFY(!isFilterNameRegistered(name));
    // A column the table does not have is refused in the constructor, and the name must not stay
    // registered after the exception.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, FilterNameRegistration("X", Files(), "FIL:NOSUCH"));
    QVERIFY(!isFilterNameRegistered("X"));
}

void tst_View::unknownNameIsReported()
{
    View view(Fields(), key(Fields(), "FIE:FILEFOREIGNKEY"));
    // FIE:FileID is a field of the view's own table and needs no registration. KEY:SysID belongs
    // to a table outside the view, and the message repeats it as it was typed.
    QCOMPARE(view.setFilter("FIE:FileID = KEY:SysID"), int(ErrorCode::BadFilter));
    QCOMPARE(lastError().driverText, std::string("unknown name KEY:SysID"));
}

QTEST_APPLESS_MAIN(tst_View)
#include "tst_view.moc"
