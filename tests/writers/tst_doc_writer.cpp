// Documentation pages: golden files of every page in both formats on a classic and a
// later-layout dictionary (the diagrams checked apart, as valid SVG, since only Graphviz decides
// their coordinates), HTML pages that parse and fetch nothing, texts that would be markup
// escaped, and page names safe for any file system.
#include "writers/doc_writer.h"

#include "support/dictionary_fixture.h"
#include "support/test_support.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <map>
#include <set>
#include <sstream>

using namespace schemix;
namespace fs = std::filesystem;

class tst_DocWriter : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void matchesGolden_data();
    void matchesGolden();
    void everyLinkResolves_data();
    void everyLinkResolves();
    void escapesMarkup();
    void namesPagesSafely();
};

namespace {

using Pages = std::map<std::string, std::string>;

std::optional<Pages> pagesOf(const model::Dictionary &dictionary, writers::DocFormat format,
                             const writers::DocOptions &options = {})
{
    Pages pages;
    std::string problem;
    const bool written = writers::writeDocumentation(
        dictionary, format,
        [&](const std::string &name, const std::string &content) {
            return pages.emplace(name, content).second;  // a name given twice is a fault
        },
        options, &problem);
    if (!written) {
        qWarning("%s", problem.c_str());
        return std::nullopt;
    }
    return pages;
}

bool parsesAsXml(const std::string &text, QString &why)
{
    QXmlStreamReader xml(QByteArray::fromStdString(text));
    while (!xml.atEnd())
        xml.readNext();
    why = xml.errorString() + u" at line "_qs + QString::number(xml.lineNumber());
    return !xml.hasError();
}

// A page that opens from disk: no style sheet or picture to fetch, no script but the site's own
// beside it, and no address but the SVG name space.
bool fetchesNothing(const std::string &page)
{
    QString text = QString::fromStdString(page);
    for (const char *script : {"search-index.js", "search.js", "tables.js"})
        text.remove(u"<script src=\""_qs + QLatin1String(script) + u"\" defer=\"defer\"></script>"_qs);
    return !text.contains(u"<script"_qs) && !text.contains(u"<link"_qs) && !text.contains(u" src="_qs)
           && text.count(u"http"_qs) == text.count(u"http://www.w3.org/2000/svg"_qs);
}

// Every page in one text; each diagram replaced by a mark after it was checked to parse.
std::string joined(const Pages &pages, bool &diagramsParse)
{
    static const QRegularExpression inlineSvg(u"<svg [^>]*>.*?</svg>"_qs,
                                              QRegularExpression::DotMatchesEverythingOption);
    std::string all;
    diagramsParse = true;
    for (const auto &[name, content] : pages) {
        QString why;
        all += "==> " + name + " <==\n";
        if (name.ends_with(".svg")) {
            diagramsParse = diagramsParse && parsesAsXml(content, why);
            all += "(diagram)\n";
            continue;
        }
        QString text = QString::fromStdString(content);
        for (const auto &match : inlineSvg.globalMatch(text))
            diagramsParse = diagramsParse && parsesAsXml(match.captured().toStdString(), why);
        text.replace(inlineSvg, u"<svg>(diagram)</svg>"_qs);
        all += text.toStdString();
    }
    return all;
}

}  // namespace

void tst_DocWriter::matchesGolden_data()
{
    QTest::addColumn<QByteArray>("txd");  // under tests/data; empty: the bundled sample
    QTest::addColumn<bool>("html");
    QTest::addColumn<QByteArray>("golden");
    const QByteArray later("import/later/order_entry.txd");
    QTest::newRow("classic sample, markdown")
        << QByteArray() << false << QByteArray("bundled_sample.doc-markdown.expected");
    QTest::newRow("classic sample, html")
        << QByteArray() << true << QByteArray("bundled_sample.doc-html.expected");
    QTest::newRow("later layout, markdown")
        << later << false << QByteArray("order_entry.doc-markdown.expected");
    QTest::newRow("later layout, html") << later << true << QByteArray("order_entry.doc-html.expected");
    // Prefixes of three, four and five letters, two beginning alike: every key and relation
    // resolves, and the fields read alike whether the labels were written with the prefix or not.
    for (const char *layout : {"classic", "later"})
        QTest::newRow(qPrintable(QStringLiteral("long prefixes, %1, markdown").arg(QLatin1String(layout))))
            << QByteArray("import/") + layout + "/long_prefixes.txd" << false
            << QByteArray("long_prefixes.doc-markdown.expected");
}

