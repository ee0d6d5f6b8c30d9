#!/usr/bin/env python3
"""Writes a made-up but realistic TXD dictionary with a given number of fields.

The output depends only on the arguments: the same --fields, --layout and --seed give the same
bytes on every machine, so benchmark runs compare like with like. Two layouts:

  classic       the fixed-column layout: labels padded to column 28 in the record block, an
                attribute line after every field and every KEY or INDEX line, a blank line
                closing each record block;
  declarations  the later layout: a version header, "Label TYPE" declarations with one blank,
                "!!>" attribute lines, screen-control sections, no blank line between files.

Files hold 4 to 40 fields, one to four keys (a primary key, duplicate keys, an index, now and
then a dynamic index; --keys sets the total instead, adding one-component keys to the files in
turn), in the later layout sometimes a memo; every file after the first is the
child of an earlier one in the relations section. On standard output the generator prints the records an import
should yield, one "Table: count" per line.
"""

import argparse
import random
import sys

SERIAL_LIMIT = 32767  # the import numbers each table's records with signed 16-bit serials

NOUNS = [
    "Customer", "Order", "Invoice", "Product", "Supplier", "Employee", "Payment", "Shipment",
    "Warehouse", "Account", "Contract", "Project", "Task", "Vehicle", "Route", "Branch",
    "Ledger", "Journal", "Budget", "Asset", "Claim", "Policy", "Patient", "Visit", "Booking",
    "Room", "Course", "Student", "Lesson", "Member", "Ticket", "Campaign", "Region", "Tariff",
]
QUALIFIERS = ["", "Line", "History", "Detail", "Note", "Rate", "Type", "Group", "Log", "Archive"]
FIELD_WORDS = [
    "Number", "Code", "Name", "Description", "Date", "Time", "Amount", "Quantity", "Price",
    "Status", "Street", "City", "Zip", "Country", "Phone", "Email", "Contact", "Discount",
    "Weight", "Remarks", "Balance", "Limit", "Reference", "Category", "Priority", "Owner",
]
DRIVERS = ["DRVX", "FLATX", "ISAMX", "ASCIIX"]
RULES = ["CASCADE", "RESTRICT", "CLEAR", "NONE"]


