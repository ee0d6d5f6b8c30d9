// Relations diagrams: which files a neighbourhood holds, the DOT and Mermaid texts (golden files
// on a classic and a later-layout dictionary), the SVG that Graphviz lays out in-process, and
// labels that would break the markup of either text.
#include "writers/diagram_writer.h"
#include "writers/diagram_layout.h"
#include "writers/diagram_svg.h"

#include "support/dictionary_fixture.h"
#include "support/store_probe.h"
#include "support/test_support.h"

#include <QXmlStreamReader>

#include <sstream>

using namespace schemix;
using namespace Qt::StringLiterals;

// Dictionaries become relation graphs through RelationMap, either whole or around one file, and
// the graphs become DOT, Mermaid or SVG text. The tests look at a graph directly, compare its text
// with a golden file, or read the SVG back as XML. initTestCase imports two dictionaries once for
// the tests that share them; other tests import their own or build one in memory, calling
// resolveNames before they make the map. One test draws the same neighbourhood by two routes, from
// the whole dictionary and straight from the store, and expects equal text.
class tst_DiagramWriter : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void initTestCase();
    void neighbourhood_data();
    void neighbourhood();
    void missingFileIsANode();
    void neighbourhoodReadAlone_data();
    void neighbourhoodReadAlone();
    void matchesGolden_data();
    void matchesGolden();
    void boxRows_data();
    void boxRows();
    void svgIsLaidOut();
    void unconnectedFilesMakeNoColumn();
    void escapesMarkup();

private:
    // Both stay empty until initTestCase fills them. The tests dereference them unchecked, which
    // holds because QtTest runs no test function after initTestCase has failed.
    std::optional<model::Dictionary> m_sample;
    std::optional<model::Dictionary> m_later;
};

namespace {

// The labels keep the order of the nodes, so comparing the lists also checks that order.
QStringList nodeLabels(const model::RelationGraph &graph)
{
    QStringList labels;
    for (const model::GraphNode &node : graph.nodes)
        labels << QString::fromStdString(node.label);
    return labels;
}

// SVG parses as XML; returns the number of <g class="node"> and all texts, each between "|".
int svgNodes(const std::string &svg, QString &texts)
{
    QXmlStreamReader xml(QByteArray::fromStdString(svg));
    int nodes = 0;
    // The leading bar gives the first text a bar on both sides too. A search for "|PK|" then
    // matches a whole text and not a part of a longer one.
    texts = u"|"_s;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"g"
            && xml.attributes().value(QLatin1String("class")) == QLatin1String("node"))
            ++nodes;
        // readElementText undoes the XML escapes, so the result compares with plain labels, and it
        // moves the reader on to the closing tag. An element nested inside the text counts as an
        // error and ends in the -1 below.
        if (xml.isStartElement() && xml.name() == u"text")
            texts += xml.readElementText() + u'|';
    }
    // No graph has -1 nodes, so a caller that compares the count also fails on an SVG that does
    // not parse.
    return xml.hasError() ? -1 : nodes;
}

}  // namespace

void tst_DiagramWriter::initTestCase()
{
    {
        // The inner block ends this scratch directory before the next one is made, so the two
        // never exist together. The imported dictionary outlives it.
        test::ScratchDirectory scratch;
        m_sample = test::importedDictionary(test::bundledSample());
    }
    test::ScratchDirectory scratch;
    m_later = test::importedDictionary(test::dataFile("import/later/order_entry.txd"));
    QVERIFY(m_sample && m_later);
}

void tst_DiagramWriter::neighbourhood_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("relations");
    QTest::newRow("depth 0 is the file alone") << 0 << QStringList{u"Member"_s} << 0;
    QTest::newRow("depth 1: parents, then children")
        << 1 << QStringList{u"Member"_s, u"MemberType"_s, u"Loan"_s, u"Reservation"_s} << 3;
    // The list goes outwards from the centre: Member, then the three files at depth 1, then Copy,
    // Fine and Book, which only depth 2 reaches. The count of 7 takes in every relation between
    // these files, not just those that touch Member.
    QTest::newRow("depth 2 adds their neighbours and the relations among all of them")
        << 2 << QStringList{u"Member"_s, u"MemberType"_s, u"Loan"_s, u"Reservation"_s,
                            u"Copy"_s,   u"Fine"_s,       u"Book"_s}
        << 7;
}

