// What a schema cannot carry over of a dictionary: every finding of the fixtures that hold each
// kind, with what it is about, whether it blocks, and its words; and the lookups the writers
// take from the checks (a LIKE followed to its type, the fields of a key, the keys a relation
// joins).
#include "model/dictionary_checks.h"

#include "support/dictionary_fixture.h"
#include "support/test_support.h"

using namespace schemix;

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
    QByteArrayList lines;
    for (const model::Finding &finding : checks.findings()) {
        std::string subject;
        if (finding.relation)
            subject = "relation " + std::to_string(finding.relation->id);
        else
            subject = finding.file->label + "." + (finding.key ? finding.key->label : finding.field->label);
        lines << QByteArray::fromStdString(subject + (finding.blocks ? " blocks: " : ": ") + finding.text);
    }
    return lines;
}

} // namespace

void tst_DictionaryChecks::findsWhatCannotBeCarried_data()
{
    QTest::addColumn<QByteArray>("txd");
    QTest::addColumn<QByteArrayList>("findings");
    QTest::newRow("every type and failure") << QByteArray("writers/every_type.txd")
        << QByteArrayList{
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
    QTest::newRow("autonumbering beyond one whole number") << QByteArray("writers/key_rules.txd")
        << QByteArrayList{
               "Ledger.KeyEntry: autonumbered within its first component, not carried over",
               "Tally.KeyRef: autonumbered, but TAL:Ref holds no single whole number, not carried over",
           };
    // Numbers of any type join: only SQL tells their types apart.
    QTest::newRow("mixed number types") << QByteArray("writers/mixed_numbers.txd") << QByteArrayList{};
}

void tst_DictionaryChecks::findsWhatCannotBeCarried()
{
    QFETCH(QByteArray, txd);
    QFETCH(QByteArrayList, findings);
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(test::dataFile(txd.toStdString()));
    QVERIFY(dictionary);
    const model::DictionaryChecks checks(*dictionary);
    QCOMPARE(described(checks), findings);
}

void tst_DictionaryChecks::followsLikesKeysAndRelations()
{
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(test::dataFile("writers/every_type.txd"));
    QVERIFY(dictionary);
    const model::DictionaryChecks checks(*dictionary);
    const model::File &item = dictionary->files[0];
    const model::Field *farCode = item.fieldNamed("ITM:FarCode");
    QVERIFY(farCode);
    QCOMPARE(checks.likedField(item, "SUP:Name"), dictionary->files[1].fieldNamed("SUP:Name"));
    QCOMPARE(checks.valueType(*farCode)->word, "STRING");
    QCOMPARE(checks.valueType(*farCode)->number(0), 30);
    QVERIFY(!checks.valueType(*item.fieldNamed("ITM:Where")));  // a group holds no value of its own
    QVERIFY(checks.about(*item.fieldNamed("ITM:Code")).empty());

    const model::Key *keyCode = item.keyNamed("KeyCode");
    QVERIFY(keyCode);
    QCOMPARE(checks.componentFields(*keyCode),
             (std::vector<const model::Field *>{item.fieldNamed("ITM:Code"), item.fieldNamed("ITM:Added")}));
    QVERIFY(checks.componentFields(*item.keyNamed("KeyMissing")).empty());

    const model::Relation &first = dictionary->relations[0];
    QCOMPARE(checks.parentFile(first), &item);
    QCOMPARE(checks.parentKey(first), item.keyNamed("KeyItemNo"));
    QCOMPARE(checks.childKey(first), dictionary->files[1].keyNamed("KeySupItem"));
    QVERIFY(!checks.blocking(first));
    QCOMPARE(checks.blocking(dictionary->relations[4])->check, model::Check::RelationFileMissing);
}

QTEST_GUILESS_MAIN(tst_DictionaryChecks)
#include "tst_dictionary_checks.moc"
