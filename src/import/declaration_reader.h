// The declaration reader: reads the TXD layout of the later exporters by following the
// declarations themselves instead of fixed columns. It knows the sections ([FILES], [RELATIONS],
// [ALIASES] ...), passes over subsections and comments (their "!" lines come before the item they
// describe), follows the nesting FILE > RECORD > GROUP ... END and RELATION > ... END, and takes
// the "!!>" attribute list that follows a declaration as part of it.
//
// What it stores has the meaning the column rules give each field: a file per FILE declaration, a
// field per declared field, memo and blob (group members too) in declaration order, a key per KEY
// or INDEX with its components, a relation per RELATION (the parent is its one side: the FILE line
// of ONE:MANY or of a relation without a kind, the RELATED_FILE line of MANY:ONE). Texts are the
// file's bytes, cut to the field widths. Serial numbers are taken as the column rules take them: a file's at its FILE line,
// a field's at its declaration, a key's at its KEY line and its components' right after, a
// relation's when its END closes it. A field or key is handed to the sink once its "!!>" list has
// been read, that is at the next line that is neither a "!!>" list, a comment nor blank.
//
// Each line is lexed once, in place; nothing is allocated per line except when a declaration is
// continued with "|" onto further lines (joined in one buffer of bounded size).
#pragma once

#include "import/record_sink.h"
#include "import/txd_reader.h"
#include "store/records.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace schemix::import {

namespace decl {
struct Line;
}

class DeclarationReader final : public TxdReader {
public:
    explicit DeclarationReader(RecordSink &sink);

    // One line, whole: a declaration or a "!!>" list may run far past 300 bytes. Any length and
    // any bytes are accepted, blank padding or none. Once a serial counter has overflowed, further
    // lines are ignored.
    void handleLine(std::string_view record) override;
    bool readsWholeLines() const override { return true; }
    // Drops what still waits for a later line: a field or key whose "!!>" list may follow, a
    // relation not yet closed by its END.
    void finish() override;
    const SerialCounters &counters() const override { return m_counters; }

    // A declaration continued with "|" is joined up to this many bytes, as long as a line may be;
    // the rest is ignored.
    static constexpr std::size_t kMaxStatement = 64 * 1024;

private:
    enum class Section { Files, Relations, Aliases };
    enum class Pending { None, Field, Key };

    void enterSection(std::string_view name);
    void handleFilesDeclaration(const decl::Line &line);
    void handleRelationsDeclaration(const decl::Line &line, std::string_view text);
    void applyAttributeList(const decl::Line &line);

    void openFile(const decl::Line &line);
    void closeFile();
    void declareField(const decl::Line &line);
    void declareKey(const decl::Line &line);
    bool addComponents(std::string_view list);
    void flushPending();
    void openRelation(const decl::Line &line);
    void completeRelation();

    RecordSink &m_sink;
    SerialCounters m_counters;
    std::string m_joined;  // a declaration continued onto the next line, without its "|"
    bool m_joining = false;

    Section m_section = Section::Files;
    bool m_inFile = false;
    int m_recordDepth = 0;  // 1 inside RECORD, one more for every GROUP open in it
    std::int16_t m_currentFile = 0;
    Pending m_pending = Pending::None;
    FieldsRecord m_field;
    KeysRecord m_key;

    int m_relationDepth = 0;  // 1 inside RELATION, one more for each block open in it
    RelationsRecord m_relation;
    bool m_manyToOne = false;  // its FILE line names the child, its RELATED_FILE line the parent
};

}  // namespace schemix::import