void tst_DiagramWriter::neighbourhood()
{
    QFETCH(int, depth);
    QFETCH(QStringList, files);
    QFETCH(int, relations);
    const model::RelationMap map(*m_sample);
    // The name is given in lower case while the expected label is Member, so this also relies on a
    // lookup that ignores case.
    const model::RelationGraph graph = map.neighbourhood(*m_sample->fileNamed("member"), depth);
    QCOMPARE(nodeLabels(graph), files);
    QCOMPARE(int(graph.edges.size()), relations);
    QVERIFY(graph.centred);
    // An edge holds indexes into the graph's nodes. Each parent index has to lead to the file its
    // relation names, or the lines would be drawn between the wrong boxes.
    for (const model::GraphEdge &edge : graph.edges)
        QVERIFY(model::sameLabel(graph.nodes[edge.parent].label, edge.relation->parentFile));
}

void tst_DiagramWriter::missingFileIsANode()
{
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(test::dataFile("writers/every_type.txd"));
    QVERIFY(dictionary);
    const model::RelationMap map(*dictionary);
    const model::RelationGraph whole = map.whole();
    // Nowhere is named by a relation but is no file of the dictionary. It comes after the real
    // files, and its node has a label but a null file, which code that walks the nodes has to
    // allow for.
    QCOMPARE(nodeLabels(whole), (QStringList{u"Item"_s, u"Supplier"_s, u"Empty"_s, u"Nowhere"_s}));
    QVERIFY(!whole.nodes[3].file);
    // Relations that cannot be mapped still get an edge each; none is dropped.
    QCOMPARE(whole.edges.size(), dictionary->relations.size());
    QCOMPARE(map.mostConnected()->label, "Item");
}

void tst_DiagramWriter::neighbourhoodReadAlone_data()
{
    QTest::addColumn<QString>("txd");
    QTest::addColumn<QString>("sql");  // run on the store once imported, as another program may
    // An empty sql column means that the store is read just as the import left it.
    for (const std::filesystem::path &txd : test::dictionaryFixtures())
        QTest::newRow(txd.filename().string().c_str()) << QString::fromStdString(txd.string()) << QString();
    // Relations that name their files in other cases, with blanks around, or name no file; a
    // second file of a label that only the first answers to.
    const QString names = QString::fromStdString(test::dataFile("diagram/relation_names.txd").string());
    QTest::newRow("relation names") << names << QString();
    // The new relations are inserted in the order 7, 8, 6, so insertion order and SYSID order
    // differ. Relation 6 has the same file on both sides once case and blanks are set aside, and
    // relation 8 has a child name of nothing but blanks.
    QTest::newRow("relation names, changed")
        << names
        << u"INSERT INTO Files (SYSID, NAME, PRE) VALUES (9, 'DEPOT ', 'DUP');"
           "INSERT INTO Relations (SYSID, PARENTFILE, CHILDFILE, PARENTKEY, CHILDKEY) VALUES "
           "(7, '  van', 'Region   ', 'VAN:KeyVanNo', 'REG:KeyRegNo'), (8, 'Depot', '   ', '', ''),"
           "(6, 'Garage ', ' GARAGE', '', '');"_s;
}

// A neighbourhood read without the rest of the dictionary draws exactly what the whole
// dictionary draws, around every file and at every depth.
void tst_DiagramWriter::neighbourhoodReadAlone()
{
    QFETCH(QString, txd);
    QFETCH(QString, sql);
    test::ScratchDirectory scratch;
    auto whole = test::importedDictionary(txd.toStdString());
    // Some fixtures are not meant to import whole. They have no complete dictionary to compare
    // with, so they are skipped and do not fail.
    if (!whole)
        QSKIP("not a dictionary that imports whole");
    if (!sql.isEmpty()) {
        // Taken now because whole is replaced below.
        const std::size_t relations = whole->relations.size();
        // The order matters: the program's own stores are closed, the SQL changes the file, and
        // only then is the dictionary read again, so that whole describes the changed store.
        store::closeAllStores();
        test::sqlOnStore(sql.toStdString());
        std::string problem;
        whole = model::readDictionary(store::storeFileName(), &problem);
        QVERIFY2(whole, problem.c_str());
        // Shows that the added relations really arrived. Without it, an insert that had no effect
        // would leave the row testing the same as the unchanged one.
        QVERIFY(whole->relations.size() > relations);
    }
    const model::RelationMap map(*whole);
    // Two graphs count as equal when writeDot gives the same text for both.
    const auto dot = [](const model::RelationGraph &graph) {
        std::ostringstream out;
        writers::writeDot(out, graph);
        return out.str();
    };
    // Both sides look the file up by its label and not by the loop's own entry. When two files
    // share a label, both must settle on the same one.
    for (const model::File &file : whole->files)
        for (const int depth : {0, 1, 2}) {
            std::string problem;
            const auto around = model::readNeighbourhood(store::storeFileName(), file.label, depth, &problem);
            // An empty result means that reading failed and problem says why; a label that is not
            // there is told apart by the found flag.
            QVERIFY2(around, problem.c_str());
            QVERIFY(around->found);
            const std::string expected = dot(map.neighbourhood(*whole->fileNamed(file.label), depth));
            QCOMPARE(dot(around->graph), expected);
        }
    std::string problem;
    // An unknown label is no error: the call succeeds, found is false and the graph has no nodes.
    const auto none = model::readNeighbourhood(store::storeFileName(), "NoSuchFile", 1, &problem);
    QVERIFY2(none, problem.c_str());
    QVERIFY(!none->found && none->graph.nodes.empty());
}

