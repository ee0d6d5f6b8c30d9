#include "import/txd_survey.h"

#include "import/classic_reader.h"
#include "import/declaration_reader.h"
#include "import/layout_chooser.h"
#include "import/line_stream.h"

#include <new>

namespace schemix::import {

namespace {

constexpr std::size_t kRecordWidth = 300;  // what the column rules see of a line

// Notes that a reader made a record, and keeps nothing.
class RecordNotice final : public RecordSink {
public:
    void addFile(const FilesRecord &) override { seen = true; }
    void addField(const FieldsRecord &) override { seen = true; }
    void addKey(const KeysRecord &) override { seen = true; }
    void addKeyField(const KeyFieldsRecord &) override { seen = true; }
    void addRelation(const RelationsRecord &) override { seen = true; }
    bool seen = false;
};

// With a layout requested, only that reader is run, and only until it has made a record; the
// chooser needs every line of the file.
class Surveyor {
public:
    explicit Surveyor(Layout requested)
        : m_choosing(requested == Layout::Auto), m_askClassic(requested == Layout::Classic),
          m_askDeclarations(requested == Layout::Declarations)
    {
        m_survey.layout = requested == Layout::Auto ? Layout::Classic : requested;
    }

    void run(LineStream &lines)
    {
        for (std::string_view line; !isSettled() && lines.next(line);)
            look(line);
        m_survey.readError = lines.readError();
        m_survey.outOfMemory = lines.outOfMemory();
        if (m_choosing) {
            m_chooser.finish();
            m_survey.layout = m_chooser.layout();
            m_survey.classicRecords = m_chooser.classicReading().madeRecords();
            m_survey.declarationRecords = m_chooser.declarationReading().madeRecords();
        } else {
            m_survey.classicRecords = m_classicSeen.seen;
            m_survey.declarationRecords = m_declarationsSeen.seen;
        }
    }
    const TxdSurvey &survey() const { return m_survey; }

private:
    void look(std::string_view line)
    {
        m_survey.anyLine = true;
        if (m_choosing)
            m_chooser.look(line);
        if (m_askClassic)
            m_classic.handleLine(line.substr(0, kRecordWidth));
        if (m_askDeclarations)
            m_declarations.handleLine(line);
    }
    // Nothing a later line holds can change the answer.
    bool isSettled() const
    {
        return !m_choosing && (!m_askClassic || m_classicSeen.seen)
               && (!m_askDeclarations || m_declarationsSeen.seen);
    }

    TxdSurvey m_survey;
    bool m_choosing;
    bool m_askClassic;
    bool m_askDeclarations;
    LayoutChooser m_chooser;
    RecordNotice m_classicSeen;
    RecordNotice m_declarationsSeen;
    ClassicReader m_classic{m_classicSeen};
    DeclarationReader m_declarations{m_declarationsSeen};
};

template <typename Source>
TxdSurvey survey(const Source &source, Layout requested) noexcept
{
    try {
        LineStream lines(source);
        Surveyor surveyor(requested);
        surveyor.run(lines);
        return surveyor.survey();
    } catch (...) {  // std::bad_alloc, the one failure to expect: the pass must never end the program
    }
    TxdSurvey failed;
    failed.outOfMemory = true;
    return failed;
}

}  // namespace

TxdSurvey surveyTxdFile(const std::string &path, Layout requested) noexcept
{
    return survey(path, requested);
}

TxdSurvey surveyTxdText(std::string_view bytes, Layout requested) noexcept
{
    return survey(bytes, requested);
}

}  // namespace schemix::import
