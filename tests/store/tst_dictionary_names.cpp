// What the texts of a dictionary name: a component or a relation key by its part after the
// colon within its own file, whatever the length of the prefix; a "PRE:" by the whole prefix, or
// by FIL:PRE when no file has that whole prefix. And the side table of whole prefixes, used only
// while it fits the files.
#include "store/dictionary_names.h"
#include "store/internal/file_prefixes_table.h"
#include "support/test_support.h"

#include <QtTest>

using namespace schemix;
using Handle = DictionaryNames::Handle;
// Lets QtTest carry a list of handles in a data column.
Q_DECLARE_METATYPE(std::vector<Handle>)

namespace {

// Five files; handles are 100 + the file's index, fields and keys 10 * file + their index.
// Inscripcion and Curso both keep "CUR" in FIL:PRE; their components say which prefix is whole.
DictionaryNames sample(bool withKeptPrefix = false)
{
    DictionaryNames names;
    // The first number is the one that fields and keys refer to; the second is the handle that
    // lookups give back. Keeping the two apart in size shows at once if they are mixed up.
    names.addFile(1, 100, "Inscripcion", "CUR");
    names.addFile(2, 101, "Curso", "CUR");
    names.addFile(3, 102, "Cuenta", "CUR");
    names.addFile(4, 103, "Alumno", "ALU");
    names.addFile(5, 104, "Nada", "");
    names.addField(1, 10, "IdInscripcion");
    names.addField(1, 11, "Monto");
    names.addField(2, 20, "IdCurso");
    names.addField(2, 21, "Monto");
    names.addField(3, 30, "Numero");
    names.addField(3, 31, "Monto");
    // This label does two jobs: it shows that the whole prefix is ALUM, and the field must be
    // found by "Id" as well as by "ALUM:Id".
    names.addField(4, 40, "ALUM:Id");  // a label written with its prefix
    names.addField(5, 50, "Id");
    names.addField(9, 90, "Stray");  // a file that is not there
    names.addKey(1, 1, 10, "KeyInscripcion");
    names.addKey(2, 2, 20, "KeyCurso");
    names.addKey(3, 3, 30, "KeyNumero");
    // File 3 has a second key, so here the key's number, 4, differs from the file's number.
    names.addKey(3, 4, 31, "ByMonto");
    // The field is labelled "IdInscripcion": a component can vouch for a prefix although the case
    // of its label differs.
    names.addComponent(1, "CUR1:IDINSCRIPCION");
    // The sign is dropped before the prefix is taken. This spelling comes second, so "CUR1" from
    // the component above stays.
    names.addComponent(1, "-cur1:Monto");
    names.addComponent(2, "CURSO:IdCurso");
    names.addComponent(3, "CUR:Numero");
    names.addComponent(3, "CURX:Nothing");  // names no field: no witness
    names.addComponent(4, "ZZZZ:Monto");    // does not begin with FIL:PRE: no witness
    // File 3 would otherwise settle on CUR, so CUE7 can only come from the kept prefix.
    if (withKeptPrefix)
        names.addKeptPrefix(3, "CUE7");
    // Prefixes are settled from all that was added, so this comes after the last addition and
    // before the first lookup.
    names.complete();
    return names;
}

}  // namespace

// Most tests build the small dictionary of sample() and ask it for fields, keys, prefixes and
// files. The last one works on a database in memory instead, to see which kept prefixes are read
// back once the Files table has changed.
class tst_DictionaryNames : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void resolvesWithinTheFile_data();
    void resolvesWithinTheFile();
    void settlesWholePrefixes();
    void filesOfAPrefix_data();
    void filesOfAPrefix();
    void sideTableOnlyWhileItFits();
};

void tst_DictionaryNames::resolvesWithinTheFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isKey");
    // Handles are positive in this sample, so -1 cannot be mistaken for one.
    QTest::addColumn<int>("expected");  // -1: none
    QTest::newRow("a four-letter prefix") << "Inscripcion"
                                          << "CUR1:IDINSCRIPCION" << false << 10;
    QTest::newRow("a five-letter prefix") << "curso"
                                          << "CURSO:IdCurso" << false << 20;
    // Blanks, sign, prefix and case all have to be seen past to reach "Monto", handle 11.
    QTest::newRow("descending, other case") << "INSCRIPCION"
                                            << " -cur1:monto " << false << 11;
    QTest::newRow("ascending sign, no prefix") << "Cuenta"
                                               << "+Numero" << false << 30;
    // The prefix is Inscripcion's, but the lookup stays in the file it was given: the answer is
    // Curso's Monto, 21, and not 11.
    QTest::newRow("the same label in another file is that file's") << "Curso"
                                                                   << "CUR1:Monto" << false << 21;
    QTest::newRow("a label stored with its prefix") << "Alumno"
                                                    << "ALUM:Id" << false << 40;
    QTest::newRow("and without it") << "Alumno"
                                    << "Id" << false << 40;
    // Inscripcion does have this field, but a lookup in Cuenta must not wander there.
    QTest::newRow("a field of another file only") << "Cuenta"
                                                  << "CUR1:IdInscripcion" << false << -1;
    QTest::newRow("a relation's file text with blanks in front") << "   Cuenta"
                                                                 << "CUR:ByMonto" << true << 31;
    QTest::newRow("a relation key with a long prefix") << "Inscripcion"
                                                       << "CUR1:KeyInscripcion" << true << 10;
    QTest::newRow("a key of another file") << "Curso"
                                           << "KeyInscripcion" << true << -1;
    QTest::newRow("a file not in the dictionary") << "Profesor"
                                                  << "Id" << false << -1;
}