void tst_DocWriter::matchesGolden()
{
    QFETCH(QByteArray, txd);
    QFETCH(bool, html);
    QFETCH(QByteArray, golden);
    test::ScratchDirectory scratch;
    auto dictionary = test::importedDictionary(txd.isEmpty() ? test::bundledSample()
                                                             : test::dataFile(txd.toStdString()));
    QVERIFY(dictionary);
    // The store keeps the TXD file's name and the import's time; the time is pinned for the pages.
    QCOMPARE(QString::fromStdString(dictionary->source.txdName),
             QString::fromStdString(
                 (txd.isEmpty() ? test::bundledSample() : fs::path(txd.toStdString())).filename().string()));
    QVERIFY2(QDateTime::fromString(QString::fromStdString(dictionary->source.imported), Qt::ISODate).isValid(),
             dictionary->source.imported.c_str());
    dictionary->source.imported = "2026-01-02T03:04:05Z";
    const auto pages = pagesOf(*dictionary, html ? writers::DocFormat::Html : writers::DocFormat::Markdown);
    QVERIFY(pages);
    QCOMPARE(pages->count(html ? "index.html" : "index.md"), std::size_t(1));
    for (const auto &[name, content] : *pages) {
        if (!html || !name.ends_with(".html"))
            continue;
        QString why;
        QVERIFY2(parsesAsXml(content, why), qPrintable(QString::fromStdString(name) + u": "_qs + why));
        QVERIFY2(fetchesNothing(content), name.c_str());
    }
    bool diagramsParse = false;
    const std::string all = joined(*pages, diagramsParse);
    QVERIFY(diagramsParse);
    QVERIFY(test::matchesGolden(all, golden.toStdString()));
}

// The anchors a page offers: ids in HTML; in Markdown the anchors of its headings, a repeated
// one numbered as renderers do.
std::set<std::string> anchorsOf(const std::string &page, bool html)
{
    std::set<std::string> anchors;
    if (html) {
        static const QRegularExpression id(u" id=\"([^\"]*)\""_qs);
        for (const auto &match : id.globalMatch(QString::fromStdString(page)))
            anchors.insert(match.captured(1).replace(u"&amp;"_qs, u"&"_qs).toStdString());
        return anchors;
    }
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t hashes = line.find_first_not_of('#');
        if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ')
            continue;
        std::string text;  // the heading as it renders: escapes undone
        for (std::size_t i = hashes + 1; i < line.size(); ++i)
            if (line[i] != '\\' || ++i < line.size())
                text += line[i];
        const std::string base = writers::headingAnchor(text);
        std::string anchor = base;
        for (int n = 1; !anchors.insert(anchor).second; ++n)
            anchor = base + "-" + std::to_string(n);
    }
    return anchors;
}

void tst_DocWriter::everyLinkResolves_data()
{
    QTest::addColumn<QByteArray>("txd");
    QTest::addColumn<bool>("html");
    QTest::addColumn<bool>("wholeDiagram");  // drawn on the index, or left out for links to each file's
    for (const bool html : {false, true})
        QTest::addRow("later layout, %s, the whole diagram left out", html ? "html" : "markdown")
            << QByteArray("import/later/order_entry.txd") << html << false;
    for (const char *txd :
         {"", "import/later/order_entry.txd", "import/classic/long_prefixes.txd", "lint/types_differ.txd"})
        for (const bool html : {false, true})
            QTest::addRow("%s, %s", *txd ? txd : "classic sample", html ? "html" : "markdown")
                << QByteArray(txd) << html << true;
}