void tst_DiagramWriter::matchesGolden_data()
{
    QTest::addColumn<QByteArray>("txd");     // under tests/data; empty: the bundled sample
    QTest::addColumn<QByteArray>("centre");  // empty: the whole dictionary
    QTest::addColumn<bool>("mermaid");
    QTest::addColumn<QByteArray>("golden");
    const QByteArray later("import/later/order_entry.txd");
    QTest::newRow("classic, whole, dot")
        << QByteArray() << QByteArray("") << false << QByteArray("bundled_sample.dot-whole.expected");
    QTest::newRow("classic, whole, mermaid")
        << QByteArray() << QByteArray("") << true << QByteArray("bundled_sample.mermaid-whole.expected");
    QTest::newRow("classic, Book at depth 1, dot")
        << QByteArray() << QByteArray("Book") << false << QByteArray("bundled_sample.dot-book.expected");
    QTest::newRow("later, whole, dot")
        << later << QByteArray("") << false << QByteArray("order_entry.dot-whole.expected");
    QTest::newRow("later, Orders at depth 1, mermaid")
        << later << QByteArray("Orders") << true << QByteArray("order_entry.mermaid-orders.expected");
    // Prefixes of three, four and five letters, two beginning alike: every file shows its key
    // fields and every relation joins its files, the same in both layouts.
    for (const char *layout : {"classic", "later"})
        QTest::newRow(qPrintable(QStringLiteral("long prefixes, %1, whole, dot").arg(QLatin1String(layout))))
            << QByteArray("import/") + layout + "/long_prefixes.txd" << QByteArray("") << false
            << QByteArray("long_prefixes.dot-whole.expected");
}

void tst_DiagramWriter::matchesGolden()
{
    QFETCH(QByteArray, txd);
    QFETCH(QByteArray, centre);
    QFETCH(bool, mermaid);
    QFETCH(QByteArray, golden);
    // Declared outside the block because the reference below may bind to it. It is filled only for
    // a dictionary that initTestCase has not already loaded.
    std::optional<model::Dictionary> other;
    if (!txd.isEmpty() && txd != "import/later/order_entry.txd") {
        test::ScratchDirectory scratch;
        other = test::importedDictionary(test::dataFile(txd.toStdString()));
        QVERIFY(other);
    }
    // A freshly imported dictionary comes first, then an empty path selects the bundled sample,
    // and what remains is the later-layout one. For long_prefixes.txd this is other; for
    // order_entry.txd it is m_later.
    const model::Dictionary &dictionary = other ? *other : txd.isEmpty() ? *m_sample : *m_later;
    const model::RelationMap map(dictionary);
    const model::RelationGraph graph = centre.isEmpty()
                                           ? map.whole()
                                           : map.neighbourhood(*dictionary.fileNamed(centre.toStdString()), 1);
    std::ostringstream out;
    if (mermaid)
        writers::writeMermaid(out, graph);
    else
        writers::writeDot(out, graph);
    QVERIFY(test::matchesGolden(out.str(), golden.toStdString()));
}

