// What a schema cannot carry over of a dictionary: every finding of the fixtures that hold each
// kind, with what it is about, whether it blocks, and its words; and the lookups the writers
// take from the checks (a LIKE followed to its type, the fields of a key, the keys a relation
// joins).
#include "model/dictionary_checks.h"

#include "support/dictionary_fixture.h"
#include "support/test_support.h"

using namespace schemix;

// One test compares the complete list of findings for a fixture, turned into text by described();
// the other asks the lookups directly and compares the pointers they return with the dictionary's
// own records.
class tst_DictionaryChecks : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void findsWhatCannotBeCarried_data();
    void findsWhatCannotBeCarried();
    void followsLikesKeysAndRelations();
};

namespace {

// "Item.KeyMissing blocks: the component ITM:Nowhere names no field of Item"
QByteArrayList described(const model::DictionaryChecks &checks)
{
    // Keeps the order in which the checks report, so the expected lists depend on that order as
    // well as on the words.
    QByteArrayList lines;
    for (const model::Finding &finding : checks.findings()) {
        // A relation is named by its id, a key or field by its file and label, and anything else
        // by the file alone. The relation is tested first because the other branches read
        // finding.file, which must be set whenever no relation is.
        std::string subject;
        if (finding.relation)
            subject = "relation " + std::to_string(finding.relation->id);
        else if (finding.key || finding.field)
            subject = finding.file->label + "." + (finding.key ? finding.key->label : finding.field->label);
        else
            subject = finding.file->label;
        // The word "blocks" comes from the flag and not from the finding's text, so a finding that
        // changes from a warning to a blocking one fails the comparison even if its wording stays.
        lines << QByteArray::fromStdString(subject + (finding.blocks ? " blocks: " : ": ") + finding.text);
    }
    return lines;
}

}  // namespace

// Each row names a fixture by its path below the test data and lists all its findings. The
// expected order is files, then fields, keys and relations, with Item before Empty among the
// fields and keys.
void tst_DictionaryChecks::findsWhatCannotBeCarried_data()
{
    QTest::addColumn<QByteArray>("txd");
    QTest::addColumn<QByteArrayList>("findings");
    // One relation can have several findings: relation 3 is listed first for its short child key,
    // which blocks, and then for its delete rule, which does not.
    QTest::newRow("every type and failure")
        << QByteArray("writers/every_type.txd")
        << QByteArrayList{
               "Empty: no primary key",
               "Item.ITM:Lost blocks: the type it names is not in the dictionary",
               "Item.ITM:Shelf blocks: a type this program does not know",
               "Item.ITM:Cut: the declared type is cut short in the store",
               "Empty.EMP:Odd blocks: a type this program does not know",
               "Item.KeyMissing blocks: the component ITM:Nowhere names no field of Item",
               "Item.DynItem blocks: built at run time",
               "Empty.KeyNothing blocks: the component EMP:Nothing names no field of Empty",
               "relation 1: delete rule C may be CASCADE or CLEAR, not carried over",
               "relation 2: update rule C may be CASCADE or CLEAR, not carried over",
               "relation 3 blocks: the child key has fewer components than the parent key",
               "relation 3: delete rule X is no rule this program knows",
               "relation 4 blocks: the parent key allows duplicates",
               "relation 5 blocks: the file Nowhere is not in the dictionary",
               "relation 6 blocks: the key ITM:KeyNone is not a key of Item",
           };
    // Two STRING fields of different length already count as declared with different types, as
    // STRING(6) and STRING(8) show, yet the relation is not blocked.
    QTest::newRow("autonumbering beyond one whole number")
        << QByteArray("writers/key_rules.txd")
        << QByteArrayList{
               "Ledger.KeyEntry: autonumbered within its first component, not carried over",
               "Tally.KeyRef: autonumbered, but TAL:Ref holds no single whole number, not carried over",
               "relation 3: the fields TAL:Ref (STRING(6)) and LED:Voucher (STRING(8)) are declared with different types",
           };
    // Numbers of any type join (nothing blocks), but a reader is told where the types differ.
    QTest::newRow("mixed number types")
        << QByteArray("writers/mixed_numbers.txd")
        << QByteArrayList{
               "relation 2: the fields GRA:ChiNo (DECIMAL(3)) and CHI:ChiNo (DECIMAL(4)) are declared with different types",
               "relation 3: the fields CHI:ChiNo (DECIMAL(4)) and PAR:ParNo (LONG) are declared with different types",
               "relation 4: the fields CHI:Amount (LONG) and PAR:Amount (DECIMAL(7,2)) are declared with different types",
               "relation 5: the fields CHI:Rate (DECIMAL(5,2)) and PAR:Rate (SREAL) are declared with different types",
               "relation 6: the fields CHI:Small (REAL) and PAR:Small (SHORT) are declared with different types",
               "relation 7: the fields CHI:Both (SREAL) and PAR:Amount (DECIMAL(7,2)) are declared with different types",
               "relation 8: the fields CHI:Both (SREAL) and PAR:ParNo (LONG) are declared with different types",
               "relation 9: the fields CHI:Name (CSTRING(21)) and PAR:Name (STRING(20)) are declared with different types",
               "relation 10: the fields CHI:Slots (LONG) and PAR:Slots (LONG,DIM(2)) are declared with different types",
           };
}

