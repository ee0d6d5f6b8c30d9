#include "import/txd_survey.h"

#include "import/classic_reader.h"
#include "import/declaration_reader.h"
#include "import/layout_chooser.h"
#include "import/line_stream.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <new>
#include <system_error>
#include <utility>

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
    // `bytes`: about how many the file holds.
    Surveyor(Layout requested, KeepReading keep, std::uint64_t bytes)
        : m_choosing(requested == Layout::Auto), m_askClassic(requested == Layout::Classic),
          m_askDeclarations(requested == Layout::Declarations)
    {
        m_survey.layout = requested == Layout::Auto ? Layout::Classic : requested;
        if (m_choosing && keep == KeepReading::Yes)
            m_chooser.keepReadings(bytes);
    }

    void run(LineStream &lines)
    {
        for (std::string_view line; !isSettled() && lines.next(line);)
            look(line);
        noteEnd(lines);
        finishRun();
    }

    // The same with the declaration reader's reading of the chooser on a thread of its own, over
    // a stream of `source` of its own, while this thread runs the column rules: the two readings
    // of a file take about as long each. When the column rules make sense of the file, the
    // declaration reading cannot change the choice, and stops where it is.
    template <typename Source>
    void runChoosingApart(LineStream &lines, const Source &source)
    {
        std::atomic<bool> settled{false};
        const auto declarations = [this, &source, &settled] {
            LineStream own(source);
            for (std::string_view line; !settled.load(std::memory_order_relaxed) && own.next(line);)
                m_chooser.lookDeclarations(line);
            return std::pair<int, bool>{own.readError(), own.outOfMemory()};
        };
        std::future<std::pair<int, bool>> other;
        try {
            other = std::async(std::launch::async, declarations);
        } catch (const std::system_error &) {
            run(lines);  // no thread: both readings in one pass
            return;
        }
        for (std::string_view line; lines.next(line);) {
            m_survey.anyLine = true;
            m_chooser.lookClassic(line);
        }
        noteEnd(lines);
        // Only a reading of the whole file settles the choice.
        if (m_survey.isComplete() && m_chooser.classicSettles())
            settled = true;
        const auto [readError, outOfMemory] = other.get();  // rethrows what it threw
        if (m_survey.readError == 0)
            m_survey.readError = readError;
        m_survey.outOfMemory = m_survey.outOfMemory || outOfMemory;
        finishRun();
    }
    bool choosing() const { return m_choosing; }

    const TxdSurvey &survey() const { return m_survey; }

private:
    void noteEnd(const LineStream &lines)
    {
        m_survey.readError = lines.readError();
        m_survey.outOfMemory = lines.outOfMemory();
    }
    void finishRun()
    {
        if (m_choosing) {
            m_chooser.finish();
            m_survey.layout = m_chooser.layout();
            m_survey.classicRecords = m_chooser.classicReading().madeRecords();
            m_survey.declarationRecords = m_chooser.declarationReading().madeRecords();
            if (m_survey.isComplete())
                m_survey.reading = m_chooser.keptReading(m_survey.layout);
        } else {
            m_survey.classicRecords = m_classicSeen.seen;
            m_survey.declarationRecords = m_declarationsSeen.seen;
        }
    }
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

std::uint64_t byteSize(const std::string &path)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

std::uint64_t byteSize(std::string_view bytes) { return bytes.size(); }

template <typename Source>
TxdSurvey survey(const Source &source, Layout requested, KeepReading keep = KeepReading::No) noexcept
{
    try {
        LineStream lines(source);
        Surveyor surveyor(requested, keep, byteSize(source));
        if (surveyor.choosing())
            surveyor.runChoosingApart(lines, source);
        else
            surveyor.run(lines);
        return surveyor.survey();
    } catch (...) {  // std::bad_alloc, the one failure to expect: the pass must never end the program
    }
    TxdSurvey failed;
    failed.outOfMemory = true;
    return failed;
}

}  // namespace

TxdSurvey surveyTxdFile(const std::string &path, Layout requested, KeepReading keep) noexcept
{
    return survey(path, requested, keep);
}

TxdSurvey surveyTxdText(std::string_view bytes, Layout requested) noexcept
{
    return survey(bytes, requested);
}

}  // namespace schemix::import