class Dictionary:
    """The generated model: files with fields and keys, and relations between the files."""

    def __init__(self, total_fields, rng, layout, fields_per_file=None):
        self.files = []
        self.relations = []
        used_names = set()
        remaining = total_fields
        while remaining > 0:
            index = len(self.files) + 1
            name = self._unique_name(rng, used_names, index)
            prefix = "".join(c for c in name if c.isupper())[:2] + chr(ord("A") + index % 26)
            count = min(remaining, fields_per_file or rng.randint(4, 40))
            # In the later layout a memo outside the record is a field of the file as well.
            memo = layout == "declarations" and count >= 2 and rng.random() < 0.2
            fields = self._fields(rng, count - (1 if memo else 0), name)
            memo_field = {"name": "Notes", "type": "MEMO(2000)"} if memo else None
            self.files.append({
                "name": name, "prefix": prefix, "driver": rng.choice(DRIVERS),
                "disk": name.upper()[:8] + ".DAT" if rng.random() < 0.8 else None,
                "flags": [f for f, p in (("CREATE", 0.9), ("RECLAIM", 0.3), ("BINDABLE", 0.4),
                                          ("THREAD", 0.8), ("OEM", 0.1)) if rng.random() < p],
                "fields": fields, "memo": memo_field, "keys": self._keys(rng, prefix, fields),
            })
            remaining -= count
        for child in range(1, len(self.files)):
            parent = rng.randrange(0, child)
            self.relations.append({"parent": parent, "child": child,
                                   "update": rng.choice(RULES), "delete": rng.choice(RULES)})

    @staticmethod
    def _unique_name(rng, used, index):
        while True:
            name = rng.choice(NOUNS) + rng.choice(QUALIFIERS)
            if name not in used:
                break
            name = f"{name}{index}"
            if name not in used:
                break
        used.add(name)
        return name

    @staticmethod
    def _fields(rng, count, file_name):
        fields = [{"name": "Id", "type": "LONG", "picture": "@n7",
                   "message": f"{file_name} number", "help": file_name.upper()[:6] + "_ID"}]
        used = {"Id"}
        while len(fields) < count:
            word = rng.choice(FIELD_WORDS)
            name = word if word not in used else f"{word}{len(fields) + 1}"
            used.add(name)
            fields.append(Dictionary._field(rng, name))
        return fields[:count]

    @staticmethod
    def _field(rng, name):
        kind = rng.random()
        if kind < 0.4:
            size = rng.choice([10, 20, 30, 40, 60])
            field = {"type": f"STRING({size})", "picture": f"@s{size}"}
        elif kind < 0.5:
            field = {"type": f"CSTRING({rng.choice([16, 32, 255])})", "picture": None}
        elif kind < 0.65:
            field = {"type": "LONG", "picture": "@n-10"}
        elif kind < 0.75:
            field = {"type": "DECIMAL(11,2)", "picture": "@n-14.2"}
        elif kind < 0.85:
            field = {"type": "DATE", "picture": "@d6"}
        elif kind < 0.9:
            field = {"type": "TIME", "picture": "@t4"}
        elif kind < 0.95:
            field = {"type": "BYTE", "picture": "@n3"}
        else:
            field = {"type": "STRING(12)", "picture": "@P(###) ###-####P"}
        field["name"] = name
        field["message"] = f"The {name.lower()}" if rng.random() < 0.6 else None
        field["help"] = name.upper()[:10] if rng.random() < 0.3 else None
        return field

    @staticmethod
    def _keys(rng, prefix, fields):
        keys = [{"name": "KeyId", "kind": "KEY", "components": [f"{prefix}:Id"],
                 "flags": ["NOCASE", "OPT", "PRIMARY"], "auto": True}]
        others = [f["name"] for f in fields[1:]]
        names = {"KeyId"}
        for _ in range(rng.randint(0, 3)):
            if not others:
                break
            chosen = rng.sample(others, min(len(others), rng.randint(1, 3)))
            kind = "INDEX" if rng.random() < 0.25 else "KEY"
            name = f"{kind.capitalize()}{''.join(chosen)}"[:30]
            if name in names:
                continue
            names.add(name)
            keys.append({"name": name, "kind": kind,
                         "components": [f"{prefix}:{c}" for c in chosen],
                         "flags": [f for f, p in (("DUP", 0.7), ("NOCASE", 0.6), ("OPT", 0.2))
                                   if rng.random() < p],
                         "auto": False})
        if rng.random() < 0.1:
            keys.append({"name": "DynSearch", "kind": "DYNAMIC", "components": [], "flags": [],
                         "auto": False})
        return keys

    def add_relations(self, total, rng):
        """Adds relations between files picked at random (parent before child, no pair twice)
        after the tree of one parent per file, until there are `total`."""
        pairs = {(r["parent"], r["child"]) for r in self.relations}
        possible = len(self.files) * (len(self.files) - 1) // 2
        while len(self.relations) < min(total, possible):
            parent, child = sorted(rng.sample(range(len(self.files)), 2))
            if (parent, child) in pairs:
                continue
            pairs.add((parent, child))
            self.relations.append({"parent": parent, "child": child,
                                   "update": rng.choice(RULES), "delete": rng.choice(RULES)})

    def set_key_count(self, total, rng):
        """Adds one-component keys to the files in turn, or takes the last keys off, until the
        dictionary has `total` keys; each file keeps its primary key."""
        count = sum(len(f["keys"]) for f in self.files)
        while count > total and any(len(f["keys"]) > 1 for f in self.files):
            for file in reversed(self.files):
                if count > total and len(file["keys"]) > 1:
                    file["keys"].pop()
                    count -= 1
        turn = 0
        while count < total:
            file = self.files[turn % len(self.files)]
            turn += 1
            field = rng.choice(file["fields"])["name"]
            name = f"By{field}{len(file['keys'])}"[:30]
            if any(k["name"] == name for k in file["keys"]):
                continue
            file["keys"].append({"name": name, "kind": "KEY",
                                 "components": [f"{file['prefix']}:{field}"],
                                 "flags": ["DUP", "NOCASE"], "auto": False})
            count += 1

    def counts(self):
        fields = sum(len(f["fields"]) + (1 if f["memo"] else 0) for f in self.files)
        keys = sum(len(f["keys"]) for f in self.files)
        key_fields = sum(len(k["components"]) for f in self.files for k in f["keys"])
        return {"Files": len(self.files), "Fields": fields, "Keys": keys,
                "KeyFields": key_fields, "Relations": len(self.relations)}


def quoted(text):
    return "'" + text.replace("'", "''") + "'"


def labelled(label, declaration, width):
    """The label, then the declaration from column `width` (or after one blank, when the label
    reaches that far)."""
    return label.ljust(width - 2) + " " + declaration


def file_declaration(file):
    parts = ["FILE", f"DRIVER({quoted(file['driver'])})"]
    if file["disk"]:
        parts.append(f"NAME({quoted(file['disk'])})")
    parts.append(f"PRE({file['prefix']})")
    parts.extend(file["flags"])
    return ",".join(parts)


def key_declaration(key):
    if key["kind"] == "DYNAMIC":
        return "INDEX"
    text = f"{key['kind']}({','.join(key['components'])})"
    return ",".join([text] + key["flags"])


def field_attributes(field, ident):
    parts = [f"IDENT({ident})"]
    if field.get("picture"):
        parts.append(f"PICTURE({field['picture']})")
    if field.get("message"):
        parts.append(f"MESSAGE({quoted(field['message'])})")
    if field.get("help"):
        parts.append(f"HELP({quoted(field['help'])})")
    return ",".join(parts)


