// Decides, before an import empties anything, which reader a TXD file needs: the column rules of
// the classic layout or the declaration reader of the later layouts.
//
// The rule. The column rules are kept unless the file plainly is of a later layout, and what
// tells is what each reader makes of the file. In one pass both readers read every line, and
// each reading is weighed by the sense its records make:
//   - a field makes sense when its type begins with a data type keyword (STRING(30), LONG ...);
//   - a key component makes sense when it names a field of its key's file: the part after the
//     colon, without a leading + or -, in any case ("-CUS:Company" names Company or CUS:Company);
//   - each parent and child of a relation makes sense when it names a file of the dictionary.
// The declaration reader is chosen only when the column rules make no sense of at least as many
// of these as they make sense of, and the declaration reader makes sense of more than it does
// not, and of more than the column rules do. Every other file is read by the column rules: a
// classic file with an irregular line (a section name in other letters, a "!!>" list, a Record
// line one column off, a field label that runs into the type column) costs them one field, key
// or relation, not the sense of the whole file, while the column rules read a later layout
// (fields declared as "Name STRING(30)", RECORD and "!!>" lists on lines of their own) as
// fields of no known type and keys of fields they never saw. A file that cannot be read is
// Classic: the import then reports it as it reports any unreadable file.
//
// Memory. Lines go through a buffer of fixed size. Each reading keeps, until the end of the file,
// a hash of every label of its files and fields and of every name its key components and
// relations give; the readers stop at 32767 records a table, so the pass needs memory bounded by
// that limit (at most 8 bytes a record, and a table of at most 32 bytes a name while the end of the
// file weighs them), whatever the file's size. Readings kept for the import
// (keepReadings()) hold every record as well, bounded by the same limit.
#pragma once

#include "import/classic_reader.h"
#include "import/declaration_reader.h"
#include "import/kept_reading.h"
#include "import/layout.h"
#include "import/record_sink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace schemix::import {

// What one reader makes of a file: the records it hands over, weighed by the sense they make.
class ReadingSense final : public RecordSink {
public:
    void addFile(const FilesRecord &record) override;
    void addField(const FieldsRecord &record) override;
    void addKey(const KeysRecord &record) override;
    void addKeyField(const KeyFieldsRecord &record) override;
    void addRelation(const RelationsRecord &record) override;

    // Weighs the key components and relations, now that every file and field is known.
    void finish();

    bool madeRecords() const { return m_records; }
    int sensible() const { return m_sensible; }
    int senseless() const { return m_senseless; }

private:
    void weigh(bool makesSense) { ++(makesSense ? m_sensible : m_senseless); }

    bool m_records = false;
    int m_sensible = 0;
    int m_senseless = 0;
    std::int16_t m_currentFile = 0;  // the file the keys that follow belong to
    // Hashes of the names met (layout_chooser.cpp), at most one per record of the readings.
    std::vector<std::uint64_t> m_files;          // labels
    std::vector<std::uint64_t> m_fields;         // file and label after the colon
    std::vector<std::uint64_t> m_components;     // file and name after the colon
    std::vector<std::uint64_t> m_relationFiles;  // parents and children
};

// Both readings of one file, line by line, and the choice between them.
class LayoutChooser {
public:
    LayoutChooser() = default;
    LayoutChooser(const LayoutChooser &) = delete;
    LayoutChooser &operator=(const LayoutChooser &) = delete;

    // Keeps what each reader makes of the lines to come (kept_reading.h), for the import; the
    // file holds about `bytes`.
    void keepReadings(std::uint64_t bytes);
    // After finish(): the kept reading of `layout`'s reader, if kept whole.
    std::shared_ptr<const KeptReading> keptReading(Layout layout) const;

    // One line without its line end, whole up to the line stream's limit; the column rules see
    // its first 300 bytes.
    void look(std::string_view line);
    // The two readings of look() apart, so that each may go through a stream of the same lines
    // of its own, on a thread of its own: every line to both, then finish().
    void lookClassic(std::string_view line);
    void lookDeclarations(std::string_view line);
    // The file has ended. The declaration reading is weighed only when the column rules leave the
    // choice open: its sense counts stay partial otherwise.
    void finish();
    // The column rules' reading has ended (every line went to lookClassic()): true when they make
    // enough sense of the file that the later layout is out of the question, whatever the
    // declaration reader makes of it (the rule above). The declaration reading may then stop
    // where it is; finish() still ends both.
    bool classicSettles();

    Layout layout() const;  // after finish()
    const ReadingSense &classicReading() const { return m_classicSense; }
    const ReadingSense &declarationReading() const { return m_declarationSense; }

private:
    // A reading's records go to its sense, and to its kept reading while one is kept.
    class ReadingSinks final : public RecordSink {
    public:
        explicit ReadingSinks(ReadingSense &sense) : m_sense(sense) {}
        void addFile(const FilesRecord &record) override;
        void addFileWithPrefix(const FilesRecord &record, std::string_view wholePrefix) override;
        void addField(const FieldsRecord &record) override;
        void addKey(const KeysRecord &record) override;
        void addKeyField(const KeyFieldsRecord &record) override;
        void addRelation(const RelationsRecord &record) override;
        std::shared_ptr<KeptReading> kept;

    private:
        ReadingSense &m_sense;
    };
    void finishClassic();
    bool m_classicFinished = false;
    ReadingSense m_classicSense;
    ReadingSense m_declarationSense;
    ReadingSinks m_classicSinks{m_classicSense};
    ReadingSinks m_declarationSinks{m_declarationSense};
    ClassicReader m_classic{m_classicSinks};
    DeclarationReader m_declarations{m_declarationSinks};
};

// Classic or Declarations for the file at `path`, by the rule above. Never throws.
Layout chooseLayout(const std::string &path) noexcept;

// The same rule over the bytes of a file. Lines end at LF, CRLF or a lone CR, as the import
// reads them.
Layout chooseLayoutOfText(std::string_view bytes) noexcept;

}  // namespace schemix::import
