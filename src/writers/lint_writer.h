// The findings of a dictionary's checks (model/dictionary_checks.h) as lint reports them: one
// line each, with its code, its severity, its file and the names it is about. Shared by the lint
// command, the documentation's lint page and the Lint window, so all three list the same.
#pragma once

#include "model/dictionary_checks.h"

#include <ostream>
#include <string>
#include <vector>

namespace schemix::writers {

enum class LintFormat { Text, Jsonl };

struct LintLine {
    std::string code;      // "kinds-differ"
    std::string severity;  // "error", "warning" or "note"
    std::string file;      // the file's label; for a relation its child file as written
    std::string names;     // the field, the key, or "Parent(PAR:Key) -> Child(CHI:Key)"; empty for a file
    std::string text;      // why, as one clause
    int fileId = 0;        // the record the line is about, for opening a browse on it (0: none)
    int fieldId = 0;
    int keyId = 0;
    int relationId = 0;
    const model::Finding *finding = nullptr;
};

// Every finding in the order the checks found them: files, fields, keys, relations. Texts are the
// dictionary's as they would be shown (every hidden character made visible).
std::vector<LintLine> lintLines(const model::DictionaryChecks &checks);

// Writes the lines as tab-separated text (severity, code, file, names, text) or as JSON Lines;
// returns how many were written.
std::size_t writeLint(std::ostream &out, const model::Dictionary &dictionary, LintFormat format);

}  // namespace schemix::writers
