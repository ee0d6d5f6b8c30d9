-- The dictionary's schema for PostgreSQL: 13 files, 12 relations.

CREATE TABLE "Branch" (
    "BranchNo" SMALLINT,  -- SHORT
    "Name" CHAR(30),  -- STRING(30)
    "Street" CHAR(40),  -- STRING(40)
    "Town" CHAR(30),  -- STRING(30)
    "Phone" CHAR(16),  -- STRING(16)
    CONSTRAINT "Branch_KeyBranchNo" PRIMARY KEY ("BranchNo")  -- KeyBranchNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
);
CREATE INDEX "Branch_KeyBranchName" ON "Branch" ("Name");  -- KeyBranchName KEY, duplicates, not case-sensitive

CREATE TABLE "MemberType" (
    "TypeCode" CHAR(2),  -- STRING(2)
    "Description" CHAR(30),  -- STRING(30)
    "MaxLoans" SMALLINT,  -- BYTE
    "LoanDays" SMALLINT,  -- SHORT
    CONSTRAINT "MemberType_KeyTypeCode" PRIMARY KEY ("TypeCode")  -- KeyTypeCode KEY, unique, not case-sensitive, primary
);

CREATE TABLE "Member" (
    "MemberNo" INTEGER,  -- LONG
    "LastName" CHAR(30),  -- STRING(30)
    "FirstName" CHAR(20),  -- STRING(20)
    "TypeCode" CHAR(2),  -- STRING(2)
    "Town" CHAR(30),  -- STRING(30)
    "Joined" DATE,  -- DATE
    "Phone" CHAR(16),  -- STRING(16)
    "Class" CHAR(6),  -- STRING(6)
    CONSTRAINT "Member_KeyMemberNo" PRIMARY KEY ("MemberNo")  -- KeyMemberNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
);
CREATE INDEX "Member_KeyMemberName" ON "Member" ("LastName", "FirstName");  -- KeyMemberName KEY, duplicates, not case-sensitive
CREATE INDEX "Member_KeyMemberType" ON "Member" ("TypeCode", "LastName");  -- KeyMemberType KEY, duplicates, not case-sensitive, excludes empty values
-- DynMemberTown DYNAMIC INDEX, duplicates, not case-sensitive: built at run time, no index

CREATE TABLE "Publisher" (
    "PublisherNo" INTEGER,  -- LONG
    "Name" CHAR(40),  -- STRING(40)
    "Town" CHAR(30),  -- STRING(30)
    "Country" CHAR(20),  -- STRING(20)
    CONSTRAINT "Publisher_KeyPublisherNo" PRIMARY KEY ("PublisherNo")  -- KeyPublisherNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
);
CREATE INDEX "Publisher_KeyPublisherName" ON "Publisher" ("Name");  -- KeyPublisherName KEY, duplicates, not case-sensitive

CREATE TABLE "Subject" (
    "SubjectCode" CHAR(6),  -- STRING(6)
    "Title" CHAR(40),  -- STRING(40)
    CONSTRAINT "Subject_KeySubjectCode" PRIMARY KEY ("SubjectCode")  -- KeySubjectCode KEY, unique, primary
);

CREATE TABLE "Author" (
    "AuthorNo" INTEGER,  -- LONG
    "LastName" CHAR(30),  -- STRING(30)
    "FirstName" CHAR(20),  -- STRING(20)
    "Born" SMALLINT,  -- SHORT
    CONSTRAINT "Author_KeyAuthorNo" PRIMARY KEY ("AuthorNo")  -- KeyAuthorNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
);
CREATE INDEX "Author_KeyAuthorName" ON "Author" ("LastName", "FirstName");  -- KeyAuthorName KEY, duplicates, not case-sensitive

