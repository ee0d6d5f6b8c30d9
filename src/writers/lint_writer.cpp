/*
 * Turns the findings of a dictionary's checks into display lines, ordered by the kind of record
 * they concern, and writes them as tab-separated text or as one JSON object per line. The writer
 * runs the checks itself and takes its lines from the same function that other callers can use.
 * For JSON it goes back through each line's finding pointer, because names and text are written
 * there without visibleText(). The lines point into the checks object, which therefore has to
 * outlive them.
 */
#include "writers/lint_writer.h"

#include "store/json_text.h"
#include "store/text_codec.h"

#include <algorithm>

namespace schemix::writers {

namespace {

std::string shown(std::string_view text) { return visibleText(model::trimmedLabel(text)); }

std::string relationNames(const model::Relation &relation)
{
    return shown(relation.parentFile) + "(" + shown(relation.parentKey) + ") -> " + shown(relation.childFile)
           + "(" + shown(relation.childKey) + ")";
}

}  // namespace

std::vector<LintLine> lintLines(const model::DictionaryChecks &checks)
{
    // Sorting pointers leaves the findings where they are, and each line later keeps the address
    // of its own finding.
    std::vector<const model::Finding *> ordered;
    for (const model::Finding &finding : checks.findings())
        ordered.push_back(&finding);
    // Files first, then fields, keys and relations: the order a reader walks a dictionary in.
    auto rank = [](const model::Finding *finding) {
        // The most specific record decides: a finding with both a file and a key ranks 2, and one
        // with a file alone, or with no record, ranks 0.
        return finding->relation ? 3 : finding->key ? 2 : finding->field ? 1 : 0;
    };
    // The sort has to be stable to keep the checks' order within a rank: ranks 2, 0, 2, 1 become
    // 0, 1, 2, 2 with the earlier key finding still first.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const model::Finding *a, const model::Finding *b) { return rank(a) < rank(b); });
    std::vector<LintLine> lines;
    for (const model::Finding *finding : ordered) {
        LintLine line;
        line.code = std::string(model::checkCode(finding->check));
        line.severity = std::string(model::severityWord(model::severityOf(finding->check, finding->blocks)));
        line.finding = finding;
        line.text = visibleText(finding->text);
        if (finding->file) {
            line.file = shown(finding->file->label);
            line.fileId = finding->file->id;
        }
        if (finding->relation) {
            // Without a file record the child file's name stands in, as the relation spells it,
            // and fileId stays 0.
            if (!finding->file)
                line.file = shown(finding->relation->childFile);
            line.names = relationNames(*finding->relation);
            line.relationId = finding->relation->id;
        } else if (finding->key) {
            line.names = shown(finding->key->label);
            line.keyId = finding->key->id;
        } else if (finding->field) {
            line.names = shown(finding->field->label);
            line.fieldId = finding->field->id;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::size_t writeLint(std::ostream &out, const model::Dictionary &dictionary, LintFormat format)
{
    // Has to live until the loop ends, since line.finding points into it.
    const model::DictionaryChecks checks(dictionary);
    const std::vector<LintLine> lines = lintLines(checks);
    for (const LintLine &line : lines) {
        if (format == LintFormat::Text) {
            // visibleText() made every tab and line end visible, so the columns hold.
            out << line.severity << '\t' << line.code << '\t' << line.file << '\t' << line.names << '\t'
                << line.text << '\n';
            continue;
        }
        out << "{\"code\":";
        writeJsonString(out, line.code);
        out << ",\"severity\":";
        writeJsonString(out, line.severity);
        out << ",\"file\":";
        writeJsonString(out, line.file);
        // The file above is the shown form, while the names and the text below come from the
        // finding itself.
        const model::Finding &finding = *line.finding;
        if (finding.relation) {
            out << ",\"relation\":{\"id\":" << finding.relation->id << ",\"parentFile\":";
            writeJsonString(out, model::trimmedLabel(finding.relation->parentFile));
            out << ",\"parentKey\":";
            writeJsonString(out, model::trimmedLabel(finding.relation->parentKey));
            out << ",\"childFile\":";
            writeJsonString(out, model::trimmedLabel(finding.relation->childFile));
            out << ",\"childKey\":";
            writeJsonString(out, model::trimmedLabel(finding.relation->childKey));
            out << '}';
        } else if (finding.key) {
            out << ",\"key\":";
            writeJsonString(out, model::trimmedLabel(finding.key->label));
        } else if (finding.field) {
            out << ",\"field\":";
            writeJsonString(out, model::trimmedLabel(finding.field->label));
        }
        out << ",\"text\":";
        writeJsonString(out, finding.text);
        out << "}\n";
    }
    return lines.size();
}

}  // namespace schemix::writers
