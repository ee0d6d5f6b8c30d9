// The five dictionary records as they are stored: packed, little-endian integers, blank-padded
// fixed texts. Offsets and sizes are part of the stored layout and are checked at compile time.
#pragma once

#include "store/fixed_text.h"

#include <cstddef>
#include <cstdint>

namespace schemix {

#pragma pack(push, 1)

// Gives each kind of dictionary record a struct whose members sit at the byte positions of the
// stored form, so a record can be handled as one block of bytes. Packing to one byte rules out
// padding between members and at the end. The assertions after the structs pin sizes and member
// positions, so a changed width or order stops the build instead of shifting the data.
struct FilesRecord {  // FIL
    std::int16_t SYSID;
    FixedText<30> NAME;
    FixedText<3> PRE;
    FixedText<10> DRIVER;
    FixedText<1> CREATE;
    FixedText<1> RECLAIM;
    FixedText<1> THREADED;
    FixedText<1> BINDABLE;
    FixedText<1> OEM;
    std::uint8_t PARENTFLAG;
    std::uint8_t CHILDFLAG;
    FixedText<64> FULLPATH;
};

// The file names here are 40 bytes wide but FilesRecord::NAME is 30, so a copy between them has to
// allow for the difference.
struct RelationsRecord {  // REL
    std::int16_t SYSID;
    FixedText<40> PARENTFILE;
    FixedText<40> CHILDFILE;
    FixedText<40> PARENTKEY;
    FixedText<40> CHILDKEY;
    std::int16_t PARENTORDER;
    std::int16_t CHILDORDER;
    std::uint8_t PARENTLEAF;
    std::uint8_t CHILDLEAF;
    FixedText<1> UPDATE;
    FixedText<1> DELETE;
};

// The odd size of 45 bytes puts the integers of every second record in an array at odd addresses;
// copy them out by value rather than pointing an ordinary int16_t pointer at them.
struct KeyFieldsRecord {  // KFI
    std::int16_t SYSID;
    std::int16_t KEYID;
    std::uint8_t ORDER;
    FixedText<40> FIELDNAME;
};

// TYPE is 13 bytes here and 20 in FieldsRecord, so the two are not interchangeable.
struct KeysRecord {  // KEY
    std::int16_t SYSID;
    std::int16_t FILEID;
    FixedText<40> KEYNAME;
    FixedText<13> TYPE;
    FixedText<1> AUTONUMBER;
    FixedText<1> UNIQUE;
    FixedText<1> CASESENSITIVE;
    FixedText<1> EXCLUDENULLS;
    FixedText<1> PRIMARY;
};

struct FieldsRecord {  // FIE
    std::int16_t SYSID;
    std::int16_t FILEID;
    FixedText<40> FIELDNAME;
    FixedText<20> TYPE;
    FixedText<20> SCREENPICTURE;
    FixedText<40> MESSAGE;
    FixedText<40> HELP;
};

#pragma pack(pop)

// 2 + 30 + 3 + 10 + 5 flags of 1 + 2 single bytes + 64 = 116.
static_assert(sizeof(FilesRecord) == 116);
static_assert(offsetof(FilesRecord, NAME) == 2 && offsetof(FilesRecord, PRE) == 32);
static_assert(offsetof(FilesRecord, DRIVER) == 35 && offsetof(FilesRecord, CREATE) == 45);
static_assert(offsetof(FilesRecord, RECLAIM) == 46 && offsetof(FilesRecord, THREADED) == 47);
static_assert(offsetof(FilesRecord, BINDABLE) == 48 && offsetof(FilesRecord, OEM) == 49);
static_assert(offsetof(FilesRecord, PARENTFLAG) == 50 && offsetof(FilesRecord, CHILDFLAG) == 51);
static_assert(offsetof(FilesRecord, FULLPATH) == 52);

// 2 + 4 * 40 + 2 * 2 + 4 * 1 = 170.
static_assert(sizeof(RelationsRecord) == 170);
static_assert(offsetof(RelationsRecord, PARENTFILE) == 2 && offsetof(RelationsRecord, CHILDFILE) == 42);
static_assert(offsetof(RelationsRecord, PARENTKEY) == 82 && offsetof(RelationsRecord, CHILDKEY) == 122);
static_assert(offsetof(RelationsRecord, PARENTORDER) == 162 && offsetof(RelationsRecord, CHILDORDER) == 164);
static_assert(offsetof(RelationsRecord, PARENTLEAF) == 166 && offsetof(RelationsRecord, CHILDLEAF) == 167);
static_assert(offsetof(RelationsRecord, UPDATE) == 168 && offsetof(RelationsRecord, DELETE) == 169);

// 2 + 2 + 1 + 40 = 45; without the packing the two-byte alignment of the integers would round it
// up to 46.
static_assert(sizeof(KeyFieldsRecord) == 45);
static_assert(offsetof(KeyFieldsRecord, KEYID) == 2 && offsetof(KeyFieldsRecord, ORDER) == 4);
static_assert(offsetof(KeyFieldsRecord, FIELDNAME) == 5);

static_assert(sizeof(KeysRecord) == 62);
static_assert(offsetof(KeysRecord, FILEID) == 2 && offsetof(KeysRecord, KEYNAME) == 4);
static_assert(offsetof(KeysRecord, TYPE) == 44 && offsetof(KeysRecord, AUTONUMBER) == 57);
static_assert(offsetof(KeysRecord, UNIQUE) == 58 && offsetof(KeysRecord, CASESENSITIVE) == 59);
static_assert(offsetof(KeysRecord, EXCLUDENULLS) == 60 && offsetof(KeysRecord, PRIMARY) == 61);

// The size alone would miss a swap of equal widths: with MESSAGE and HELP exchanged it stays 164,
// and only their offsets, 84 and 124, tell.
static_assert(sizeof(FieldsRecord) == 164);
static_assert(offsetof(FieldsRecord, FILEID) == 2 && offsetof(FieldsRecord, FIELDNAME) == 4);
static_assert(offsetof(FieldsRecord, TYPE) == 44 && offsetof(FieldsRecord, SCREENPICTURE) == 64);
static_assert(offsetof(FieldsRecord, MESSAGE) == 84 && offsetof(FieldsRecord, HELP) == 124);

}  // namespace schemix