CREATE TABLE "Book" (
    "BookNo" INTEGER,  -- LONG
    "Isbn" CHAR(17),  -- STRING(17)
    "Title" CHAR(60),  -- STRING(60)
    "SubjectCode" CHAR(6),  -- STRING(6)
    "PublisherNo" INTEGER,  -- LONG
    "Year" SMALLINT,  -- SHORT
    "Pages" SMALLINT,  -- SHORT
    "Price" NUMERIC(7,2),  -- DECIMAL(7,2)
    CONSTRAINT "Book_KeyBookNo" PRIMARY KEY ("BookNo"),  -- KeyBookNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
    CONSTRAINT "Book_KeyIsbn" UNIQUE ("Isbn")  -- KeyIsbn KEY, unique, not case-sensitive, excludes empty values
);
CREATE INDEX "Book_KeyBookTitle" ON "Book" ("Title");  -- KeyBookTitle INDEX, duplicates, not case-sensitive
CREATE INDEX "Book_KeyBookSubject" ON "Book" ("SubjectCode", "Title");  -- KeyBookSubject KEY, duplicates, not case-sensitive
CREATE INDEX "Book_KeyBookPublisher" ON "Book" ("PublisherNo");  -- KeyBookPublisher KEY, duplicates, not case-sensitive, excludes empty values

CREATE TABLE "BookAuthor" (
    "BookNo" INTEGER,  -- LONG
    "AuthorNo" INTEGER,  -- LONG
    "Role" CHAR(12),  -- STRING(12)
    CONSTRAINT "BookAuthor_KeyBookAuthor" PRIMARY KEY ("BookNo", "AuthorNo"),  -- KeyBookAuthor KEY, unique, not case-sensitive, primary
    CONSTRAINT "BookAuthor_KeyAuthorBooks" UNIQUE ("AuthorNo", "BookNo")  -- KeyAuthorBooks KEY, unique, not case-sensitive
);

CREATE TABLE "Copy" (
    "CopyNo" INTEGER,  -- LONG
    "BookNo" INTEGER,  -- LONG
    "BranchNo" SMALLINT,  -- SHORT
    "Shelf" CHAR(10),  -- STRING(10)
    "Acquired" DATE,  -- DATE
    "Status" CHAR(1),  -- STRING(1)
    CONSTRAINT "Copy_KeyCopyNo" PRIMARY KEY ("CopyNo")  -- KeyCopyNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
);
CREATE INDEX "Copy_KeyCopyBook" ON "Copy" ("BookNo", "CopyNo");  -- KeyCopyBook KEY, duplicates, not case-sensitive
CREATE INDEX "Copy_KeyCopyBranch" ON "Copy" ("BranchNo", "Shelf");  -- KeyCopyBranch KEY, duplicates, not case-sensitive

CREATE TABLE "Loan" (
    "LoanNo" INTEGER,  -- LONG
    "MemberNo" INTEGER,  -- LONG
    "CopyNo" INTEGER,  -- LONG
    "Out" DATE,  -- DATE
    "Due" DATE,  -- DATE
    "Returned" DATE,  -- DATE
    CONSTRAINT "Loan_KeyLoanNo" PRIMARY KEY ("LoanNo")  -- KeyLoanNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
);
CREATE INDEX "Loan_KeyLoanMember" ON "Loan" ("MemberNo", "Due");  -- KeyLoanMember KEY, duplicates, not case-sensitive
CREATE INDEX "Loan_KeyLoanCopy" ON "Loan" ("CopyNo", "Out");  -- KeyLoanCopy KEY, duplicates, not case-sensitive
-- DynLoanDue DYNAMIC INDEX, duplicates, not case-sensitive: built at run time, no index

CREATE TABLE "Reservation" (
    "ReservationNo" INTEGER,  -- LONG
    "BookNo" INTEGER,  -- LONG
    "MemberNo" INTEGER,  -- LONG
    "Placed" DATE,  -- DATE
    "Notified" SMALLINT,  -- BYTE
    CONSTRAINT "Reservation_KeyReservationNo" PRIMARY KEY ("ReservationNo")  -- KeyReservationNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
);
CREATE INDEX "Reservation_KeyReserveBook" ON "Reservation" ("BookNo", "Placed");  -- KeyReserveBook KEY, duplicates, not case-sensitive
CREATE INDEX "Reservation_KeyReserveMember" ON "Reservation" ("MemberNo");  -- KeyReserveMember KEY, duplicates, not case-sensitive

