-- The dictionary's schema for SQLite: 2 files, 3 relations.

CREATE TABLE "Customer" (
    "Notes" VARCHAR(2000),  -- MEMO(2000)
    "Photo" BLOB,  -- BLOB
    "CustNumber" INTEGER,  -- LONG
    "Company" CHAR(30) COLLATE NOCASE,  -- STRING(30)
    -- "Address" GROUP: a group, its members follow as columns
    "Street" CHAR(40),  -- STRING(40)
    "City" CHAR(20) COLLATE NOCASE,  -- STRING(20)
    CONSTRAINT "Customer_KeyCustNumber" PRIMARY KEY ("CustNumber")  -- KeyCustNumber KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
);
CREATE INDEX "Customer_KeyCompany" ON "Customer" ("Company");  -- KeyCompany KEY, duplicates, not case-sensitive
CREATE INDEX "Customer_ByCity" ON "Customer" ("City", "Company");  -- ByCity KEY, duplicates, not case-sensitive, autonumbered

CREATE TABLE "Orders" (
    "OrderNumber" INTEGER,  -- LONG
    "CustNumber" INTEGER,  -- LONG
    "OrderDate" INTEGER,  -- LONG
    "Phone" TEXT,  -- STRING(@P(###) ###-#: the declared type is cut short in the store
    "Total" NUMERIC(11,2),  -- DECIMAL(11,2)
    "Status" CHAR(1),  -- STRING(1)
    CONSTRAINT "Orders_KeyOrderNumber" PRIMARY KEY ("OrderNumber"),  -- KeyOrderNumber KEY, unique, primary
    CONSTRAINT "Orders_ByStatus" UNIQUE ("Status"),  -- ByStatus INDEX, unique
    CONSTRAINT "Orders_fk_1" FOREIGN KEY ("CustNumber") REFERENCES "Customer" ("CustNumber") ON DELETE RESTRICT  -- relation 1 Customer(CUS:KeyCustNumber) -> Orders(ORD:KeyCustNumber); update rule C may be CASCADE or CLEAR, not carried over
);
CREATE INDEX "Orders_KeyCustNumber" ON "Orders" ("CustNumber", "OrderDate" DESC);  -- KeyCustNumber KEY, duplicates
-- Scratch DYNAMIC INDEX, duplicates, not case-sensitive: built at run time, no index

-- Relations that are no foreign key:
-- relation 2 Orders(ORD:KeyCustNumber) -> Customer(CUS:KeyCustNumber): the parent key allows duplicates
-- relation 3 Customer(KeyCompany) -> Orders(ByStatus): the parent key allows duplicates
