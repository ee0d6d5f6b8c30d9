// The column rules of the classic TXD layout: every line is classified by a few fixed texts found
// from fixed columns, and the values are cut from columns relative to them. It is not a parser:
// it keeps four flags of reading state, passes over what it does not recognise and never reports
// anything.
//
// Columns are bytes, counted from 1 within the 300-byte line record. The reader assembles the
// records that need a later line (a field waiting for its attribute line, a key for its attribute
// line, a relation for its third END line) in members of its own, so nothing another window does
// between two lines can change them.
#pragma once

#include "import/record_sink.h"
#include "import/txd_reader.h"
#include "store/fixed_text.h"
#include "store/records.h"

#include <cstdint>
#include <string_view>

namespace schemix::import {

class ClassicReader final : public TxdReader {
public:
    explicit ClassicReader(RecordSink &sink);

    // One line, normally the 300-byte line record; a shorter text is taken as if blank-padded to
    // 300 bytes and anything past 300 bytes is never looked at. Once a serial counter has
    // overflowed, further lines are ignored.
    void handleLine(std::string_view record) override;
    const SerialCounters &counters() const override { return m_counters; }

private:
    // The line being handled, with the column helpers every rule uses.
    class Columns;

    void handleFileLine(const Columns &line, int fileAt);
    void handleRecordBlockLine(const Columns &line);
    void handleFieldAttributeLine(const Columns &line);
    void handleKeyLine(const Columns &line);
    void handleKeyAttributeLine(const Columns &line);
    void handleRelationLine(const Columns &line);
    bool addComponents(std::string_view list);

    RecordSink &m_sink;
    SerialCounters m_counters;
    // A short line, padded: kept blank past the last line's text, so that padding the next one
    // writes only where the two differ.
    FixedText<300> m_padded;
    std::size_t m_paddedText = 0;  // bytes of m_padded that may not be blank

    bool m_recordBlock = false;
    bool m_relationsSection = false;
    bool m_fieldPending = false;
    bool m_keyPending = false;
    bool m_newRelationDue = false;
    int m_endCount = 0;
    std::int16_t m_currentFile = 0;  // 0 until the first file line

    FieldsRecord m_field;
    KeysRecord m_key;
    RelationsRecord m_relation;
};

}  // namespace schemix::import