// Every link of every page names a page that was written and, after '#', an anchor on it.
void tst_DocWriter::everyLinkResolves()
{
    QFETCH(QByteArray, txd);
    QFETCH(bool, html);
    QFETCH(bool, wholeDiagram);
    test::ScratchDirectory scratch;
    const auto dictionary = test::importedDictionary(txd.isEmpty() ? test::bundledSample()
                                                                   : test::dataFile(txd.toStdString()));
    QVERIFY(dictionary);
    writers::DocOptions options;
    if (!wholeDiagram)
        options.readableFiles = dictionary->files.size() - 1;
    const auto pages = pagesOf(*dictionary, html ? writers::DocFormat::Html : writers::DocFormat::Markdown,
                               options);
    QVERIFY(pages);
    const std::string &index = pages->at(html ? "index.html" : "index.md");
    QCOMPARE(index.find("is left out") == std::string::npos, wholeDiagram);
    if (html)
        QCOMPARE(index.find("Customer.html#diagram") == std::string::npos, wholeDiagram);
    static const QRegularExpression htmlLink(u"href=\"([^\"]*)\""_qs);
    static const QRegularExpression markdownLink(u"\\]\\(([^)]*)\\)"_qs);
    std::map<std::string, std::set<std::string>> anchors;
    for (const auto &[name, content] : *pages)
        anchors[name] = anchorsOf(content, html);
    int links = 0;
    for (const auto &[name, content] : *pages) {
        if (name.ends_with(".js") || name.ends_with(".svg"))
            continue;
        for (const auto &match : (html ? htmlLink : markdownLink).globalMatch(QString::fromStdString(content))) {
            const std::string target = match.captured(1).replace(u"&amp;"_qs, u"&"_qs).toStdString();
            const std::size_t hash = target.find('#');
            const std::string page = hash == 0 ? name : target.substr(0, hash);
            QVERIFY2(pages->count(page), (name + " links to " + target + ", which was not written").c_str());
            if (hash != std::string::npos)
                QVERIFY2(anchors[page].count(target.substr(hash + 1)),
                         (name + " links to " + target + ", which has no such anchor").c_str());
            ++links;
        }
    }
    QVERIFY(links > 0);
    if (!html)
        return;
    // The search index's links too: each to the page and anchor of what it finds.
    static const QRegularExpression indexLink(u"^\\[\"[a-z]+\",\"[^\"]*\",\"([^\"]*)\""_qs,
                                              QRegularExpression::MultilineOption);
    int found = 0;
    for (const auto &match : indexLink.globalMatch(QString::fromStdString(pages->at("search-index.js")))) {
        const std::string target = match.captured(1).toStdString();
        const std::size_t hash = target.find('#');
        QVERIFY2(hash != std::string::npos && pages->count(target.substr(0, hash))
                     && anchors[target.substr(0, hash)].count(target.substr(hash + 1)),
                 target.c_str());
        ++found;
    }
    QVERIFY(found > 0);
}

void tst_DocWriter::escapesMarkup()
{
    model::Dictionary dictionary;
    model::File file;
    file.label = "Odd|File";
    file.prefix = "O*";
    file.fields.push_back({1, "Tick`s", "STRING(<5>)", "@s5", "a|b *c* `d` <e> & _f_ [g](h) \\", "#help"});
    file.fields.push_back({2, "Q\"u\\o<t\xc3\xa9>", "LONG", "", "", ""});
    dictionary.files.push_back(file);
    dictionary.resolveNames();

    const auto markdown = pagesOf(dictionary, writers::DocFormat::Markdown);
    QVERIFY(markdown);
    const std::string &mdPage = markdown->at("Odd_File.md");
    QVERIFY(mdPage.find("# Odd\\|File (O\\*)") != std::string::npos);
    QVERIFY(
        mdPage.find(
            "| O\\*:Tick\\`s | STRING(\\<5\\>) | @s5 | a\\|b \\*c\\* \\`d\\` \\<e\\> \\& \\_f\\_ \\[g\\](h) \\\\ | \\#help |")
        != std::string::npos);
    QVERIFY(markdown->at("index.md").find("[Odd\\|File](Odd_File.md)") != std::string::npos);

    const auto html = pagesOf(dictionary, writers::DocFormat::Html);
    QVERIFY(html);
    const std::string &htmlPage = html->at("Odd_File.html");
    QVERIFY(htmlPage.find("<td>a|b *c* `d` &lt;e&gt; &amp; _f_ [g](h) \\</td>") != std::string::npos);
    QVERIFY(htmlPage.find("<code>STRING(&lt;5&gt;)</code>") != std::string::npos);
    // The search index holds the names as JavaScript strings, each linking to its row's anchor
    // (punctuation dropped, letters beyond ASCII kept).
    const std::string &index = html->at("search-index.js");
    QVERIFY2(index.find(
                 "[\"field\",\"O*:Q\\\"u\\\\o\\u003ct\xc3\xa9>\",\"Odd_File.html#field-oquot\xc3\xa9\",\"Odd|File\"]")
                 != std::string::npos,
             index.c_str());
    QVERIFY(htmlPage.find("<tr id=\"field-oquot\xc3\xa9\"><td>O*:Q&quot;u\\o&lt;t\xc3\xa9&gt;</td>")
            != std::string::npos);
    QString why;
    QVERIFY2(parsesAsXml(htmlPage, why), qPrintable(why));
}

void tst_DocWriter::namesPagesSafely()
{
    model::Dictionary dictionary;
    for (const char *label : {"Orders", "ORDERS", "index", "../etc", "Caf\xc3\xa9", ""}) {
        model::File file;
        file.label = label;
        dictionary.files.push_back(file);
    }
    QCOMPARE(writers::pageNames(dictionary),
             (std::vector<std::string>{"Orders", "ORDERS-2", "index-2", "___etc", "Caf__", "file"}));
}

QTEST_GUILESS_MAIN(tst_DocWriter)
#include "tst_doc_writer.moc"
