/*
 * Holds the state that the procedures share and ties each table object to its record buffer.
 * initialiseGlobals puts buffers, codes and counts into their starting state; after that,
 * openCounted and closeCounted let nested users share one opening through the file's count.
 */
#include "store/globals.h"

#include "store/ensure_open.h"

namespace schemix {

FilesRecord FIL;
RelationsRecord REL;
KeyFieldsRecord KFI;
KeysRecord KEY;
FieldsRecord FIE;
FixedText<300> TXDREC;

FixedText<64> TXDFILENAME;
std::int32_t REQUESTCODE = 0;
std::int32_t RESPONSECODE = 0;
std::int32_t FILESOPENCOUNT = 0;
std::int32_t RELATIONSOPENCOUNT = 0;
std::int32_t KEYFIELDSOPENCOUNT = 0;
std::int32_t KEYSOPENCOUNT = 0;
std::int32_t FIELDSOPENCOUNT = 0;
std::int32_t TXDOPENCOUNT = 0;

store::Table &Files()
{
    // Built on the first call and kept until the program ends, so each caller gets the same table
    // over the same buffer.
    static store::Table table(tables::files(), &FIL);
    return table;
}

store::Table &Relations()
{
    static store::Table table(tables::relations(), &REL);
    return table;
}

store::Table &KeyFields()
{
    static store::Table table(tables::keyFields(), &KFI);
    return table;
}

store::Table &Keys()
{
    static store::Table table(tables::keys(), &KEY);
    return table;
}

store::Table &Fields()
{
    static store::Table table(tables::fields(), &FIE);
    return table;
}

store::LineFile &TXD()
{
    // Passes a function instead of a name, so the object can be built before TXDFILENAME is
    // filled; the blank padding is stripped at each call.
    static store::LineFile file([] { return std::string(TXDFILENAME.text()); }, &TXDREC);
    return file;
}

// Closes nothing: run while a file is open, it would lose the count that leads to its closing.
void initialiseGlobals()
{
    clearRecord(FIL);
    clearRecord(REL);
    clearRecord(KFI);
    clearRecord(KEY);
    clearRecord(FIE);
    TXDREC.clear();
    TXDFILENAME.clear();
    REQUESTCODE = RESPONSECODE = 0;
    FILESOPENCOUNT = RELATIONSOPENCOUNT = KEYFIELDSOPENCOUNT = KEYSOPENCOUNT = FIELDSOPENCOUNT = TXDOPENCOUNT = 0;
}

void openCounted(store::StoreFile &file, std::int32_t &openCount, bool shared, int accessMode)
{
    // Only the first opener's mode takes effect; later ones just raise the count.
    if (openCount == 0)
        ENSUREOPEN(file, shared, accessMode);  // returns with the file open or ends the program
    ++openCount;
}

void closeCounted(store::StoreFile &file, std::int32_t &openCount)
{
    if (openCount <= 0)
        return;  // not counted by this caller: nothing to give back
    // With a count of 2, the first close leaves 1 and the file open; the second reaches 0 and
    // closes it.
    if (--openCount == 0)
        file.close();
}

}  // namespace schemix