def relation_lines(dictionary, relation, parent_indent, child_indent):
    parent = dictionary.files[relation["parent"]]
    child = dictionary.files[relation["child"]]
    return [
        f"              RELATION,ONE:MANY,UPDATE({relation['update']}),"
        f"DELETE({relation['delete']})",
        f"{parent['name']}{' ' * parent_indent}FILE({parent['prefix']}:KeyId)",
        f"{child['name']}{' ' * child_indent}RELATED_FILE({child['prefix']}:KeyId)",
        "          FILE_TO_RELATED_KEY",
        f"            FIELD({parent['prefix']}:Id,{child['prefix']}:Id)",
        "          END",
        "          RELATED_FILE_TO_KEY",
        f"            FIELD({child['prefix']}:Id,{parent['prefix']}:Id)",
        "          END",
        "        END",
    ]


def classic_lines(dictionary, rng):
    lines = ["!Dictionary: Bench", "!Exported by the dictionary editor", "", "[DICTIONARY]", ""]
    ident = 0
    for file in dictionary.files:
        lines.append(labelled(file["name"], file_declaration(file), 26))
        for key in file["keys"]:
            lines.append(labelled(key["name"], key_declaration(key), 26))
            if key["kind"] != "DYNAMIC":
                ident += 1
                lines.append(f"                         !ATTR IDENT({ident})"
                             + (",AUTO" if key["auto"] else ""))
        lines.append("Record                   RECORD")
        for field in file["fields"]:
            ident += 1
            lines.append(labelled(field["name"], field["type"], 28))  # type from column 28
            # Now and then a field has no attributes at all: a blank attribute line.
            if rng.random() < 0.05:
                lines.append("")
            else:
                lines.append("                           !ATTR " + field_attributes(field, ident))
        lines.append("                         END")
        lines.append("                       END")
        lines.append("")
    lines.append("[RELATIONS]")
    for relation in dictionary.relations:
        lines.extend(relation_lines(dictionary, relation, 10, 6))
    return lines


def declaration_lines(dictionary, rng):
    lines = ["[VERSION2]", "[DICTIONARY]", "VERSION '1'", "[FILES]", ""]
    ident = 0
    for number, file in enumerate(dictionary.files, start=1):
        lines.append(labelled(file["name"], file_declaration(file), 0)
                     + f"  !{file['name']} records")
        lines.append(f"!!> IDENT({number}),USAGE(File)")
        for key in file["keys"]:
            lines.append(labelled(key["name"], key_declaration(key), 0))
            if key["auto"]:
                lines.append(f"!!> IDENT({number}),AUTO")
        if file["memo"]:
            lines.append(f"Notes {file['memo']['type']}")
        lines.append("Record                   RECORD")
        for field in file["fields"]:
            ident += 1
            if rng.random() < 0.3:
                lines.append("[SCREENCONTROLS]")
                lines.append(f"! PROMPT('&{field['name']}:'),"
                             f"USE(?{file['prefix']}:{field['name']}:Prompt)")
            declaration = f"{field['name']} {field['type']}"
            if rng.random() < 0.1:
                declaration += f",NAME('{field['name'].upper()} | READONLY')"
            if field.get("message") and rng.random() < 0.3:
                declaration += f"  !{field['message']}"
            lines.append(declaration)
            lines.append("!!> " + field_attributes(field, ident))
        lines.append("                         END")
        lines.append("                       END")
    lines.append("")
    lines.append("[RELATIONS]")
    for relation in dictionary.relations:
        lines.extend(relation_lines(dictionary, relation, 10, 10))
    return lines


def main():
    parser = argparse.ArgumentParser(description="Writes a generated TXD dictionary.")
    parser.add_argument("--fields", type=int, required=True,
                        help=f"number of fields, 1 to {SERIAL_LIMIT}")
    parser.add_argument("--layout", choices=["classic", "declarations"], default="classic")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keys", type=int,
                        help="number of keys (default: one to four a file, as they come)")
    parser.add_argument("--fields-per-file", type=int,
                        help="fields of every file (default: 4 to 40, as they come)")
    parser.add_argument("--relations", type=int,
                        help="number of relations, at least one a file after the first "
                             "(default: exactly that)")
    parser.add_argument("--output", "-o", required=True, help="the TXD file to write")
    options = parser.parse_args()
    if not 1 <= options.fields <= SERIAL_LIMIT:
        parser.error(f"--fields must be between 1 and {SERIAL_LIMIT}")

    rng = random.Random(options.seed)
    dictionary = Dictionary(options.fields, rng, options.layout, options.fields_per_file)
    if options.keys is not None:
        if not 1 <= options.keys <= SERIAL_LIMIT:
            parser.error(f"--keys must be between 1 and {SERIAL_LIMIT}")
        dictionary.set_key_count(options.keys, random.Random(options.seed + 1))
    if options.relations is not None:
        dictionary.add_relations(options.relations, random.Random(options.seed + 2))
    write = classic_lines if options.layout == "classic" else declaration_lines
    lines = write(dictionary, rng)
    with open(options.output, "w", encoding="ascii", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")
    for table, count in dictionary.counts().items():
        print(f"{table}: {count}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
