-- The dictionary's schema for PostgreSQL: 3 files, 7 relations.

CREATE TABLE "Item" (
    "ItemNo" INTEGER,  -- LONG
    "Code" CHAR(8),  -- STRING(8)
    "Title" VARCHAR(41),  -- CSTRING(41)
    "Short" VARCHAR(9),  -- PSTRING(9)
    "Tag" CHAR(3),  -- STRING('ABC')
    "Phone" TEXT,  -- STRING(@P###-####P): length given by a picture
    "Atom" TEXT,  -- ASTRING
    "Wide" TEXT,  -- BSTRING
    "Count" SMALLINT,  -- BYTE
    "Small" SMALLINT,  -- SHORT
    "USmall" INTEGER,  -- USHORT
    "ULarge" BIGINT,  -- ULONG
    "Signed" INTEGER,  -- SIGNED
    "Unsigned" BIGINT,  -- UNSIGNED
    "Weight" REAL,  -- SREAL
    "Ratio" DOUBLE PRECISION,  -- REAL
    "Old4" REAL,  -- BFLOAT4
    "Old8" DOUBLE PRECISION,  -- BFLOAT8
    "Price" NUMERIC(9,2),  -- DECIMAL(9,2)
    "Whole" NUMERIC(7),  -- DECIMAL(7)
    "Packed" NUMERIC(5,3),  -- PDECIMAL(5,3)
    "Added" DATE,  -- DATE
    "At" TIME,  -- TIME
    "Notes" VARCHAR(500),  -- MEMO(500)
    "Picture" BYTEA,  -- BLOB
    "Anything" TEXT,  -- ANY,NAME('anything')
    "Scores" SMALLINT[4],  -- SHORT,DIM(4): dimensioned 4, an array
    "Grid" SMALLINT[3][2],  -- BYTE,DIM(3,2): dimensioned 3x2, an array
    "SameCode" CHAR(8),  -- LIKE(ITM:Code): the type of ITM:Code
    "FarCode" CHAR(30),  -- LIKE(SUP:Name): the type of SUP:Name
    -- "Lost" LIKE(XYZ:Nothing): the type it names is not in the dictionary, no column
    -- "Shelf" QUEUE: a type this program does not know, no column
    "Cut" NUMERIC(12,4),  -- DECIMAL(12,4),DIM(12: the declared type is cut short in the store
    -- "Where" GROUP: a group, its members follow as columns
    "Where_Code" CHAR(4),  -- STRING(4); the label Code is taken
    "Room" CHAR(6),  -- STRING(6)
    CONSTRAINT "Item_KeyItemNo" PRIMARY KEY ("ItemNo"),  -- KeyItemNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
    CONSTRAINT "Item_ByWeight" UNIQUE ("Weight")  -- ByWeight INDEX, unique
);
CREATE UNIQUE INDEX "Item_KeyCode" ON "Item" ("Code", "Added" DESC);  -- KeyCode KEY, unique, not case-sensitive
CREATE INDEX "Item_KeyTitle" ON "Item" ("Title");  -- KeyTitle KEY, duplicates, not case-sensitive
-- KeyMissing KEY, duplicates: no index, the component ITM:Nowhere is not a column
-- DynItem DYNAMIC INDEX, duplicates, not case-sensitive: built at run time, no index

CREATE TABLE "Supplier" (
    "SupNo" INTEGER,  -- LONG
    "Name" CHAR(30),  -- STRING(30)
    "ItemNo" INTEGER,  -- LONG
    "Code" CHAR(8),  -- STRING(8)
    CONSTRAINT "Supplier_KeySupNo" PRIMARY KEY ("SupNo")  -- KeySupNo KEY, unique, primary
);
CREATE INDEX "Supplier_KeySupName" ON "Supplier" ("Name");  -- KeySupName KEY, duplicates
CREATE INDEX "Supplier_KeySupItem" ON "Supplier" ("ItemNo");  -- KeySupItem KEY, duplicates

-- The file Empty has no field that is a column: no table.
--   "Odd" QUEUE: a type this program does not know, no column

ALTER TABLE "Supplier" ADD CONSTRAINT "Supplier_fk_1" FOREIGN KEY ("ItemNo") REFERENCES "Item" ("ItemNo") ON UPDATE RESTRICT;  -- relation 1 Item(ITM:KeyItemNo) -> Supplier(SUP:KeySupItem); delete rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Item" ADD CONSTRAINT "Item_fk_2" FOREIGN KEY ("ItemNo") REFERENCES "Supplier" ("SupNo");  -- relation 2 Supplier(SUP:KeySupNo) -> Item(ITM:KeyItemNo); update rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Supplier" ADD CONSTRAINT "Supplier_fk_7" FOREIGN KEY ("SupNo") REFERENCES "Item" ("ItemNo");  -- relation 7 Item(ITM:KeyItemNo) -> Supplier(SUP:KeySupNo)

-- Relations that are no foreign key:
-- relation 3 Item(ITM:KeyCode) -> Supplier(SUP:KeySupName): the child key has fewer components than the parent key
-- relation 4 Supplier(SUP:KeySupName) -> Item(ITM:KeyTitle): the parent key allows duplicates
-- relation 5 Nowhere(KeyX) -> Item(ITM:KeyTitle): the file Nowhere is not in the dictionary
-- relation 6 Item(ITM:KeyNone) -> Supplier(SUP:KeySupNo): the key ITM:KeyNone is not a key of Item