void tst_DictionaryChecks::findsWhatCannotBeCarried()
{
    QFETCH(QByteArray, txd);
    QFETCH(QByteArrayList, findings);
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(test::dataFile(txd.toStdString()));
    // Stops the test here if the import gave nothing, before the dictionary is dereferenced.
    QVERIFY(dictionary);
    // The findings point at files, keys and relations of the dictionary, so it has to outlive the
    // checks; declared first, it is destroyed after them.
    const model::DictionaryChecks checks(*dictionary);
    // Compares the lists as a whole: a finding that is missing, added, moved or reworded fails the
    // row.
    QCOMPARE(described(checks), findings);
}

void tst_DictionaryChecks::followsLikesKeysAndRelations()
{
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(test::dataFile("writers/every_type.txd"));
    QVERIFY(dictionary);
    const model::DictionaryChecks checks(*dictionary);
    // The positions follow the fixture: Item is its first file, and the second holds the SUP
    // fields. Reordering the files in the fixture would break the lookups below.
    const model::File &item = dictionary->files[0];
    const model::Field *farCode = item.fieldNamed("ITM:FarCode");
    QVERIFY(farCode);
    // Compares addresses, so the lookup must return the dictionary's own field and not an equal
    // copy. The name belongs to another file than the one passed in.
    QCOMPARE(checks.likedField(item, "SUP:Name"), dictionary->files[1].fieldNamed("SUP:Name"));
    QCOMPARE(checks.valueType(*farCode)->word, "STRING");
    // Together with the word this reads as STRING(30); the numbers of a type are counted from 0.
    QCOMPARE(checks.valueType(*farCode)->number(0), 30);
    QVERIFY(!checks.valueType(*item.fieldNamed("ITM:Where")));  // a group holds no value of its own
    // A field with nothing to report gives an empty result; ITM:Code accordingly has no line in
    // the expected findings of this fixture.
    QVERIFY(checks.about(*item.fieldNamed("ITM:Code")).empty());

    const model::Key *keyCode = item.keyNamed("KeyCode");
    QVERIFY(keyCode);
    const auto components = checks.componentFields(*keyCode);
    // The fields must come in the order of the key's components, Code before Added. The
    // parentheses around the expected vector keep the comma in its braces from splitting the
    // macro's arguments.
    QCOMPARE(std::vector<const model::Field *>(components.begin(), components.end()),
             (std::vector<const model::Field *>{item.fieldNamed("ITM:Code"), item.fieldNamed("ITM:Added")}));
    // This key names ITM:Nowhere, which is no field of Item. The result is then empty, so a caller
    // has to allow for a key without component fields.
    QVERIFY(checks.componentFields(*item.keyNamed("KeyMissing")).empty());

    const model::Relation &first = dictionary->relations[0];
    QCOMPARE(checks.parentFile(first), &item);
    QCOMPARE(checks.parentKey(first), item.keyNamed("KeyItemNo"));
    QCOMPARE(checks.childKey(first), dictionary->files[1].keyNamed("KeySupItem"));
    // Relation 1 does have a finding, about its delete rule, but one that does not block, and
    // blocking() must pass over it.
    QVERIFY(!checks.blocking(first));
    // Index 4 is the relation with id 5, the one whose file Nowhere is not in the dictionary.
    QCOMPARE(checks.blocking(dictionary->relations[4])->check, model::Check::RelationFileMissing);
}

// Makes a main() that needs no display; the moc output follows because the Q_OBJECT class lives in
// this source file.
QTEST_GUILESS_MAIN(tst_DictionaryChecks)
#include "tst_dictionary_checks.moc"
