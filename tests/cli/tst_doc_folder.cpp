// The folder doc writes into: a table of what it may already hold (nothing, the last run's pages
// with their manifest, pages of a version that kept no manifest, files of someone else) and what
// it holds after a run that writes index.html and Customer.html, or, when it is refused, that
// nothing in it changed.
#include "cli/doc_folder.h"

#include "support/test_support.h"

#include <QTest>

#include <fstream>
#include <map>

namespace fs = std::filesystem;
using schemix::cli::DocFolder;
using schemix::test::ScratchDirectory;

namespace {

// "name=content"; a content of <html>, <md> or <js> is a page of that kind with our marker.
std::string contentOf(const QString &spec)
{
    const QString content = spec.section(u'=', 1);
    if (content == u"<html>"_qs)
        return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
               "<meta name=\"generator\" content=\"schemix-cli 0.1\"/>\n<title>Old</title>\n</head>\n</html>\n";
    if (content == u"<md>"_qs)
        return "<!-- generator: schemix-cli 0.1 -->\n\n# Old\n";
    if (content == u"<js>"_qs)
        return "// written by schemix-cli 0.1\nwindow.x = 1;\n";
    return content.toStdString();
}

std::map<std::string, std::string> filesIn(const fs::path &folder)
{
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::directory_iterator(folder)) {
        std::string content = "(folder)";
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            content.assign(std::istreambuf_iterator<char>(in), {});
        }
        files.emplace(entry.path().filename().string(), content);
    }
    return files;
}

}  // namespace

class tst_DocFolder : public QObject {
    Q_OBJECT
private slots:
    void init() { schemix::test::failOnUnexpectedWarnings(); }
    void keepsOnlyItsOwnPages_data();
    void keepsOnlyItsOwnPages();
};

void tst_DocFolder::keepsOnlyItsOwnPages_data()
{
    QTest::addColumn<QStringList>("before");  // "name=content", "dir/" for a folder; empty: no folder at all
    QTest::addColumn<bool>("made");           // the folder exists before the run
    QTest::addColumn<QString>("refusal");     // a text of the refusal; empty when it is written
    QTest::addColumn<QStringList>("after");   // its files once written, the manifest aside

    const QStringList written{u"Customer.html"_qs, u"index.html"_qs};
    const QString manifest = QString::fromUtf8(schemix::cli::kDocManifest.data());
    QTest::newRow("missing folder") << QStringList() << false << QString() << written;
    QTest::newRow("empty folder") << QStringList() << true << QString() << written;
    QTest::newRow("ours, with a manifest: a page no longer written goes")
        << QStringList{manifest + u"=# ours\nindex.html\nGone.html\nGone.svg\n"_qs, u"index.html=old"_qs,
                       u"Gone.html=old"_qs, u"Gone.svg=old"_qs}
        << true << QString() << written;
    QTest::newRow("ours, a manifest naming a file already gone")
        << QStringList{manifest + u"=# ours\nVanished.html\n"_qs} << true << QString() << written;
    QTest::newRow("ours, from a version without a manifest")
        << QStringList{u"index.html=<html>"_qs, u"Old.html=<html>"_qs, u"Old.md=<md>"_qs,
                       u"Old.svg=<svg/>"_qs, u"search.js=<js>"_qs}
        << true << QString() << written;
    QTest::newRow("a foreign file beside a manifest")
        << QStringList{manifest + u"=# ours\nindex.html\n"_qs, u"index.html=old"_qs, u"notes.txt=mine"_qs}
        << true << u"holds files Schemix did not write (notes.txt)"_qs << QStringList();
    QTest::newRow("pages without the marker and no manifest")
        << QStringList{u"index.html=<html><head><title>Someone's</title></head></html>"_qs} << true
        << u"holds files Schemix did not write (index.html)"_qs << QStringList();
    QTest::newRow("a picture without its marked page")
        << QStringList{u"Old.html=<html>"_qs, u"Lone.svg=<svg/>"_qs} << true << u"(Lone.svg)"_qs
        << QStringList();
    QTest::newRow("a folder inside") << QStringList{u"index.html=<html>"_qs, u"images/"_qs} << true
                                     << u"(images)"_qs << QStringList();
    QTest::newRow("a manifest naming a file outside the folder")
        << QStringList{manifest + u"=../elsewhere.html\n"_qs} << true << u"names ../elsewhere.html"_qs
        << QStringList();
}

void tst_DocFolder::keepsOnlyItsOwnPages()
{
    QFETCH(QStringList, before);
    QFETCH(bool, made);
    QFETCH(QString, refusal);
    QFETCH(QStringList, after);
    ScratchDirectory scratch;
    const fs::path folder = scratch.file("site");
    if (made)
        fs::create_directory(folder);
    for (const QString &spec : before) {
        if (spec.endsWith(u'/'))
            fs::create_directory(folder / spec.chopped(1).toStdString());
        else
            scratch.write("site/" + spec.section(u'=', 0, 0).toStdString(), contentOf(spec));
    }
    const auto filesBefore = made ? filesIn(folder) : std::map<std::string, std::string>();

    std::string problem;
    std::optional<DocFolder> opened = DocFolder::open(folder, &problem);
    if (!refusal.isEmpty()) {
        QVERIFY(!opened);
        QVERIFY2(QString::fromStdString(problem).contains(refusal), problem.c_str());
        QVERIFY2(QString::fromStdString(problem).contains(u"nothing was written or deleted"_qs,
                                                          Qt::CaseInsensitive),
                 problem.c_str());
        QVERIFY(filesIn(folder) == filesBefore);
        return;
    }
    QVERIFY2(opened, problem.c_str());
    QVERIFY2(opened->write("index.html", "new index", &problem), problem.c_str());
    QVERIFY2(opened->write("Customer.html", "new page", &problem), problem.c_str());
    QVERIFY2(opened->finish(&problem), problem.c_str());
    QCOMPARE(opened->written(), std::size_t(2));

    auto files = filesIn(folder);
    const std::string manifest = files[std::string(schemix::cli::kDocManifest)];
    files.erase(std::string(schemix::cli::kDocManifest));
    QStringList names;
    for (const auto &[name, content] : files)
        names.append(QString::fromStdString(name));
    QCOMPARE(names, after);
    QCOMPARE(files["index.html"], std::string("new index"));
    QVERIFY2(manifest.find("\nCustomer.html\nindex.html\n") != std::string::npos, manifest.c_str());

    // The next run takes the folder for its own and removes what it no longer writes.
    opened = DocFolder::open(folder, &problem);
    QVERIFY2(opened, problem.c_str());
    QVERIFY2(opened->write("index.html", "newer index", &problem), problem.c_str());
    QVERIFY2(opened->finish(&problem), problem.c_str());
    files = filesIn(folder);
    QCOMPARE(files.size(), std::size_t(2));
    QVERIFY(files.count("index.html") && !files.count("Customer.html"));
}

QTEST_GUILESS_MAIN(tst_DocFolder)
#include "tst_doc_folder.moc"