namespace {

// Parent (PAR) with its key Id; Child (CHI) whose primary key (ParentId, Id) is the child key of
// the relation from Parent, of which only ParentId pairs with the parent key (PK FK), and a
// second relation's child key on Code (FK); Wide (WID) with 20 fields, its primary key on the 18th.
model::Dictionary markedDictionary()
{
    model::Dictionary dictionary;
    model::File parent;
    parent.id = 1;
    parent.label = "Parent";
    parent.prefix = "PAR";
    parent.fields = {{1, "PAR:Id", "LONG", "", "", ""}};
    parent.keys = {{1, "KeyId", "KEY", {"PAR:Id"}, false, true, false, false, true}};
    model::File child;
    child.id = 2;
    child.label = "Child";
    child.prefix = "CHI";
    // Id stands before ParentId here but after it in the primary key. The order of the file and
    // the order of the key therefore give different rows, and boxRows can tell which one was used.
    child.fields = {{2, "CHI:Id", "LONG", "", "", ""},
                    {3, "CHI:Note", "STRING(30)", "", "", ""},
                    {4, "CHI:ParentId", "LONG", "", "", ""},
                    {5, "CHI:Code", "STRING(4)", "", "", ""}};
    child.keys = {{2, "KeyIdParent", "KEY", {"CHI:ParentId", "CHI:Id"}, false, true, false, false, true},
                  {3, "ByCode", "KEY", {"CHI:Code"}, false, false, false, false, false}};
    model::File wide;
    wide.id = 3;
    wide.label = "Wide";
    wide.prefix = "WID";
    // The ids run from 11 to 30, clear of the ids 1 to 5 used by the other two files.
    for (int i = 1; i <= 20; ++i)
        wide.fields.push_back({10 + i, "WID:F" + std::to_string(i), "BYTE", "", "", ""});
    wide.keys = {{4, "KeyF18", "KEY", {"WID:F18"}, false, true, false, false, true}};
    dictionary.files = {parent, child, wide};
    dictionary.relations = {{1, "Parent", "Child", "PAR:KeyId", "CHI:KeyIdParent", 'C', 'R'},
                            {2, "Parent", "Child", "PAR:KeyId", "CHI:ByCode", ' ', ' '}};
    // Comes last because the keys and relations refer to fields and files by name, and those must
    // all be in place first.
    dictionary.resolveNames();
    return dictionary;
}

}  // namespace

void tst_DiagramWriter::boxRows_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("fields");
    QTest::addColumn<QStringList>("rows");  // "marks|name|type"
    // The choice travels through the table as an int, a type QtTest already knows, and boxRows
    // casts it back.
    const int all = int(writers::FieldChoice::All), keys = int(writers::FieldChoice::Keys);
    QTest::newRow("every field in file order; a primary-key component of a child key is both")
        << QByteArray("Child") << all
        << QStringList{u"PK|Id|LONG"_s, u"|Note|STRING(30)"_s, u"PK FK|ParentId|LONG"_s,
                       u"FK|Code|STRING(4)"_s};
    // The primary key lists ParentId before Id, so the rows swap places compared with the file
    // order above. Note belongs to no key and disappears.
    QTest::newRow("the key fields: the primary key's first, then the others'")
        << QByteArray("Child") << keys
        << QStringList{u"PK FK|ParentId|LONG"_s, u"PK|Id|LONG"_s, u"FK|Code|STRING(4)"_s};
    QTest::newRow("a field of no relation's child key is no foreign key")
        << QByteArray("Parent") << all << QStringList{u"PK|Id|LONG"_s};
    // Of the 20 fields the first ten stay, and F18 stays for its key. That leaves out F11 to F17,
    // F19 and F20, which are the 9 of the last row.
    QStringList cut;
    for (int i = 1; i <= 10; ++i)
        cut << u"|F%1|BYTE"_s.arg(i);
    cut << u"PK|F18|BYTE"_s << u"|and 9 more|"_s;
    QTest::newRow("a long list keeps its key fields and says how many are left out")
        << QByteArray("Wide") << all << cut;
}

void tst_DiagramWriter::boxRows()
{
    QFETCH(QByteArray, file);
    QFETCH(int, fields);
    QFETCH(QStringList, rows);
    const model::Dictionary dictionary = markedDictionary();
    const model::RelationMap map(dictionary);
    const model::RelationGraph graph = map.whole();
    const auto node = std::find_if(graph.nodes.begin(), graph.nodes.end(),
                                   [&](const model::GraphNode &n) { return n.label == file.toStdString(); });
    QVERIFY(node != graph.nodes.end());
    const writers::BoxText box = writers::boxText(*node, static_cast<writers::FieldChoice>(fields));
    QStringList seen;
    // An empty part still leaves its bar, so a field without marks starts with one, and the
    // closing row about left-out fields has neither marks nor a type.
    for (const writers::BoxRow &row : box.rows)
        seen << QString::fromStdString(row.marks + '|' + row.name + '|' + row.type);
    QCOMPARE(seen, rows);
    QVERIFY(box.marked);
}