CREATE TABLE "Fine" (
    "FineNo" INTEGER,  -- LONG
    "LoanNo" INTEGER,  -- LONG
    "Amount" NUMERIC(7,2),  -- DECIMAL(7,2)
    "Paid" DATE,  -- DATE
    CONSTRAINT "Fine_KeyFineNo" PRIMARY KEY ("FineNo")  -- KeyFineNo KEY, unique, not case-sensitive, excludes empty values, primary, autonumbered
);
CREATE INDEX "Fine_KeyFineLoan" ON "Fine" ("LoanNo");  -- KeyFineLoan KEY, duplicates, not case-sensitive

CREATE TABLE "Setting" (
    "SchoolName" CHAR(40),  -- STRING(40)
    "FinePerDay" NUMERIC(5,2)  -- DECIMAL(5,2)
);

ALTER TABLE "Copy" ADD CONSTRAINT "Copy_fk_1" FOREIGN KEY ("BranchNo") REFERENCES "Branch" ("BranchNo") ON DELETE RESTRICT;  -- relation 1 Branch(KeyBranchNo) -> Copy(KeyCopyBranch); update rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Member" ADD CONSTRAINT "Member_fk_2" FOREIGN KEY ("TypeCode") REFERENCES "MemberType" ("TypeCode") ON DELETE RESTRICT;  -- relation 2 MemberType(KeyTypeCode) -> Member(KeyMemberType); update rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Loan" ADD CONSTRAINT "Loan_fk_3" FOREIGN KEY ("MemberNo") REFERENCES "Member" ("MemberNo") ON DELETE RESTRICT;  -- relation 3 Member(KeyMemberNo) -> Loan(KeyLoanMember); update rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Reservation" ADD CONSTRAINT "Reservation_fk_4" FOREIGN KEY ("MemberNo") REFERENCES "Member" ("MemberNo");  -- relation 4 Member(KeyMemberNo) -> Reservation(KeyReserveMember); update rule C may be CASCADE or CLEAR, not carried over; delete rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Book" ADD CONSTRAINT "Book_fk_5" FOREIGN KEY ("PublisherNo") REFERENCES "Publisher" ("PublisherNo") ON DELETE RESTRICT;  -- relation 5 Publisher(KeyPublisherNo) -> Book(KeyBookPublisher); update rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Book" ADD CONSTRAINT "Book_fk_6" FOREIGN KEY ("SubjectCode") REFERENCES "Subject" ("SubjectCode") ON DELETE RESTRICT;  -- relation 6 Subject(KeySubjectCode) -> Book(KeyBookSubject); update rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "BookAuthor" ADD CONSTRAINT "BookAuthor_fk_7" FOREIGN KEY ("BookNo") REFERENCES "Book" ("BookNo");  -- relation 7 Book(KeyBookNo) -> BookAuthor(KeyBookAuthor); update rule C may be CASCADE or CLEAR, not carried over; delete rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "BookAuthor" ADD CONSTRAINT "BookAuthor_fk_8" FOREIGN KEY ("AuthorNo") REFERENCES "Author" ("AuthorNo") ON DELETE RESTRICT;  -- relation 8 Author(KeyAuthorNo) -> BookAuthor(KeyAuthorBooks); update rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Copy" ADD CONSTRAINT "Copy_fk_9" FOREIGN KEY ("BookNo") REFERENCES "Book" ("BookNo") ON DELETE RESTRICT;  -- relation 9 Book(KeyBookNo) -> Copy(KeyCopyBook); update rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Reservation" ADD CONSTRAINT "Reservation_fk_10" FOREIGN KEY ("BookNo") REFERENCES "Book" ("BookNo");  -- relation 10 Book(KeyBookNo) -> Reservation(KeyReserveBook); update rule C may be CASCADE or CLEAR, not carried over; delete rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Loan" ADD CONSTRAINT "Loan_fk_11" FOREIGN KEY ("CopyNo") REFERENCES "Copy" ("CopyNo") ON DELETE RESTRICT;  -- relation 11 Copy(KeyCopyNo) -> Loan(KeyLoanCopy); update rule C may be CASCADE or CLEAR, not carried over
ALTER TABLE "Fine" ADD CONSTRAINT "Fine_fk_12" FOREIGN KEY ("LoanNo") REFERENCES "Loan" ("LoanNo") ON DELETE RESTRICT;  -- relation 12 Loan(KeyLoanNo) -> Fine(KeyFineLoan); update rule C may be CASCADE or CLEAR, not carried over
