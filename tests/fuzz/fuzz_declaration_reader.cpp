// libFuzzer target for the declaration reader and the layout chooser: the input is a TXD file,
// cut into lines the way the import reads them (LF, CRLF or CR; at most 300 bytes, blank-padded).
// Any crash, hang or out-of-range read is a fault; ASan and UBSan report them.
#include "import/declaration_reader.h"
#include "import/layout_chooser.h"
#include "store/fixed_text.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

class DiscardingSink : public schemix::import::RecordSink {
public:
    void addFile(const schemix::FilesRecord &) override {}
    void addField(const schemix::FieldsRecord &) override {}
    void addKey(const schemix::KeysRecord &) override {}
    void addKeyField(const schemix::KeyFieldsRecord &) override {}
    void addRelation(const schemix::RelationsRecord &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    (void)schemix::import::chooseLayoutOfText(bytes);

    DiscardingSink sink;
    schemix::import::DeclarationReader reader(sink);
    schemix::FixedText<300> record;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find_first_of("\r\n", at);
        if (end == std::string_view::npos)
            end = bytes.size();
        record.assign(bytes.substr(at, std::min<std::size_t>(end - at, 300)));
        reader.handleLine(record.view());
        at = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && at < bytes.size() && bytes[at] == '\n')
            ++at;
    }
    reader.finish();
    return 0;
}