void tst_DiagramWriter::svgIsLaidOut()
{
    const model::RelationMap map(*m_sample);
    const model::RelationGraph graph = map.whole();
    writers::DiagramOptions options;
    // The callback supplies the link target for a file, so Member has to come out as the href
    // Member.html checked at the end.
    options.linkOf = [](const model::File &file) { return file.label + ".html"; };
    std::string problem;
    const auto svg = writers::diagramSvg(graph, options, &problem);
    QVERIFY2(svg, problem.c_str());
    QString texts;
    QCOMPARE(svgNodes(*svg, texts), int(graph.nodes.size()));
    // The texts are joined in document order, so this one search checks that the title is followed
    // directly by the marks, name and type of the first row.
    QVERIFY(texts.contains(u"|Member (MEM)|PK|MemberNo|LONG|"));
    QVERIFY(svg->find("<a href=\"Member.html\">") != std::string::npos);
}

// Files without relations are groups of their own, packed into a picture about as wide as it is
// high rather than one column or one row.
void tst_DiagramWriter::unconnectedFilesMakeNoColumn()
{
    model::Dictionary dictionary;
    // Each file has its own label and prefix and there are no relations, so the layout has 40
    // separate groups to place.
    for (int i = 1; i <= 40; ++i) {
        model::File file;
        file.id = i;
        file.label = "Lonely" + std::to_string(i);
        file.prefix = "L" + std::to_string(i);
        file.fields = {{i, file.prefix + ":Id", "LONG", "", "", ""}};
        dictionary.files.push_back(file);
    }
    dictionary.resolveNames();
    const model::RelationMap map(dictionary);
    const auto layout = writers::layOut(map.whole());
    QVERIFY(layout);
    // Forty boxes in one column would give a ratio far below 0.5, and in one row far above 2.5.
    const double aspect = layout->width / layout->height;
    QVERIFY2(aspect > 0.5 && aspect < 2.5, qPrintable(QString::number(aspect)));
}

// A label holding the characters that end or open markup in DOT's HTML labels, DOT strings and
// Mermaid labels still comes out as the same text.
void tst_DiagramWriter::escapesMarkup()
{
    model::Dictionary dictionary;
    model::File parent;
    // The label is really A<b>&"c\N. In a DOT string \N stands for the node's name, so left
    // unescaped it would be replaced and not shown.
    parent.label = "A<b>&\"c\\N";
    parent.prefix = "P#";
    parent.fields.push_back({1, "Id", "LONG", "", "", ""});
    parent.keys.push_back({1, "Key<1>", "KEY", {"Id"}, false, true, true, false, true});
    model::File child;
    child.label = "Child";
    dictionary.files = {parent, child};
    // The relation's key names match no key of either file, so its label has to come from the
    // relation's own text. The backslash at the end would escape the closing quote of a DOT string
    // if it were written as it is.
    dictionary.relations.push_back({1, parent.label, "Child", "Key\"1\\", "K", 'C', ' '});
    dictionary.resolveNames();
    const model::RelationMap map(dictionary);
    const model::RelationGraph graph = map.whole();

    std::ostringstream mermaid;
    writers::writeMermaid(mermaid, graph);
    // Mermaid writes its character codes between # and a semicolon, so the # of the prefix has to
    // be escaped as well and becomes #35; here. The backslash stays as it is.
    QVERIFY(mermaid.str().find("A#lt;b#gt;#amp;#quot;c\\N (P#35;)") != std::string::npos);

    std::string problem;
    const auto svg = writers::diagramSvg(graph, {}, &problem);
    QVERIFY2(svg, problem.c_str());
    QString texts;
    // Exactly two nodes means that no character of the label ended its node early or opened
    // another.
    QCOMPARE(svgNodes(*svg, texts), 2);
    // svgNodes has already undone the XML escapes, so the text is compared with the label as it
    // was put in. On failure all texts are printed.
    QVERIFY2(texts.contains(u"|A<b>&\"c\\N (P#)|"), qPrintable(texts));
    QVERIFY2(texts.contains(u"|Key\"1\\|"), qPrintable(texts));
}

// Graphviz lays out the SVG without a window system, so a QCoreApplication is enough here too.
QTEST_GUILESS_MAIN(tst_DiagramWriter)
#include "tst_diagram_writer.moc"