void tst_DictionaryNames::resolvesWithinTheFile()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(bool, isKey);
    QFETCH(int, expected);
    const DictionaryNames names = sample();
    // Two steps, as for a reader of the store: the file's name gives its handle, and the text is
    // then looked up within that file.
    const std::optional<Handle> owner = names.file(file.toStdString());
    std::optional<Handle> found;
    // Fields and keys share numbers in this sample (10 is both a field and a key), so the row has
    // to say which of the two is meant.
    if (owner)
        found = isKey ? names.key(*owner, text.toStdString()) : names.field(*owner, text.toStdString());
    QCOMPARE(found ? int(*found) : -1, expected);
}

void tst_DictionaryNames::settlesWholePrefixes()
{
    const DictionaryNames inferred = sample();
    QCOMPARE(inferred.wholePrefix(100), std::string_view("CUR1"));  // the first spelling met
    QCOMPARE(inferred.wholePrefix(101), std::string_view("CURSO"));
    // The components with CURX and ZZZZ have left no trace here.
    QCOMPARE(inferred.wholePrefix(102), std::string_view("CUR"));
    QCOMPARE(inferred.wholePrefix(103), std::string_view("ALUM"));  // from the field's label
    QCOMPARE(inferred.wholePrefix(104), std::string_view());
    const DictionaryNames kept = sample(true);
    QCOMPARE(kept.wholePrefix(102), std::string_view("CUE7"));  // what the import kept wins
    // A prefix kept for one file does not stop the others from being inferred.
    QCOMPARE(kept.wholePrefix(100), std::string_view("CUR1"));
}

void tst_DictionaryNames::filesOfAPrefix_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<std::vector<Handle>>("files");
    QTest::newRow("a whole prefix of four letters") << "CUR1" << std::vector<Handle>{100};
    QTest::newRow("of five, any case") << "curso" << std::vector<Handle>{101};
    // Inscripcion and Curso store CUR too, but a file that has it as its whole prefix goes first
    // and shuts them out.
    QTest::newRow("three letters that are a whole prefix too") << "CUR" << std::vector<Handle>{102};
    // "CUR9" is cut to "CUR", which is then compared with FIL:PRE, so Cuenta is in the list along
    // with the two longer prefixes.
    QTest::newRow("no whole prefix: the files of its first three letters")
        << "CUR9" << std::vector<Handle>{100, 101, 102};
    QTest::newRow("a label's prefix") << "Alum" << std::vector<Handle>{103};
    QTest::newRow("no prefix at all") << "" << std::vector<Handle>{104};
    QTest::newRow("none") << "XYZ" << std::vector<Handle>{};
}

void tst_DictionaryNames::filesOfAPrefix()
{
    QFETCH(QString, prefix);
    QFETCH(std::vector<Handle>, files);
    QCOMPARE(sample().filesWithPrefix(prefix.toStdString()), files);
}

void tst_DictionaryNames::sideTableOnlyWhileItFits()
{
    sqlite::Database db;
    QVERIFY(db.open(":memory:", sqlite::Database::OpenMode::CreateIfMissing));
    // Just the columns that the side table is checked against: number, label and short prefix.
    QVERIFY(db.exec("CREATE TABLE Files (SYSID INTEGER PRIMARY KEY, NAME TEXT, PRE TEXT);"
                    "INSERT INTO Files VALUES (1, 'Inscripcion', 'CUR'), (2, 'Curso', 'CUR'),"
                    " (3, 'Cuenta', 'CUE');"));
    using store::schema::filePrefixes;
    using store::schema::replaceFilePrefixes;
    sqlite::Status problem;
    // A database without the side table gives an empty list, which is different from no list: that
    // would mean a failure.
    const auto none = filePrefixes(db, problem);
    QVERIFY2(none && none->empty(), problem.message.c_str());

    // Written as given, though file 4 has no record and CUR2 does not begin with file 3's CUE. The
    // check is made on reading.
    QVERIFY(replaceFilePrefixes(
        db, {{1, "Inscripcion", "CUR1"}, {2, "Curso", "CURSO"}, {3, "Cuenta", "CUR2"}, {4, "Gone", "GON"}},
        problem));
    QVERIFY(db.exec("UPDATE Files SET NAME = 'Curso2' WHERE SYSID = 2"));
    const auto fitting = filePrefixes(db, problem);
    QVERIFY2(fitting, problem.message.c_str());
    // Curso has another label now, Cuenta another FIL:PRE, and file 4 is gone.
    QCOMPARE(int(fitting->size()), 1);
    // File 1 passes on all counts: its number exists, its label is the same and CUR1 begins with
    // its FIL:PRE, CUR.
    QCOMPARE(fitting->front().fileId, 1);
    QCOMPARE(fitting->front().prefix, std::string("CUR1"));

    // A table of the same name with other columns reads as empty, and the next replacement must
    // not trip over it.
    QVERIFY(db.exec("DROP TABLE FilePrefixes; CREATE TABLE FilePrefixes (something TEXT)"));
    const auto otherShape = filePrefixes(db, problem);
    QVERIFY(otherShape && otherShape->empty());
    QVERIFY(replaceFilePrefixes(db, {{1, "Inscripcion", "CUR1"}}, problem));
    QCOMPARE(int(filePrefixes(db, problem)->size()), 1);  // made afresh over it
}

QTEST_GUILESS_MAIN(tst_DictionaryNames)
#include "tst_dictionary_names.moc"
